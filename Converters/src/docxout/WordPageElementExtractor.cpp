/*
 * Brackets the extraction of one page: the page's links go in after the objects already listed,
 * and at the end the gathered image runs are handled before the vector runs, each kind under its
 * own limit.
 */
#include "docxout/WordPageElementExtractor.h"

#include "annots/AnnotationsManager.h"
#include "pages/Page.h"

namespace Converter {

void PageElementExtractor::BeginPage(const std::shared_ptr<Core::Page>& page)
{
    if (!page)
        return;
    auto& links = GetPageObjects();
    const auto& pageLinks = page->GetAnnotations().GetLinks();
    links.insert(links.end(), pageLinks.begin(), pageLinks.end());
}

void PageElementExtractor::FinishPage()
{
    ProcessRuns(GetImageRuns(), kImageRunLimit, [this](const ElementRun& run) { ProcessImageRun(run); });
    ProcessRuns(GetVectorRuns(), kVectorRunLimit, [this](const ElementRun& run) { CollectVectorRun(run); });
}

} // namespace Converter

// Converter::PageElementExtractor: the Word converter's page-element
// extraction. Before the walk it takes the page's link annotations (text
// runs carry their hyperlinks); after it, image runs of more than 10
// elements are cut into overlap groups and drawing runs of more than 100,
// groups still larger becoming one rendered picture each.
#pragma once

#include "converter/PageElementExtractor.h"

namespace Converter {

class PageElementExtractor : public Preprocessing::PageElementExtractor {
public:
    // The largest run placed element by element, for images and drawings.
    static constexpr uint32_t kImageRunLimit = 10;
    static constexpr uint32_t kVectorRunLimit = 100;

    void BeginPage(const std::shared_ptr<Core::Page>& page) override;
    void FinishPage() override;

    // The page's link annotations, in the page's order.
    const std::vector<std::shared_ptr<Core::Annotation>>& GetLinkAnnotations() { return GetPageObjects(); }
};

} // namespace Converter

// pdfprobe resave FILE OUT [--password PW]: loads the content of every page
// into page elements, marks every page's content changed and saves the
// document to OUT, so that each page's content is written anew from its
// elements. Prints one line per page: the page number and the number of
// top-level elements, followed by " kept" for a page whose content could not
// be read completely (its streams stay as they are).
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_edit_document.h"

#include "content/Page_Element_Sequence.h"
#include "pages/Page.h"

#include <iostream>

namespace pdfprobe {

int RunResave(const std::vector<std::string>& args)
{
    Arguments parsed = ParseArguments(args, {"--password"});
    if (parsed.positional.size() != 2)
        throw UsageError("expected FILE and OUT");
    std::unique_ptr<EditDocument> document = OpenEditDocument(parsed.positional[0], parsed.password);
    for (int32_t index = 0; index < document->GetPageCount(); ++index) {
        std::shared_ptr<Core::Page> page = document->GetPageWithoutLoad(index);
        page->EnsureLoaded();
        size_t count = 0;
        {
            Core::SequenceReadLock content(page);
            count = content.Get() ? content->GetChildren().size() : 0;
        }
        page->SetModified(true);
        std::cout << index + 1 << ' ' << count << (page->IsContentIncomplete() ? " kept" : "") << '\n';
    }
    const int32_t result = document->Save(Core::Utf8ToWString(parsed.positional[1]), false, SaveContext(), {});
    if (result != Core::Document::SaveOk)
        throw ProbeError("the document could not be saved (result " + std::to_string(result) + ")");
    return 0;
}

} // namespace pdfprobe

// pdfprobe labels FILE [--password PW]: one line per page, the page's label
// as UTF-8 (the page number when the document has no labels).
#include "probe_commands.h"
#include "probe_document.h"

#include "base/CoreStrings.h"
#include "pages/PDFPageLabels.h"

#include <iostream>

namespace pdfprobe {

int RunLabels(const zura::Invocation& args)
{
    std::unique_ptr<ProbeDocument> document = OpenFileArgument(args);
    std::shared_ptr<Core::PDFPageLabels> labels = document->GetPageLabels();
    const int32_t count = document->GetPageCount();
    for (int32_t page = 1; page <= count; ++page) {
        std::u16string label = labels ? labels->GetLabel(page) : std::u16string();
        if (!labels || !labels->IsLoaded())
            label = Core::Utf8ToWString(std::to_string(page));
        std::cout << Core::WStringToUtf8(label) << '\n';
    }
    return 0;
}

} // namespace pdfprobe

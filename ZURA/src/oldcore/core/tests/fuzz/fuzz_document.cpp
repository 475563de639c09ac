// Opens arbitrary bytes as a document: catalog, name trees, page tree,
// document information and the page list, then reads every page's boxes and
// rebuilds the structures' dictionaries as a save would. Load failures are
// core exceptions; nothing else may escape, crash, hang or leak.
#include "base/Core_Exception.h"
#include "fuzz/fuzz_open_pdf.h"
#include "document/Document.h"
#include "pages/PDFPageTree.h"
#include "navigation/PDF_Root.h"

#include <cstdint>
#include <string>

namespace {

void Exercise(Core::Document& document)
{
    for (int32_t i = 0; i < document.GetPageCount(); ++i) {
        Core::PDFPage* page = document.GetPageWithoutLoad(i)->GetPageObject();
        page->GetArtBox();
        page->BuildDictionary();
    }
    Core::PDFPageNode* root = document.GetPageTree()->GetRoot();
    root->BuildDictionary(document.GetFile());
    document.GetFileInfo()->BuildDictionary({});
    document.GetRoot()->BuildDictionary(root->GetReference());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WithDocument(data, size, Exercise);
    return 0;
}

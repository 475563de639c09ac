// Opens arbitrary bytes as a document: catalog, name trees, page tree,
// document information and the page list, then reads every page's boxes and
// rebuilds the structures' dictionaries as a save would. Load failures are
// core exceptions; nothing else may escape, crash, hang or leak.
#include "base/Core_Exception.h"
#include "document/Document.h"
#include "pages/PDFPageTree.h"
#include "document/PDF_Root.h"

#include "fuzz_memory_file.h"

#include <cstdint>
#include <string>

namespace {

class FuzzDocument : public Core::Document {
public:
    ~FuzzDocument() override { StopPageLoader(); }
    bool Authenticate() override { return GetFile().Authenticate(u""); }
};

void Exercise(FuzzDocument& document)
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
    MemoryFile memory(data, size, "fuzz_document");
    if (!memory.Ok())
        return 0;
    FuzzDocument document;
    try {
        if (document.Load(memory.Path(), {}, nullptr))
            Exercise(document);
    } catch (const Core::CCore_Exception&) {
    } catch (const std::runtime_error&) {
        // The Cos lookups report objects of the wrong kind this way.
    }
    return 0;
}

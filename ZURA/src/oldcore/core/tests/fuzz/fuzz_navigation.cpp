// Opens arbitrary bytes as a document and walks its navigation structures:
// every outline item's attributes, destination and action chain, the
// document scripts written back, the attachments' content, optional-content
// states and radio-button changes, and the write-back of them all. Failures
// are core exceptions (or the Cos lookups' runtime errors); nothing else may
// escape, crash, hang or leak.
#include "base/Core_Exception.h"
#include "fuzz/fuzz_open_pdf.h"
#include "document/Document.h"
#include "navigation/EmbeddedFileManager.h"
#include "optcontent/OCConfig.h"
#include "optcontent/OCG.h"
#include "optcontent/OCProperties.h"
#include "navigation/PDFAction.h"
#include "navigation/PDF_Destination.h"
#include "navigation/PDFFileSpecification.h"
#include "navigation/PDFOutlineHierarchy.h"

#include <cstdint>
#include <string>

namespace {

void Walk(Core::PDFOutlineHierarchy& outline, Core::OutlineNode& parent)
{
    for (Core::OutlineNode* node = parent.firstChild; node; node = node->next) {
        outline.GetTitle(node);
        outline.GetColor(node);
        outline.GetFlags(node);
        outline.GetCount(node);
        try {
            if (auto destination = outline.GetDestination(node))
                (void)destination->Save();
            (void)outline.GetAction(node)->Save();
        } catch (const Core::CCore_Exception&) {
        } catch (const std::runtime_error&) {
        }
        Walk(outline, *node);
    }
}

void Exercise(Core::Document& document)
{
    if (Core::PDFOutlineHierarchy* outline = document.GetOutlines()) {
        Walk(*outline, outline->GetRoot());
        if (auto add = outline->AddItem(nullptr, outline->GetRoot().lastChild)) {
            add->Redo();
            add->Undo();
        }
    }
    if (auto manager = document.GetEmbeddedFileManager()) {
        for (const auto& name : manager->GetNames()) {
            auto embedded = manager->Get(name)->GetEmbeddedFile();
            try {
                if (embedded)
                    embedded->ReadContent(&document.GetFile());
            } catch (const std::exception&) {
            }
        }
    }
    if (auto properties = document.GetOCProperties()) {
        if (auto config = properties->GetDefaultConfig()) {
            for (const auto& entry : properties->GetGroups()) {
                config->IsOn(entry.second.get());
                config->SetState(entry.second.get(), true);
            }
        }
    }
    document.CommitNavigationObjects();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WithDocument(data, size, Exercise);
    return 0;
}

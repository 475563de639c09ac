// The document's navigation structures: attachments, outline, document-level
// scripts and optional content, loaded in their places of the load sequence
// and written back into the catalog and the object store before a save.
#include "navigation/DocumentNavigation.h"

#include "base/Core_Exception.h"
#include "base/FileReaderLock.h"
#include "cos/PDFObjectWrapper.h"
#include "file/PDFFile.h"
#include "navigation/EmbeddedFileManager.h"
#include "optcontent/OCProperties.h"
#include "navigation/PDFAction.h"
#include "navigation/PDFOutlineHierarchy.h"
#include "navigation/PDF_Root.h"

namespace Core {

DocumentNavigation::DocumentNavigation(PDFFile& file) : file_(file) {}

DocumentNavigation::~DocumentNavigation() = default;

void DocumentNavigation::LoadEmbeddedFiles(CPDF_Root* root)
{
    attachments_ = std::make_shared<EmbeddedFileManager>(&file_);
    if (root)
        attachments_->Load(root->GetNamesDictionary().GetEmbeddedFiles());
}

void DocumentNavigation::LoadOutlines(CPDF_Root* root)
{
    if (!root)
        return;
    // A catalog without an outline gets an empty one. An outline that cannot
    // be read stays in the catalog as it is: replacing it by an empty one
    // would lose it on the next save.
    CPDF_Dictionary* holder = root->GetDictionaryEntry(CPDF_Root::Outlines);
    if (!holder) {
        auto outlines = std::make_shared<PDFObjectDictionary>();
        outlines->Put("Type", std::make_unique<PDFObjectName>("Outlines"));
        std::shared_ptr<PDFObjectReference> reference = file_.AddObject(outlines);
        root->SetDictionaryEntry(CPDF_Root::Outlines,
            std::make_unique<CPDF_Dictionary>(reference->GetNumber(), reference->GetGeneration()));
        holder = root->GetDictionaryEntry(CPDF_Root::Outlines);
    }
    std::unique_ptr<PDFObjectReference> reference;
    try {
        holder->MakeIndirect(file_);
        reference.reset(holder->GetReference()->Clone());
    } catch (const CCore_Exception& error) {
        ReportUnreadableOutline(error);
    }
    // The mutex is not held while the file changes (a direct /Outlines
    // became an object): a reader holds the file before the mutex.
    std::lock_guard<std::recursive_mutex> lock(outlinesMutex_);
    outlines_.reset();
    outlinesCatalog_ = root;
    pendingOutlines_ = std::move(reference);
    outlinesPending_ = pendingOutlines_ != nullptr;
}

void DocumentNavigation::ReportUnreadableOutline(const CCore_Exception& error) const
{
    file_.ReportDiagnostic(EDK_Damaged, -1, -1, "the outline cannot be read (" + DiagnosticMessage(error) + ")");
}

PDFOutlineHierarchy* DocumentNavigation::GetOutlines() const
{
    if (!outlinesPending_)
        return outlines_.get();
    // The items are read as every reader reads the file: its reader lock
    // first (a save holding the writer lock passes), then the mutex.
    ReadLockGuard<PDFFile> reader(file_);
    std::lock_guard<std::recursive_mutex> lock(outlinesMutex_);
    // Taken out first: a read of the diagnostics while the items are read
    // comes back here and finds nothing left to read. Other threads wait
    // for the mutex, and see the flag drop only once the outline is there.
    const std::unique_ptr<PDFObjectReference> reference = std::move(pendingOutlines_);
    if (!reference)
        return outlines_.get();
    try {
        outlines_ = std::make_shared<PDFOutlineHierarchy>(&file_, outlinesCatalog_, *reference);
    } catch (const CCore_Exception& error) {
        ReportUnreadableOutline(error);
        outlines_.reset();
    }
    outlinesPending_ = false;
    return outlines_.get();
}

void DocumentNavigation::DropOutlines(CPDF_Root* root)
{
    std::lock_guard<std::recursive_mutex> lock(outlinesMutex_);
    outlines_.reset();
    pendingOutlines_.reset();
    outlinesPending_ = false;
    if (root)
        root->SetDictionaryEntry(CPDF_Root::Outlines, nullptr);
}

void DocumentNavigation::LoadScripts(CPDF_Root* root)
{
    if (!root)
        return;
    for (const auto& [key, value] : root->GetNamesDictionary().GetScripts().GetMap()) {
        if (!PDFObjectCast<PDFObjectDictionary>(ResolveObject(value.get(), &file_)))
            continue;
        scripts_[NameTree::TextOf(key)] =
            PDFActionTree::Load(root, CPDF_Dictionary(value.get(), ECE_BadAction, "Wrong Action"));
    }
}

void DocumentNavigation::LoadOptionalContent(CPDF_Root* root)
{
    CPDF_Dictionary* holder = root ? root->GetDictionaryEntry(CPDF_Root::OCProperties) : nullptr;
    if (!holder)
        return;
    // Optional content that cannot be read leaves the document without it.
    try {
        PDFObjectDictionary* dictionary = holder->Get_Dictionary(&file_);
        if (dictionary)
            ocProperties_ = std::make_shared<OCProperties>(&file_, dictionary);
    } catch (const std::exception& error) {
        file_.ReportDiagnostic(EDK_Damaged, -1, -1,
            "/OCProperties cannot be read (" + DiagnosticMessage(error) + "); the document has no optional content");
        ocProperties_.reset();
    }
}

void DocumentNavigation::Commit(CPDF_Root* root, bool dropAttachments, ISaveContext* context)
{
    if (!root)
        return;
    NameTree& scripts = root->GetNamesDictionary().GetScripts();
    scripts.GetMap().clear();
    for (const auto& [name, tree] : scripts_) {
        if (std::unique_ptr<PDFObject> first = tree ? tree->Save() : nullptr)
            scripts.Set(name, std::shared_ptr<PDFObject>(std::move(first)));
    }
    // An optimised save asked to drop attachments empties the name tree.
    if (dropAttachments)
        root->GetNamesDictionary().GetEmbeddedFiles().GetMap().clear();
    else if (attachments_)
        attachments_->Save(root->GetNamesDictionary().GetEmbeddedFiles(), context);
    if (ocProperties_) {
        std::shared_ptr<PDFObjectReference> reference = ocProperties_->Save();
        root->SetDictionaryEntry(CPDF_Root::OCProperties,
            std::make_unique<CPDF_Dictionary>(reference->GetNumber(), reference->GetGeneration()));
    }
    // An outline nobody asked for is read now: one without items leaves the
    // catalog as it always has.
    if (PDFOutlineHierarchy* outlines = GetOutlines(); outlines && !outlines->GetRoot().firstChild)
        DropOutlines(root);
    else if (outlines)
        outlines->CommitChanges();
}

} // namespace Core

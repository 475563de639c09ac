// Saving a document: the commit of its live structures into the object
// store, then the file written into a temporary file beside the target and
// renamed over it once complete.
#include "document/Document.h"

#include "base/Lenient.h"
#include "base/Limits.h"
#include "cos/PDFObjectWrapper.h"
#include "base/Core_Exception.h"
#include "base/CoreStrings.h"
#include "file/ISaveContext.h"
#include "document/OptimizedSaveSettings.h"
#include "file/PDFFile.h"
#include "forms/AcroForm.h"
#include "forms/SignatureFormField.h"
#include "pages/PDFPage.h"
#include "pages/PDFPageTree.h"
#include "cos/PDFObject.h"
#include "navigation/PDF_Root.h"
#include "resources/Repository.h"
#include "resources/SaveOptions.h"

#include <cstdio>
#include <filesystem>
#include <set>

namespace Core {

namespace {

bool IsSaveCancelled(ISaveContext* context)
{
    return context && context->IsCancelled();
}

// Empty for a path that names no file (see Common::ToOsPath).
std::filesystem::path OsPath(const std::u16string& path)
{
    std::string osPath;
    return Common::ToOsPath(path, osPath) ? std::filesystem::path(osPath) : std::filesystem::path();
}

// Both paths name one existing file.
bool SameFile(const std::u16string& a, const std::u16string& b)
{
    std::error_code error;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(OsPath(a), OsPath(b), error) && !error;
}

// The temporary file a save writes: in the target's folder, so that the
// final rename never crosses file systems; removed unless it was renamed.
class TemporarySaveFile {
public:
    explicit TemporarySaveFile(const std::u16string& target)
    {
        const std::filesystem::path osTarget = OsPath(target);
        if (osTarget.empty())
            return;
        std::string folder = osTarget.parent_path().native();
        if (folder.empty())
            folder = ".";
        osPath_ = Common::MakeUniqueOsFileName("tmp", folder);
        open_ = file_.CreateOsPath(osPath_);
    }
    ~TemporarySaveFile()
    {
        file_.Close();
        if (!kept_ && !osPath_.empty())
            std::remove(osPath_.c_str());
    }
    bool IsOpen() const { return open_; }
    Common::File& File() { return file_; }
    const std::u16string& Path() const { return file_.GetPath(); }
    // Flushes the bytes to the device, closes the file and moves it over the
    // target with replace(temporary path, target); kept when that succeeds.
    template <class Replace>
    bool MoveOver(const std::u16string& target, Replace replace)
    {
        file_.Close();
        if (!replace(Path(), target))
            return false;
        kept_ = true;
        return true;
    }

private:
    Common::File file_;
    std::string osPath_;
    bool open_ = false;
    bool kept_ = false;
};

// At the end of every save, whatever its result, the document has an
// outline again: one the save dropped (it had no items) is built anew. One
// still in place is kept: its items keep their object numbers through a
// save, and the edits and item handles given out hold its nodes.
class RebuildOutlinesOnExit {
public:
    explicit RebuildOutlinesOnExit(Document& document) : document_(document) {}
    ~RebuildOutlinesOnExit()
    {
        if (document_.GetOutlines())
            return;
        try {
            document_.GetOutlinesRoot();
        } catch (const CCore_Exception& error) {
            RecordSkippedError({.sink = &document_.GetFile(),
                                   .what = "the outline cannot be read again after the save",
                                   .outcome = "the document shows none"},
                error);
        }
    }

private:
    Document& document_;
};

bool IsSignedField(PDFObjectDictionary& field, IPDFFile& file)
{
    auto* type = PDFObjectCast<PDFObjectName>(ResolveObject(field.Get("FT"), &file));
    return type && type->GetValue() == "Sig" && GetDictionaryObject(field.Get("V"), &file);
}

// Walks fields and their kids; each field object once, the depth bounded.
bool AnySignedField(PDFObjectArray* fields, IPDFFile& file, std::set<uint32_t>& seen, int depth)
{
    if (!fields || depth > Limits::kMaxFormFieldDepth)
        return false;
    for (size_t i = 0; i < fields->GetCount(); ++i) {
        PDFObject* entry = fields->Get(i);
        if (auto* reference = PDFObjectCast<PDFObjectReference>(entry)) {
            if (!seen.insert(reference->GetNumber()).second)
                continue;
        }
        PDFObjectDictionary* field = GetDictionaryObject(entry, &file);
        if (!field)
            continue;
        if (IsSignedField(*field, file))
            return true;
        auto* kids = PDFObjectCast<PDFObjectArray>(ResolveObject(field->Get("Kids"), &file));
        if (AnySignedField(kids, file, seen, depth + 1))
            return true;
    }
    return false;
}

// Writes one page back: its annotations, then a changed page's content and
// resources; during an optimised save a page nobody changed has its
// /Resources rebuilt from what its content names, so that resources it no
// longer uses are not written.
void CommitPage(Page& page, bool optimizeUnchangedPages)
{
    page.SaveAnnotations();
    if (page.IsModified()) {
        page.EnsureLoaded();
        page.SaveContent(optimizeUnchangedPages);
    } else if (optimizeUnchangedPages) {
        page.EnsureLoaded();
        page.SaveResources();
    }
}

// The options the resources read while they write themselves, from the
// optimised-save settings in force.
SaveOptions ResourceSaveOptions(const OptimizedSaveManager& optimized)
{
    SaveOptions options;
    const ImageOptimizeSettings images = optimized.GetImageSettings();
    if (optimized.IsInForce() && images.enabled)
        options.options |= SaveOptions::OptimizeImages;
    const auto copy = [](const ImageKindOptimizeSettings& kind) {
        return ImageSaveSettings{kind.downsampleMethod, kind.targetResolution, kind.thresholdResolution,
            kind.compression, kind.quality, kind.tileSize};
    };
    options.colorImages = copy(images.color);
    options.grayscaleImages = copy(images.grayscale);
    options.monochromeImages = copy(images.monochrome);
    const MetadataOptimizeSettings metadata = optimized.GetMetadataSettings();
    if (metadata.IsEnabled() && metadata.options[1])
        options.options |= SaveOptions::DropImageMetadata;
    if (optimized.MetadataOptionActive(MetadataOptimizeSettings::RewriteForms))
        options.options |= SaveOptions::RewriteForms;
    return options;
}

} // namespace

bool Document::HasSignedSignatures()
{
    // The form also knows the signature fields that only a page lists.
    if (form_ && form_->HasSignedSignatures())
        return true;
    const CPDF_Dictionary* holder = root_ ? root_->GetDictionaryEntry(CPDF_Root::AcroForm) : nullptr;
    PDFObjectDictionary* form = nullptr;
    // An /AcroForm that names no dictionary holds no signature; it must not
    // stop the save.
    ReadLeniently<CCore_Exception>({.sink = &file_,
                                       .what = "the catalog's /AcroForm is not a dictionary",
                                       .outcome = "the document is saved as one without signatures"},
        [&] { form = holder ? holder->Get_Dictionary(&file_) : nullptr; });
    if (!form)
        return false;
    std::set<uint32_t> seen;
    return AnySignedField(PDFObjectCast<PDFObjectArray>(ResolveObject(form->Get("Fields"), &file_)), file_, seen, 0);
}

int32_t Document::CommitObjectChanges(const FileInfoSaveOptions& options, ISaveContext* context)
{
    if (IsSaveCancelled(context))
        return SaveCancelled;
    const int32_t count = GetPageCount();
    // A document read without pages is written as it is, with an empty page
    // tree; one whose every page was removed is not saved, so that an edit
    // gone wrong does not replace the file with an empty one.
    if (count == 0 && pages_.HasDetachedPages())
        return SaveNoPages;
    const OptimizedSaveManager& optimized = OptimizedSaveManager::Instance();
    // The resources written below read the save's options from the
    // repository; they are off again once the objects are committed.
    struct SaveOptionsScope {
        Repository* repository;
        ~SaveOptionsScope()
        {
            if (repository)
                repository->SetSaveOptions(SaveOptions());
        }
    } saveOptionsScope{repository_.get()};
    if (repository_)
        repository_->SetSaveOptions(ResourceSaveOptions(optimized));
    // The form's default resources list again what this save names.
    if (form_)
        form_->ClearResourceCaches();
    // A changed field writes the widgets of every page: those of pages
    // never opened are read first, so that none is left out of its field.
    if (form_ && form_->IsModified()) {
        for (int32_t i = 0; i < count; ++i) {
            if (std::shared_ptr<Page> page = GetPageWithoutLoad(i))
                page->GetAnnotations();
        }
    }
    if (optimized.DropsOutlines() && GetOutlines())
        DropOutlines();
    const bool optimizeUnchangedPages = optimized.IsInForce();
    if (context)
        context->OnPagesSaving(count);
    for (int32_t i = 0; i < count; ++i) {
        // The page dictionaries a page changes are written with the page
        // tree below.
        if (std::shared_ptr<Page> page = GetPageWithoutLoad(i))
            CommitPage(*page, optimizeUnchangedPages);
        if (context)
            context->OnPageSaved(i);
        if (IsSaveCancelled(context))
            return SaveCancelled;
        PurgePageCaches();
    }
    if (context)
        context->OnPagesSaved();
    if (IsSaveCancelled(context))
        return SaveCancelled;

    // Scripts, attachments, optional content and outlines (an outline
    // without items is dropped rather than written empty).
    CommitNavigationObjects(context);
    if (IsSaveCancelled(context))
        return SaveCancelled;
    if (form_ && !formUnreadable_) {
        if (std::unique_ptr<PDFObjectReference> form = form_->Save())
            root_->SetDictionaryEntry(CPDF_Root::AcroForm,
                std::make_unique<CPDF_Dictionary>(form.get(), ECE_CannotSaveCatalog, "AcroForm"));
    }
    if (context)
        context->OnStructureSaving();

    PDFPageTree* tree = pages_.GetTree();
    PDFPageNode* root = tree ? tree->GetRoot() : nullptr;
    if (!root)
        CORE_THROW(CRoot_Exception, ECE_CannotSaveCatalog, "CPDF_Document::Save");
    root->Save(file_);
    if (information_)
        information_->Save(options, file_, context ? context->FixedClock() : nullptr);
    std::shared_ptr<PDFObjectReference> catalog = root_->Save(root->GetReference(),
        optimized.MetadataOptionActive(MetadataOptimizeSettings::DropCatalogMetadata));
    CPDF_Xref_Table* table = file_.Get_Xref_Table();
    table->Set_Root(catalog.get());
    root_->SetRootReference(table->Get_Root());
    if (context)
        context->OnStructureSaved();
    if (IsSaveCancelled(context))
        return SaveCancelled;
    return SaveOk;
}

int32_t Document::WriteTemporary(Common::File& temporary, bool incremental, ISaveContext* context,
    const FileInfoSaveOptions& options, int32_t otherErrorResult)
{
    try {
        const int32_t committed = CommitObjectChanges(options, context);
        if (committed != SaveOk)
            return committed;
        if (context)
            context->OnFileSaving();
        const bool written = incremental ? file_.SaveUpdate(temporary, context) : file_.Save(temporary, context);
        // The writer replaced the trailer the catalog points into.
        root_->SetRootReference(file_.Get_Xref_Table()->Get_Root());
        if (!written)
            return SaveWriteFailed;
        if (context)
            context->OnFileSaved();
        return SaveOk;
    } catch (const CCore_Exception& e) {
        if (root_ && file_.Get_Xref_Table())
            root_->SetRootReference(file_.Get_Xref_Table()->Get_Root());
        return e.GetCode() == ECE_SaveCancelled ? SaveCancelled : otherErrorResult;
    }
}

bool Document::ReplaceFile(const std::u16string& temporary, const std::u16string& target)
{
    std::error_code error;
    std::filesystem::rename(OsPath(temporary), OsPath(target), error);
    return !error;
}

int32_t Document::Save(const std::u16string& target, bool incremental, ISaveContext* context,
    const FileInfoSaveOptions& options)
{
    // Readers (the page loader among them) are kept out for the whole save:
    // committing changes the loaded objects, writing replaces the file's
    // table, and the file on disk and the handle change at the end. A thread
    // that reads the file is refused here, before anything is written. The
    // page tree is read whole first, as readers read (the save walks it).
    pages_.BuildAllPages();
    WriteLockGuard writer(fileLock_);
    int32_t result = SaveLocked(target, incremental, context, options);
    // A save signs one pending signature: a second one would be signed into
    // bytes the first already covers. Each further one gets an update of
    // its own, appended after the one signed before it; every round signs
    // one more or fails, so the loop ends.
    while (result == SaveOk && form_ && form_->HasPendingSignatures())
        result = SaveLocked(target, true, context, options);
    return result;
}

int32_t Document::SaveLocked(const std::u16string& target, bool incremental, ISaveContext* context,
    const FileInfoSaveOptions& options)
{
    RebuildOutlinesOnExit rebuild(*this);
    TemporarySaveFile temporary(target);
    if (!temporary.IsOpen())
        return SaveTemporaryFailed;
    // The signature this save signs writes its placeholders now, whatever
    // an earlier save (a copy) wrote of its field.
    if (form_) {
        if (FormField* pending = form_->GetSignatureToSign())
            pending->Touch();
    }
    const int32_t written =
        WriteTemporary(temporary.File(), incremental || HasSignedSignatures(), context, options, SaveWriteFailed);
    if (written != SaveOk)
        return written;
    // The written file is signed before it replaces the target: a failed
    // signing leaves the target as it was.
    if (form_ && form_->HasPendingSignatures()) {
        if (context)
            context->OnSigning();
        const bool signedFile = form_->SignPendingSignatures(temporary.File());
        if (context)
            context->OnSigned();
        if (!signedFile)
            return SaveWriteFailed;
    }
    // Until the rename the document still reads its old file, so a failure
    // here leaves both the target and the document as they were.
    if (!temporary.MoveOver(target, [this](const auto& from, const auto& to) { return ReplaceFile(from, to); }))
        return SaveReplaceFailed;
    path_ = target;
    file_.KeepWrittenObjects();
    // New security settings were written: from now on the document reads
    // its file, and saves it again, with them.
    file_.CommitSecurity();
    const bool reopened = file_.ReopenForReading(target);
    if (!reopened)
        return static_cast<int32_t>(kSaveReopenFailed);
    if (form_)
        form_->VerifySignatures(file_);
    if (context)
        context->OnFileSaved();
    return SaveOk;
}

int32_t Document::SaveCopy(const std::u16string& target, ISaveContext* context, const FileInfoSaveOptions& options)
{
    // Readers are kept out while the objects are committed and written and
    // the file's table is swapped for the copy's and back; a thread that
    // reads the file is refused here. The page tree is read whole first, as
    // readers read (the save walks it).
    pages_.BuildAllPages();
    WriteLockGuard writer(fileLock_);
    // A copy over the document's own file is a save in place.
    if (SameFile(target, path_))
        return Save(target, false, context, options);
    RebuildOutlinesOnExit rebuild(*this);
    TemporarySaveFile temporary(target);
    if (!temporary.IsOpen())
        return SaveTemporaryFailed;

    // Writing replaces the file's table with the copy's; the document keeps
    // reading its own file, so the table it had is put back afterwards.
    CPDF_Xref_Table saved;
    saved.Merge(*file_.Get_Xref_Table());
    const PDFFile::SectionState sections = file_.GetSectionState();
    // A pending signature is signed into the document's own file by its
    // next save; the copy leaves it out rather than holding an empty one.
    struct SigningSuspended {
        AcroForm* form;
        ~SigningSuspended()
        {
            if (form)
                form->SuspendSigning(false);
        }
    } suspended{form_.get()};
    if (form_)
        form_->SuspendSigning(true);
    const int32_t written = WriteTemporary(temporary.File(), false, context, options, SaveCancelled);
    std::unique_ptr<PDFObject> committedRoot(file_.Get_Xref_Table()->Get_Root()
            ? file_.Get_Xref_Table()->Get_Root()->Clone()
            : nullptr);
    file_.Get_Xref_Table()->Merge(saved);
    if (committedRoot && written == SaveOk)
        file_.Get_Xref_Table()->Set_Root(committedRoot.get());
    file_.SetSectionState(sections);
    root_->SetRootReference(file_.Get_Xref_Table()->Get_Root());
    if (written != SaveOk)
        return written;
    if (!temporary.MoveOver(target, [this](const auto& from, const auto& to) { return ReplaceFile(from, to); }))
        return SaveReplaceFailed;
    if (context)
        context->OnFileSaved();
    return SaveOk;
}

} // namespace Core

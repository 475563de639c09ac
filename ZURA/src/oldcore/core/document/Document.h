// Core::Document: one opened PDF document. It owns the parsed file and what
// is built on it: the catalog and document information, the page list
// (Core::PageList: pages, page tree, page edits and the background page
// loader) and the navigation structures (Core::DocumentNavigation), together
// with the locks that let the loader, the function tables and the viewer
// share the document. The page methods below forward to the page list.
//
// The class is abstract: the password step (Authenticate) belongs to the
// subclass, which typically tries the empty password first and asks the user
// only when that fails. The base stops the page loader before anything of
// the document goes.
//
//   class MyDocument : public Core::Document {
//       bool Authenticate() override { return GetFile().Authenticate(u""); }
//   };
//   MyDocument document;
//   if (document.Load(u"in.pdf", {}, nullptr)) { ... }
#pragma once

#include "annots/PredefinedAppStreamsMan.h"
#include "base/CriticalSection.h"
#include "base/Rectangle.h"
#include "document/FileInfo.h"
#include "file/PDFFile.h"
#include "navigation/DocumentNavigation.h"
#include "pages/PageList.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ILoadContext;
class ISaveContext;

namespace Core {

class AcroForm;
class CPDF_Root;
class EmbeddedFileManager;
class InsertPageContext;
class OCProperties;
class PDFActionTree;
class PDFObject;
class PDFObjectReference;
class PDFOutlineHierarchy;
class PDFPageLabels;
class PDFPageNode;
class PDFPageTree;
class ReferenceMap;
class Repository;
struct InsertPageSettings;

class Document {
public:
    Document();
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    virtual void Hook() {}
    // True lets Load continue.
    virtual bool Authenticate() = 0;
    // Runs on the thread that loaded a page (the page loader's or a
    // caller's), after each load of a page of this document. The loader
    // may call it until the base destructor has stopped the loader, so it
    // must not reach into members of a subclass.
    void SetPageLoadedCallback(PageList::PageLoadedCallback callback);

    // Opens the file and builds the document. True when complete; false
    // when the context cancelled or Authenticate refused. Structural errors
    // are core exceptions.
    bool Load(const std::u16string& path, const FileInfoDefaults& defaults, ILoadContext* context);

    // --- Steps of Load ---------------------------------------------------
    void LoadRoot();
    void LoadPagesTree();
    void LoadDocumentInfo(const FileInfoDefaults& defaults);
    // node null: the page tree's root.
    void CollectPages(PDFPageNode* node, ILoadContext* context);
    // Steps whose structures arrive with later parts of the document model;
    // each keeps its place in the load sequence.
    void LoadPageLabels(int32_t pageCount);
    // Reads what the load left for later (the rest of the page tree, the
    // page labels, the outline's items).
    void ReadDeferredParts();
    void LoadEmbeddedFiles();
    void GetOutlinesRoot();
    void LoadDocumentScripts();
    void LoadForm();
    void LoadOptionalContent();
    // Deletes the outline and the catalog's /Outlines.
    void DropOutlines();
    // Writes scripts, attachments, optional content and outlines into the
    // names dictionary, the catalog and the object store, ready for the
    // catalog's own save (navigation/DocumentNavigation.cpp); the attachments
    // report to the save's context (may be null).
    void CommitNavigationObjects(ISaveContext* context = nullptr);

    // --- Page list (under the page-list lock) ------------------------------
    std::shared_ptr<Page> GetPage(int32_t index);
    std::shared_ptr<Page> GetPageWithoutLoad(int32_t index);
    int32_t GetPageCount();
    int32_t FindPageIndex(const std::shared_ptr<Page>& page);
    void PurgePageCaches();
    // A page handle lets its page go (PageList::ReleasePage).
    void ReleasePage(std::shared_ptr<Page> page);
    // Without the lock: the first page whose dictionary is the referenced one.
    int32_t FindPageIndexByReference(const PDFObject& reference);

    // --- Page edits (pages/PageList_Edit.cpp) -----------------------------
    // Page indices: "after page i" puts the page at position i + 1; -1 is
    // the front, an index at or past the last page (or below -1) appends.
    // A new page of the box with empty resources, after page index.
    std::shared_ptr<Page> CreatePageObject(int32_t index, const Math::Rectangle& box);
    // Makes the page dictionary the reference names (an object of this
    // file) a page after page index.
    void InsertNewPage(const PDFObjectReference& reference, int32_t index, const InsertPageSettings* settings);
    // Puts a page taken out by RemovePage back, after page index.
    void InsertPageObject(int32_t index, const std::shared_ptr<Page>& page);
    // Takes the page out of the tree and the list; null for an index out
    // of range.
    std::shared_ptr<Page> RemovePage(int32_t index);
    // Moves page from to just after page to (the front for -1).
    void MovePage(int32_t from, int32_t to);
    // Copies the listed pages of source, in list order, after page index.
    bool InsertPages(Document& source, int32_t index, const std::vector<int32_t>& pages, InsertPageContext& context);
    // The object of this file that stands for the source's object: copied
    // with everything it reaches the first time, from the map afterwards.
    std::shared_ptr<PDFObjectReference> CloneExternalObject(Document& source, const PDFObjectReference& reference,
        ReferenceMap& map);
    // A copy of a source object whose references name their copies.
    std::unique_ptr<PDFObject> RemapReferences(Document& source, const PDFObject& object, ReferenceMap& map);
    // A form XObject of this document showing page index of source with the
    // page's effective media box, resources and rotation; null for an index
    // out of range.
    std::shared_ptr<PDFObjectReference> CreateFormFromPage(Document& source, int32_t index);
    // A new page after page index showing the form, a form XObject of
    // source (copied into this document when source is another one).
    bool InsertPageFromForm(Document& source, int32_t index, const PDFObjectReference& form);
    // Runs after every change of the page list, with the page-list lock held.
    void ConnectPagesChanged(std::function<void()> slot);

    // --- Saving (Document_Save.cpp) -----------------------------------------
    // Result codes of Save and SaveCopy.
    enum SaveResult : int32_t {
        SaveOk = 0,
        SaveTargetFailed = 1,
        SaveTemporaryFailed = 2,
        SaveCancelled = 3,
        SaveWriteFailed = 4,
        SaveReplaceFailed = 5,
        SaveNoPages = 6,
    };
    static constexpr uint32_t kSaveReopenFailed = 0x80000000u;
    // Writes the document into a temporary file beside the target and
    // renames it over the target once complete; any failure leaves the
    // target as it was. Afterwards the document reads from the target
    // (save as rebinds it). A document with a signed signature is always
    // saved as an incremental update. Both saves hold the writer lock
    // exclusively throughout (readers wait); called on a thread that holds
    // the file's reader lock they raise CFile_Exception ECE_FileAccessFailed and write nothing.
    int32_t Save(const std::u16string& target, bool incremental, ISaveContext* context,
        const FileInfoSaveOptions& options);
    // One write of Save, with the writer lock held.
    int32_t SaveLocked(const std::u16string& target, bool incremental, ISaveContext* context,
        const FileInfoSaveOptions& options);
    // A full copy at the target; the document stays bound to its own file.
    int32_t SaveCopy(const std::u16string& target, ISaveContext* context, const FileInfoSaveOptions& options);
    // Writes pages, page tree, information and catalog into the object
    // store: 0, 3 cancelled, 6 every page was removed. Core exceptions pass.
    int32_t CommitObjectChanges(const FileInfoSaveOptions& options, ISaveContext* context);
    // True when a signature field of the form holds a signature.
    bool HasSignedSignatures();

    // --- Accessors -----------------------------------------------------------
    PDFFile& GetFile() { return file_; }
    CPDF_Root* GetRoot() const { return root_.get(); }
    // The whole page tree (built now if it was being built in steps).
    PDFPageTree* GetPageTree() { return pages_.GetTree(); }
    PageList& Pages() { return pages_; }
    DocumentNavigation& Navigation() { return navigation_; }
    std::shared_ptr<FileInfo> GetFileInfo() const { return information_; }
    // The document's resources; empty until Load has read the page tree.
    std::shared_ptr<Repository> GetRepository() const { return repository_; }
    // The note icons every page's notes share.
    PredefinedAppStreamsMan& GetPredefinedAppearances() { return predefinedAppearances_; }
    // Never empty after loading; read when first asked for (they need the
    // page count).
    std::shared_ptr<PDFPageLabels> GetPageLabels();
    PageLoader& GetPageLoader() { return pages_.GetLoader(); }
    CriticalSection& GetPageListLock() { return pages_.GetLock(); }
    FileWriterLock& GetFileLock() { return fileLock_; }
    std::u16string GetFilePath() const { return path_; }
    // Empty while the document is loading.
    std::shared_ptr<OCProperties> GetOCProperties() const;
    std::shared_ptr<EmbeddedFileManager> GetEmbeddedFileManager() const;
    // The interactive form; empty (no fields) for a document without one,
    // null while the document is loading.
    std::shared_ptr<AcroForm> GetForm() const { return form_; }
    // Null when the document has no outline; its items are read when it is
    // first asked for.
    PDFOutlineHierarchy* GetOutlines() const { return navigation_.GetOutlines(); }
    std::map<std::u16string, std::shared_ptr<PDFActionTree>>& GetScripts() { return navigation_.GetScripts(); }
    bool IsLoaded() const { return loaded_.load(); }
    bool IsModified() const { return modified_.load(); }
    void SetModified(bool modified) { modified_.store(modified); }

    // Stops and joins the page loader; the destructor does it first too.
    void StopPageLoader() { pages_.StopLoader(); }

protected:
    // Moves the finished temporary file over the target; the one step of a
    // save that touches the target. Tests make it fail.
    virtual bool ReplaceFile(const std::u16string& temporary, const std::u16string& target);

private:
    bool Cancelled(ILoadContext* context) const;
    int32_t WriteTemporary(Common::File& temporary, bool incremental, ISaveContext* context,
        const FileInfoSaveOptions& options, int32_t otherErrorResult);
    void BuildRoot();

    // Declared first so that the file, which holds its address, goes first.
    FileWriterLock fileLock_;
    PDFFile file_;
    // Goes after the pages and before the file.
    std::shared_ptr<Repository> repository_;
    // Shared by the notes of every page: goes after the pages.
    PredefinedAppStreamsMan predefinedAppearances_;
    std::atomic<bool> loaded_{false};
    std::shared_ptr<FileInfo> information_;
    std::shared_ptr<PDFPageLabels> pageLabels_;
    std::mutex pageLabelsMutex_;
    std::shared_ptr<CPDF_Root> root_;
    // Navigation structures, built by the load steps.
    DocumentNavigation navigation_;
    // Goes after the pages, whose annotation lists share its widgets.
    std::shared_ptr<AcroForm> form_;
    // The catalog's /AcroForm could not be read: the empty form that stands
    // in is never written over it.
    bool formUnreadable_ = false;
    // After the catalog and the navigation structures, so that its loader
    // stops before they go.
    PageList pages_;
    std::u16string path_;
    std::atomic<bool> modified_{false};
};

} // namespace Core

// Core::Document: one opened PDF document. It owns the parsed file and what
// is built on it (catalog, page tree, document information, the page list)
// together with the background page loader and the locks that let the
// loader, the function tables and the viewer share the document.
//
// The class is abstract: the password step (Authenticate) belongs to the
// subclass, which typically tries the empty password first and asks the user
// only when that fails.
//
//   class MyDocument : public Core::Document {
//       bool Authenticate() override { return GetFile().Authenticate(u""); }
//       ~MyDocument() override { StopPageLoader(); }
//   };
//   MyDocument document;
//   if (document.Load(u"in.pdf", {}, nullptr)) { ... }
#pragma once

#include "Critical_Section.h"
#include "Document_Pages.h"
#include "PDF_File.h"
#include "PDF_File_Info.h"
#include "Page_Loader.h"

#include <atomic>
#include <memory>
#include <string>

class ILoadContext;

namespace Core {

class CPDF_Root;
class PDFObject;
class PDFPageLabels;
class PDFPageNode;
class PDFPageTree;

class Document {
public:
    Document();
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    virtual void Hook() {}
    // True lets Load continue.
    virtual bool Authenticate() = 0;
    // Runs on the thread that loaded the page (the page loader's or a
    // caller's). Subclasses that override it call StopPageLoader in their
    // own destructor, so that no load reaches them half destroyed.
    virtual void OnPageLoaded(std::shared_ptr<Page> page) {}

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
    void LoadEmbeddedFiles();
    void GetOutlinesRoot();
    void LoadDocumentScripts();
    void LoadForm();
    void LoadOptionalContent();

    // --- Page list (under the page-list lock) ------------------------------
    std::shared_ptr<Page> GetPage(int32_t index);
    std::shared_ptr<Page> GetPageWithoutLoad(int32_t index);
    int32_t GetPageCount();
    int32_t FindPageIndex(const std::shared_ptr<Page>& page);
    void PurgePageCaches();
    // Without the lock: the first page whose dictionary is the referenced one.
    int32_t FindPageIndexByReference(const PDFObject& reference) const;
    void ConnectPageLoaded(const std::shared_ptr<Page>& page);

    // --- Accessors -----------------------------------------------------------
    PDFFile& GetFile() { return m_file; }
    CPDF_Root* GetRoot() const { return m_root.get(); }
    PDFPageTree* GetPageTree() const { return m_pageTree.get(); }
    std::shared_ptr<FileInfo> GetFileInfo() const { return m_information; }
    // Never empty after loading.
    std::shared_ptr<PDFPageLabels> GetPageLabels() const { return m_pageLabels; }
    PageLoader& GetPageLoader() { return m_pageLoader; }
    CriticalSection& GetPageListLock() { return m_pageListLock; }
    FileWriterLock& GetFileLock() { return m_fileLock; }
    std::u16string GetFilePath() const { return m_path; }
    bool IsLoaded() const { return m_loaded.load(); }
    bool IsModified() const { return m_modified.load(); }
    void SetModified(bool modified) { m_modified.store(modified); }

    // Stops and joins the page loader; the destructor does it first too.
    void StopPageLoader() { m_pageLoader.Stop(); }

private:
    bool Cancelled(ILoadContext* context) const;
    void BuildRoot();
    void CollectPagesBelow(PDFPageNode& node, ILoadContext* context);

    // Declared first so that the file, which holds its address, goes first.
    FileWriterLock m_fileLock;
    PDFFile m_file;
    std::atomic<bool> m_loaded{false};
    std::shared_ptr<FileInfo> m_information;
    std::shared_ptr<PDFPageLabels> m_pageLabels;
    std::shared_ptr<CPDF_Root> m_root;
    std::shared_ptr<PDFPageTree> m_pageTree;
    CriticalSection m_pageListLock;
    DocumentPages m_pages;
    PageLoader m_pageLoader;
    std::u16string m_path;
    std::atomic<bool> m_modified{false};
};

} // namespace Core

// Core::PageList: a document's pages in document order, with what changes
// and loads them: the page tree, the pages taken out of it, the page-list
// lock and the background page loader. The document owns one and hands it
// the file it reads, the file's writer lock and, once loaded, the page tree
// and the resources its pages draw on.
//
// The page list stops its loader when it goes, before any page or callback
// it holds: an owner never has to remember to.
//
//   Core::PageList pages(file, fileLock);
//   pages.SetTree(tree);
//   pages.SetRepository(repository);
//   pages.Collect(nullptr, context);
//   std::shared_ptr<Core::Page> first = pages.GetPage(0);
#pragma once

#include "annots/AnnotationsManager.h"
#include "base/CriticalSection.h"
#include "base/Rectangle.h"
#include "pages/DocumentPages.h"
#include "pages/PageLoader.h"

#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

class ILoadContext;

namespace Core {

class CPDF_Root;
class FileWriterLock;
class InsertPageContext;
class PDFFile;
class PDFObject;
class PDFObjectDictionary;
class PDFObjectReference;
class PDFPage;
class PDFPageNode;
class PDFPageTree;
class PDFPageTreeElement;
class PredefinedAppStreamsMan;
class ReferenceMap;
class Repository;
struct InsertPageSettings;

class PageList {
public:
    // Runs on the thread that loaded the page (the page loader's or a
    // caller's), after each load of a page of this list.
    using PageLoadedCallback = std::function<void(const std::shared_ptr<Page>& page)>;

    // The file and its writer lock outlive the page list.
    PageList(PDFFile& file, FileWriterLock& fileLock);
    ~PageList();
    PageList(const PageList&) = delete;
    PageList& operator=(const PageList&) = delete;

    // A tree built in steps (TreeBuild::InSteps) is built on as pages are
    // asked for: by index as far as that page, whole for the tree itself,
    // the page vector, a search by reference and every edit. The count is
    // the one the tree's /Count entries declare while they agree with one
    // another and the tree is not whole, else the pages the whole tree
    // holds.
    void SetTree(std::shared_ptr<PDFPageTree> tree) { pageTree_ = std::move(tree); }
    PDFPageTree* GetTree()
    {
        BuildAllPages();
        return pageTree_.get();
    }
    // Builds the rest of the tree and lists its pages.
    void BuildAllPages() { BuildPagesUntil(std::numeric_limits<size_t>::max()); }
    // The resources new pages draw on; pages made before it is set have none.
    void SetRepository(std::shared_ptr<Repository> repository) { repository_ = std::move(repository); }
    // The document's note icons, handed to every page made after it is set
    // (not owned).
    void SetPredefinedAppearances(PredefinedAppStreamsMan* icons) { predefinedAppearances_ = icons; }
    // The catalog the pages' links read their destinations through.
    void SetCatalog(std::shared_ptr<CPDF_Root> catalog) { catalog_ = std::move(catalog); }
    // The maker of widget objects every page shares; set it (the document
    // does, once its form is read) before the pages' annotations load.
    AnnotationsManager::WidgetFactory& GetWidgetFactory() { return *widgetFactory_; }
    // Replaces the callback; pages already listed call the new one.
    void SetPageLoadedCallback(PageLoadedCallback callback);

    // Appends the pages below node (null: the tree's root) in tree order;
    // the caller holds the page-list lock. For the root without a context,
    // a tree built in steps is built as far as its first page only.
    void Collect(PDFPageNode* node, ILoadContext* context);

    // --- Reading (under the page-list lock) --------------------------------
    std::shared_ptr<Page> GetPage(int32_t index);
    std::shared_ptr<Page> GetPageWithoutLoad(int32_t index);
    int32_t GetCount();
    int32_t FindIndex(const std::shared_ptr<Page>& page);
    // Unloads every loaded page but the first that nobody else holds.
    void PurgeCaches();
    // A holder (a page handle) lets the page go: when that was the last
    // hold on it besides the list's own, and it is not the first page, its
    // loaded content is released as Page::ReleaseUnheldContent does, so
    // that drawing pages one after the other keeps one page's elements in
    // memory rather than every page's.
    void ReleasePage(std::shared_ptr<Page> page);
    // Without the lock: the first page whose dictionary is the referenced one.
    int32_t FindIndexByReference(const PDFObject& reference);
    // Pages were taken out of the tree and not put back.
    bool HasDetachedPages() const { return !detachedPages_.empty(); }

    // --- Edits (PageList_Edit.cpp, PageList_Form.cpp) --------------------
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
    bool InsertPages(PageList& source, int32_t index, const std::vector<int32_t>& pages, InsertPageContext& context);
    // The object of this file that stands for the source's object: copied
    // with everything it reaches the first time, from the map afterwards.
    std::shared_ptr<PDFObjectReference> CloneExternalObject(PageList& source, const PDFObjectReference& reference,
        ReferenceMap& map);
    // A copy of a source object whose references name their copies.
    std::unique_ptr<PDFObject> RemapReferences(PageList& source, const PDFObject& object, ReferenceMap& map);
    // A form XObject of this file showing page index of source with the
    // page's effective media box, resources and rotation; null for an index
    // out of range.
    std::shared_ptr<PDFObjectReference> CreateFormFromPage(PageList& source, int32_t index);
    // A new page after page index showing the form, a form XObject of
    // source (copied into this file when source is another list).
    bool InsertPageFromForm(PageList& source, int32_t index, const PDFObjectReference& form);
    // Runs after every change of the page list, with the page-list lock held.
    void ConnectPagesChanged(std::function<void()> slot);

    CriticalSection& GetLock() { return pageListLock_; }
    // The page vector itself, for walks that hold the page-list lock or
    // serialise their work on the document (the character iterator).
    DocumentPages& GetDocumentPages()
    {
        BuildAllPages();
        return pages_;
    }
    PageLoader& GetLoader() { return pageLoader_; }
    // Stops and joins the page loader; the destructor does it first too.
    void StopLoader() { pageLoader_.Stop(); }

private:
    std::shared_ptr<Page> MakePage(PDFPage* leaf);
    void ConnectPageLoaded(const std::shared_ptr<Page>& page);
    void FirePageLoaded(const std::shared_ptr<Page>& page);
    void CollectBelow(PDFPageNode& node, ILoadContext* context);
    // Builds the tree on (if built in steps) until the list holds `count`
    // pages or the whole tree.
    void BuildPagesUntil(size_t count);
    // While the tree is built in steps: the page count its /Count entries
    // declare when they agree (PDFPageNode::DeclaredCount), checked once;
    // -1 when they do not, or once the tree is whole (its pages are counted
    // then).
    int32_t DeclaredCount();
    // One step of the tree's build, the page-list lock held; failures of
    // steps after the load's are recorded, not thrown.
    void BuildTreeSteps(size_t count, std::vector<PDFPage*>* made = nullptr);
    void InsertLeaf(std::unique_ptr<PDFPageTreeElement> leaf, int32_t index);
    void InsertIntoList(std::shared_ptr<Page> page, int32_t index);
    void FirePagesChanged();
    void CopyEffectiveAttributes(PageList& source, const PDFPage& leaf, PDFObjectDictionary& copy, ReferenceMap& map);
    std::shared_ptr<PDFObjectReference> CloneStream(PageList& source, const PDFObjectReference& reference,
        ReferenceMap& map);

    PDFFile& file_;
    FileWriterLock& fileLock_;
    std::shared_ptr<Repository> repository_;
    PredefinedAppStreamsMan* predefinedAppearances_ = nullptr;
    std::shared_ptr<CPDF_Root> catalog_;
    std::shared_ptr<AnnotationsManager::WidgetFactory> widgetFactory_ =
        std::make_shared<AnnotationsManager::WidgetFactory>();
    std::shared_ptr<PDFPageTree> pageTree_;
    bool treeStepsTaken_ = false;
    bool treeFailureReported_ = false;
    static constexpr int32_t kCountNotChecked = -2;
    int32_t declaredCount_ = kCountNotChecked;
    // Page leaves taken out of the tree: their pages may still be held (and
    // put back), so the leaves live as long as the list.
    std::vector<std::unique_ptr<PDFPageTreeElement>> detachedPages_;
    std::mutex loadedCallbackMutex_;
    PageLoadedCallback loadedCallback_;
    CriticalSection pageListLock_;
    DocumentPages pages_;
    // After the pages, so that it goes (and stops) before them.
    PageLoader pageLoader_;
    std::vector<std::function<void()>> pagesChangedSlots_;
};

} // namespace Core

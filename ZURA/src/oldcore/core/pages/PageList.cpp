#include "pages/PageList.h"

#include "base/Core_Exception.h"
#include "base/PDFDiagnostics.h"
#include "cos/PDFObject.h"
#include "file/ILoadContext.h"
#include "file/PDFFile.h"
#include "pages/PDFPage.h"
#include "pages/PDFPageTree.h"

#include <limits>

namespace Core {

namespace {

bool PageCollectCancelled(ILoadContext* context)
{
    return context && context->IsCancelled();
}

} // namespace

PageList::PageList(PDFFile& file, FileWriterLock& fileLock) : file_(file), fileLock_(fileLock), pageLoader_(&file) {}

PageList::~PageList()
{
    // No page load may run while the pages and the callback go.
    pageLoader_.Stop();
}

void PageList::SetPageLoadedCallback(PageLoadedCallback callback)
{
    std::lock_guard<std::mutex> lock(loadedCallbackMutex_);
    loadedCallback_ = std::move(callback);
}

std::shared_ptr<Page> PageList::MakePage(PDFPage* leaf)
{
    auto page = std::make_shared<Page>(leaf, &pageLoader_, repository_, predefinedAppearances_, catalog_);
    page->SetWidgetFactory(widgetFactory_);
    ConnectPageLoaded(page);
    return page;
}

void PageList::ConnectPageLoaded(const std::shared_ptr<Page>& page)
{
    // The slot holds the page weakly: the page owns its slots, so a strong
    // hold would keep it alive for ever.
    std::weak_ptr<Page> weak = page;
    page->ConnectLoaded([this, weak] {
        if (std::shared_ptr<Page> loaded = weak.lock())
            FirePageLoaded(loaded);
    });
}

void PageList::FirePageLoaded(const std::shared_ptr<Page>& page)
{
    PageLoadedCallback callback;
    {
        std::lock_guard<std::mutex> lock(loadedCallbackMutex_);
        callback = loadedCallback_;
    }
    if (callback)
        callback(page);
}

void PageList::Collect(PDFPageNode* node, ILoadContext* context)
{
    if (PageCollectCancelled(context))
        return;
    if (node)
        return CollectBelow(*node, context);
    PDFPageNode* root = pageTree_ ? pageTree_->GetRoot() : nullptr;
    if (!root)
        return;
    if (pageTree_->IsBuilt())
        return CollectBelow(*root, context);
    if (!context) {
        // The first page now (a tree without any fails here as the whole
        // build fails), the others when they are first asked for.
        BuildPagesUntil(1);
        return;
    }
    // A caller that follows the load page by page sees every page collected.
    BuildTreeSteps(std::numeric_limits<size_t>::max());
    context->OnPagesLoading(static_cast<int32_t>(root->GetChildren().size()));
    CollectBelow(*root, context);
}

void PageList::BuildPagesUntil(size_t count)
{
    {
        CriticalSectionLock lock(&pageListLock_);
        if (!pageTree_ || pageTree_->IsBuilt() || pages_.size() >= count)
            return;
    }
    // The file's reader lock before the page-list lock, in the order a save
    // takes them (the writer lock, then the page list).
    ReadLockGuard<PDFFile> reader(file_);
    CriticalSectionLock lock(&pageListLock_);
    // Until the tree is whole the list holds its pages as built, in tree
    // order: every edit builds the whole tree first.
    if (!pageTree_ || pageTree_->IsBuilt() || pages_.size() >= count)
        return;
    std::vector<PDFPage*> made;
    BuildTreeSteps(count, &made);
    for (PDFPage* leaf : made)
        pages_.push_back(MakePage(leaf));
}

int32_t PageList::DeclaredCount()
{
    {
        CriticalSectionLock lock(&pageListLock_);
        if (!pageTree_ || pageTree_->IsBuilt())
            return -1;
        if (declaredCount_ != kCountNotChecked)
            return declaredCount_;
    }
    // The nodes are read as the build reads them: the file's reader lock
    // first, then the page-list lock.
    ReadLockGuard<PDFFile> reader(file_);
    CriticalSectionLock lock(&pageListLock_);
    if (!pageTree_ || pageTree_->IsBuilt())
        return -1;
    if (declaredCount_ == kCountNotChecked)
        declaredCount_ = pageTree_->GetRoot() ? pageTree_->GetRoot()->DeclaredCount() : -1;
    return declaredCount_;
}

void PageList::BuildTreeSteps(size_t count, std::vector<PDFPage*>* made)
{
    if (pageTree_->IsBuilt())
        return;
    // The first step runs in the document's load, whose failure is the
    // tree's failure, as when the tree is built at once.
    const bool first = !treeStepsTaken_;
    treeStepsTaken_ = true;
    try {
        pageTree_->BuildUntil(count, made);
    } catch (const CCore_Exception& error) {
        if (first) {
            treeFailureReported_ = true;
            throw;
        }
        // A later step cannot fail the load that succeeded: the pages before
        // the damage stay the document's pages.
        if (!treeFailureReported_) {
            treeFailureReported_ = true;
            file_.ReportDiagnostic(EDK_Damaged, -1, -1,
                "the page tree cannot be read past page " + std::to_string(pages_.size() + (made ? made->size() : 0))
                    + " (" + DiagnosticMessage(error) + "); the pages after it are left out");
        }
    }
}

void PageList::CollectBelow(PDFPageNode& node, ILoadContext* context)
{
    for (const auto& kid : node.GetChildren()) {
        if (PageCollectCancelled(context))
            return;
        if (!kid)
            continue;
        if (kid->GetKind() == PDFPageTreeElement::Page) {
            pages_.push_back(MakePage(static_cast<PDFPage*>(kid.get())));
            if (context)
                context->OnPageCollected();
        } else {
            CollectBelow(static_cast<PDFPageNode&>(*kid), context);
        }
        if (PageCollectCancelled(context))
            return;
    }
}

std::shared_ptr<Page> PageList::GetPage(int32_t index)
{
    if (index >= 0)
        BuildPagesUntil(static_cast<size_t>(index) + 1);
    CriticalSectionLock lock(&pageListLock_);
    return pages_.GetPageAndQueueLoad(index);
}

std::shared_ptr<Page> PageList::GetPageWithoutLoad(int32_t index)
{
    if (index >= 0)
        BuildPagesUntil(static_cast<size_t>(index) + 1);
    CriticalSectionLock lock(&pageListLock_);
    return pages_.GetPageWithoutLoad(index);
}

int32_t PageList::GetCount()
{
    if (const int32_t declared = DeclaredCount(); declared >= 0)
        return declared;
    BuildAllPages();
    CriticalSectionLock lock(&pageListLock_);
    return static_cast<int32_t>(pages_.size());
}

int32_t PageList::FindIndex(const std::shared_ptr<Page>& page)
{
    CriticalSectionLock lock(&pageListLock_);
    const auto& pages = pages_.Get();
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i] == page)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void PageList::PurgeCaches()
{
    CriticalSectionLock lock(&pageListLock_);
    const auto& pages = pages_.Get();
    for (size_t i = 1; i < pages.size(); ++i) {
        // The background loader holds a page's load mutex while it asks for
        // the page-list lock held here: a page it is loading is skipped.
        if (pages[i].use_count() == 1)
            pages[i]->UnloadIfIdle();
    }
}

void PageList::ReleasePage(std::shared_ptr<Page> page)
{
    if (!page)
        return;
    // Under the page-list lock, through which every new holder copies the
    // page: nobody can take the page between the count and the release.
    CriticalSectionLock lock(&pageListLock_);
    const Page* released = page.get();
    page.reset();
    const auto& pages = pages_.Get();
    for (size_t i = 1; i < pages.size(); ++i) {
        if (pages[i].get() != released)
            continue;
        if (pages[i].use_count() == 1)
            pages[i]->ReleaseUnheldContent();
        return;
    }
}

int32_t PageList::FindIndexByReference(const PDFObject& reference)
{
    BuildAllPages();
    auto* wanted = PDFObjectCast<PDFObjectReference>(&reference);
    if (!wanted)
        return -1;
    const auto& pages = pages_.Get();
    for (size_t i = 0; i < pages.size(); ++i) {
        const PDFPage* object = pages[i]->GetPageObject();
        if (object && object->GetReference().GetNumber() == wanted->GetNumber()
            && object->GetReference().GetGeneration() == wanted->GetGeneration())
            return static_cast<int32_t>(i);
    }
    return -1;
}

} // namespace Core

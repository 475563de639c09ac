#include "pages/PageList.h"

#include "cos/PDFObject.h"
#include "file/ILoadContext.h"
#include "file/PDFFile.h"
#include "pages/PDFPage.h"
#include "pages/PDFPageTree.h"

namespace Core {

namespace {

bool PageCollectCancelled(ILoadContext* context)
{
    return context && context->IsCancelled();
}

} // namespace

PageList::PageList(PDFFile& file, FileWriterLock& fileLock) : m_file(file), m_fileLock(fileLock), m_pageLoader(&file) {}

PageList::~PageList()
{
    // No page load may run while the pages and the callback go.
    m_pageLoader.Stop();
}

void PageList::SetPageLoadedCallback(PageLoadedCallback callback)
{
    std::lock_guard<std::mutex> lock(m_loadedCallbackMutex);
    m_loadedCallback = std::move(callback);
}

std::shared_ptr<Page> PageList::MakePage(PDFPage* leaf)
{
    auto page = std::make_shared<Page>(leaf, &m_pageLoader, m_repository, m_predefinedAppearances, m_catalog);
    page->SetWidgetFactory(m_widgetFactory);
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
        std::lock_guard<std::mutex> lock(m_loadedCallbackMutex);
        callback = m_loadedCallback;
    }
    if (callback)
        callback(page);
}

void PageList::Collect(PDFPageNode* node, ILoadContext* context)
{
    if (PageCollectCancelled(context))
        return;
    if (!node) {
        node = m_pageTree ? m_pageTree->GetRoot() : nullptr;
        if (!node)
            return;
        if (context)
            context->OnPagesLoading(static_cast<int32_t>(node->GetChildren().size()));
    }
    CollectBelow(*node, context);
}

void PageList::CollectBelow(PDFPageNode& node, ILoadContext* context)
{
    for (const auto& kid : node.GetChildren()) {
        if (PageCollectCancelled(context))
            return;
        if (!kid)
            continue;
        if (kid->GetKind() == PDFPageTreeElement::Page) {
            m_pages.push_back(MakePage(static_cast<PDFPage*>(kid.get())));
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
    CriticalSectionLock lock(&m_pageListLock);
    return m_pages.GetPageAndQueueLoad(index);
}

std::shared_ptr<Page> PageList::GetPageWithoutLoad(int32_t index)
{
    CriticalSectionLock lock(&m_pageListLock);
    return m_pages.GetPageWithoutLoad(index);
}

int32_t PageList::GetCount()
{
    CriticalSectionLock lock(&m_pageListLock);
    return static_cast<int32_t>(m_pages.size());
}

int32_t PageList::FindIndex(const std::shared_ptr<Page>& page)
{
    CriticalSectionLock lock(&m_pageListLock);
    const auto& pages = m_pages.Get();
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i] == page)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void PageList::PurgeCaches()
{
    CriticalSectionLock lock(&m_pageListLock);
    const auto& pages = m_pages.Get();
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
    CriticalSectionLock lock(&m_pageListLock);
    const Page* released = page.get();
    page.reset();
    const auto& pages = m_pages.Get();
    for (size_t i = 1; i < pages.size(); ++i) {
        if (pages[i].get() != released)
            continue;
        if (pages[i].use_count() == 1)
            pages[i]->ReleaseUnheldContent();
        return;
    }
}

int32_t PageList::FindIndexByReference(const PDFObject& reference) const
{
    auto* wanted = PDFObjectCast<PDFObjectReference>(&reference);
    if (!wanted)
        return -1;
    const auto& pages = m_pages.Get();
    for (size_t i = 0; i < pages.size(); ++i) {
        const PDFPage* object = pages[i]->GetPageObject();
        if (object && object->GetReference().GetNumber() == wanted->GetNumber()
            && object->GetReference().GetGeneration() == wanted->GetGeneration())
            return static_cast<int32_t>(i);
    }
    return -1;
}

} // namespace Core

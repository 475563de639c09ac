#include "pages/PageLoader.h"

#include "base/FileReaderLock.h"
#include "base/Lenient.h"
#include "pages/Page.h"
#include "file/PDFFile.h"
#include "pages/Page.h"

#include <algorithm>
#include <optional>

namespace Core {

PageLoader::~PageLoader()
{
    Stop();
}

void PageLoader::Request(const std::shared_ptr<Page>& page)
{
    if (!page)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::find(m_queue.begin(), m_queue.end(), page) != m_queue.end())
        return;
    if (page->GetLoadState() == PageLoadState::Loaded)
        return;
    page->SetLoadState(PageLoadState::Queued);
    m_queue.push_back(page);
    if (m_running)
        return;
    m_running = true;
    // A finished worker set running to false under this mutex and never
    // takes it again, so joining it here cannot wait for this thread.
    if (m_worker.joinable())
        m_worker.join();
    m_worker = std::thread(&PageLoader::Run, this);
}

void PageLoader::Cancel(const std::shared_ptr<Page>& page)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find(m_queue.begin(), m_queue.end(), page);
    if (it == m_queue.end())
        return;
    m_queue.erase(it);
    page->SetLoadState(PageLoadState::NotLoaded);
}

void PageLoader::Stop()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& page : m_queue)
            page->SetLoadState(PageLoadState::NotLoaded);
        m_queue.clear();
        // The worker is taken out under the mutex so that a request racing
        // with this stop never touches the thread object being joined.
        worker = std::move(m_worker);
    }
    if (worker.joinable())
        worker.join();
}

bool PageLoader::IsRunning()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

size_t PageLoader::GetQueueSize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

void PageLoader::Run()
{
    for (;;) {
        std::shared_ptr<Page> page;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_queue.empty()) {
                // The only place the worker decides to end: with the queue
                // empty under the mutex, so no request is left behind.
                m_running = false;
                return;
            }
            // Newest request first.
            page = std::move(m_queue.back());
            m_queue.pop_back();
        }
        LoadOne(page);
    }
}

void PageLoader::LoadOne(const std::shared_ptr<Page>& page)
{
    // Nothing a page load raises may end the process from this thread: the
    // page is left for a foreground load to try again.
    try {
        std::optional<ReadLockGuard<PDFFile>> reading;
        if (m_file)
            reading.emplace(*m_file);
        try {
            std::lock_guard<std::recursive_mutex> lock(page->GetLoadMutex());
            page->Load();
        } catch (...) {
            RecordCurrentError({.sink = m_file,
                .what = "a page cannot be loaded in the background",
                .outcome = "it is loaded again when it is asked for"});
            if (page->GetLoadState() != PageLoadState::Loaded)
                page->SetLoadState(PageLoadState::NotLoaded);
        }
    } catch (...) {
        RecordCurrentError({.sink = m_file,
            .what = "the background page loader cannot lock the file",
            .outcome = "the page is loaded when it is asked for"});
    }
}

} // namespace Core

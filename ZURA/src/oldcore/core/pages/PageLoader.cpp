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
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(queue_.begin(), queue_.end(), page) != queue_.end())
        return;
    if (page->GetLoadState() == PageLoadState::Loaded)
        return;
    page->SetLoadState(PageLoadState::Queued);
    queue_.push_back(page);
    if (running_)
        return;
    running_ = true;
    // A finished worker set running to false under this mutex and never
    // takes it again, so joining it here cannot wait for this thread.
    if (worker_.joinable())
        worker_.join();
    worker_ = std::thread(&PageLoader::Run, this);
}

void PageLoader::Cancel(const std::shared_ptr<Page>& page)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(queue_.begin(), queue_.end(), page);
    if (it == queue_.end())
        return;
    queue_.erase(it);
    page->SetLoadState(PageLoadState::NotLoaded);
}

void PageLoader::Stop()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& page : queue_)
            page->SetLoadState(PageLoadState::NotLoaded);
        queue_.clear();
        // The worker is taken out under the mutex so that a request racing
        // with this stop never touches the thread object being joined.
        worker = std::move(worker_);
    }
    if (worker.joinable())
        worker.join();
}

bool PageLoader::IsRunning()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

size_t PageLoader::GetQueueSize()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

void PageLoader::Run()
{
    for (;;) {
        std::shared_ptr<Page> page;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) {
                // The only place the worker decides to end: with the queue
                // empty under the mutex, so no request is left behind.
                running_ = false;
                return;
            }
            // Newest request first.
            page = std::move(queue_.back());
            queue_.pop_back();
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
        if (file_)
            reading.emplace(*file_);
        try {
            std::lock_guard<std::recursive_mutex> lock(page->GetLoadMutex());
            page->Load();
        } catch (...) {
            RecordCurrentError({.sink = file_,
                .what = "a page cannot be loaded in the background",
                .outcome = "it is loaded again when it is asked for"});
            if (page->GetLoadState() != PageLoadState::Loaded)
                page->SetLoadState(PageLoadState::NotLoaded);
        }
    } catch (...) {
        RecordCurrentError({.sink = file_,
            .what = "the background page loader cannot lock the file",
            .outcome = "the page is loaded when it is asked for"});
    }
}

} // namespace Core

// Core::PageLoader: loads requested pages on one background thread per
// document, newest request first. A page is never queued twice; a loaded
// page is not queued at all. The thread lives only while requests are
// queued, and Stop empties the queue and joins it.
//
// Every lock is held by a scoped guard. Lock order in the worker: the loader
// mutex (released before a load), then the file's reader lock, then the
// page's mutex. Requests and cancellations never wait for a page load.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace Core {

class Page;
class PDFFile;

class PageLoader {
public:
    // file may be null (no reader lock is taken then).
    explicit PageLoader(PDFFile* file) : file_(file) {}
    ~PageLoader();
    PageLoader(const PageLoader&) = delete;
    PageLoader& operator=(const PageLoader&) = delete;

    void Request(const std::shared_ptr<Page>& page);
    void Cancel(const std::shared_ptr<Page>& page);
    // Puts every queued page back to not loaded, empties the queue and joins the
    // worker after the page in progress has finished.
    void Stop();

    bool IsRunning();
    size_t GetQueueSize();

private:
    void Run();
    void LoadOne(const std::shared_ptr<Page>& page);

    std::deque<std::shared_ptr<Page>> queue_;
    std::mutex mutex_;
    std::thread worker_;
    bool running_ = false;
    PDFFile* file_;
};

} // namespace Core

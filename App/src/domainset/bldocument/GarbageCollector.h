// The document's cache purger: a thread that purges the document model's
// caches of one document about every 10 seconds until the document drops it.
#pragma once
#include <ZURA/DocgraphHFT.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace domainset {

class GarbageCollector {
public:
    static constexpr std::chrono::seconds kPeriod{10};

    explicit GarbageCollector(PDDoc doc);
    // Stops the thread: wakes it and waits for it, so a document closes
    // within one purge and the wake-up.
    ~GarbageCollector();
    GarbageCollector(const GarbageCollector&) = delete;
    GarbageCollector& operator=(const GarbageCollector&) = delete;

private:
    void Run();

    PDDoc doc_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool running_ = true;
    std::thread thread_;
};

} // namespace domainset

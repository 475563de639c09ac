#include "bldocument/GarbageCollector.h"

#include <docgraph-proxy/ProxyTables.h>

namespace domainset {

GarbageCollector::GarbageCollector(PDDoc doc) : doc_(doc), thread_([this] { Run(); }) {}

GarbageCollector::~GarbageCollector()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
    }
    wake_.notify_all();
    thread_.join();
}

void GarbageCollector::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (running_) {
        const auto deadline = std::chrono::steady_clock::now() + kPeriod;
        wake_.wait_until(lock, deadline, [this] { return !running_; });
        if (running_) {
            // Safe while other threads use the document; the result tells
            // nothing the purger could act on.
            (void)ZP_DOCGRAPH(PDDocPurgeCaches)(doc_);
        }
    }
}

} // namespace domainset

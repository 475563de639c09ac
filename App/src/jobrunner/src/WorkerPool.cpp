#include "WorkerPool.h"

#include <platform/IgnoreError.h>
#include <system_error>
#include <utility>

namespace jobrunner {
namespace {

// Runs a job and then drops what it holds. A job that lets an exception out
// loses it here rather than ending the worker and the process.
void RunAndRelease(WorkerPool::Job& job)
{
    try {
        job();
    } catch (...) {
        platform::IgnoreError("a job reports its own failure; one that escapes must not end the worker");
    }
    job = nullptr;
}

} // namespace

WorkerPool::WorkerPool(size_t workers)
{
    workers_.reserve(workers);
    for (size_t i = 0; i < workers; ++i) {
        try {
            workers_.emplace_back(&WorkerPool::WorkerLoop, this);
        } catch (const std::system_error&) {
            platform::IgnoreError("a pool that cannot start more threads runs with those it has");
            break;
        }
    }
}

WorkerPool::~WorkerPool()
{
    {
        std::unique_lock lock(mutex_);
        if (workers_.empty()) {
            RunQueuedLocked(lock);
        }
        idle_.wait(lock, [this] { return IdleLocked(); });
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void WorkerPool::Submit(Job job)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

bool WorkerPool::WaitForIdle(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    return idle_.wait_until(lock, deadline, [this] { return IdleLocked(); });
}

void WorkerPool::RunQueuedLocked(std::unique_lock<std::mutex>& lock)
{
    while (!queue_.empty()) {
        Job job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        RunAndRelease(job);
        lock.lock();
    }
}

void WorkerPool::WorkerLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) {
            return; // stopping, and nothing left to run
        }
        Job job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        // What the job holds is released before the pool counts it as done.
        RunAndRelease(job);
        lock.lock();
        --running_;
        if (IdleLocked()) {
            idle_.notify_all();
        }
    }
}

} // namespace jobrunner

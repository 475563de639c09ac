// A fixed set of worker threads fed from one first-in first-out queue. Jobs
// start in submission order; with n workers at most n run at once. No lock of
// the pool is held while a job runs.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace jobrunner {

class WorkerPool {
public:
    using Job = std::function<void()>;

    // Starts the workers at once. A thread the system refuses is left out:
    // the pool keeps the workers already started.
    explicit WorkerPool(size_t workers);
    // Waits until every queued job has run and no worker is busy, then stops
    // and joins the workers.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Appends the job at the back of the queue. Always accepted.
    void Submit(Job job);
    // True once the queue is empty and no worker runs a job; false when the
    // deadline passes first.
    bool WaitForIdle(std::chrono::steady_clock::time_point deadline);

    size_t WorkerCount() const { return workers_.size(); }

private:
    void WorkerLoop();
    bool IdleLocked() const { return queue_.empty() && running_ == 0; }
    // Runs the queued jobs on the calling thread; for a pool left without
    // workers, whose queue nobody else would empty.
    void RunQueuedLocked(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable wake_; // a job was queued, or the pool stops
    std::condition_variable idle_; // the queue ran empty with no job running
    std::deque<Job> queue_;
    size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace jobrunner

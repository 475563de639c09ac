// The completion state of one asynchronous run and the "Future" objects that
// callers follow it through.
#pragma once
#include <task/details/Future.h>

#include <service-common/BasicServiceObjectPtr.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace jobrunner {

class PromiseImpl : public std::enable_shared_from_this<PromiseImpl> {
public:
    // Takes its own reference to the task.
    explicit PromiseImpl(ServiceObject* task);

    // A new "Future" on this promise, with one reference for the caller.
    SODetails::BasicServiceObjectPtr CreateFuture();

    // Blocks until the run has ended. The task's HasError status; a failed
    // task's error is raised with this place. 4 without a task; the
    // abandonment code for a run that was never going to happen.
    int32_t Wait();
    // Waits, then hands the out pointer to the task's result holder; the
    // status of the holder's GetResult, of the task's GetResultHolder when it
    // gives no holder, or the abandonment code.
    int32_t GetResult(void* result);
    // Records the request and forwards it to the task's Cancel entry.
    void Cancel();

    // The run has ended: wakes every waiter.
    void Complete();
    // The run will never happen: completes the promise so that waiters
    // return the code instead of the task's outcome.
    void Abandon(int32_t code);

    ServiceObject* Task() const noexcept { return task_.get(); }

private:
    int32_t WaitLocked(std::unique_lock<std::mutex>& lock);
    void CompleteWith(int32_t abandonedCode);

    const SODetails::BasicServiceObjectPtr task_;
    std::mutex mutex_;
    std::condition_variable condition_;
    bool done_ = false;
    int32_t abandonedCode_ = 0;                // non-zero when the run was dropped
    std::atomic<bool> cancelRequested_{false}; // recorded for diagnostics; nothing reads it
};

// A promise for the task and, when `future` is not null, a "Future" on it
// written there with one reference for the caller.
std::shared_ptr<PromiseImpl> MakePromise(ServiceObject* task, ServiceObject** future);

// The "Future" object: one shared reference to its promise, never replaced.
class FutureImpl {
public:
    explicit FutureImpl(std::shared_ptr<PromiseImpl> promise) : promise_(std::move(promise)) {}

    int32_t Wait();
    int32_t Cancel();
    int32_t GetResult(void* result);
    int32_t IsCanceled(uint8_t* canceled);

private:
    const std::shared_ptr<PromiseImpl> promise_;
};

using FutureObject = SODetails::ServiceObjectCppTheConcrete<FutureApi::Interface<FutureImpl>, FutureImpl>;

} // namespace jobrunner

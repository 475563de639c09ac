/*
 * Lets callers wait for an asynchronous run, fetch its result or cancel it. MakePromise creates
 * the shared state and, on request, a future that forwards to it. The run's side finishes with
 * Complete or Abandon, which set the outcome under the mutex and wake the waiters. What a waiter
 * then gets comes from the task itself, unless the run was abandoned.
 */
#include "PromiseImpl.h"

#include <task/details/ResultHolder.h>
#include <task/details/Task.h>

#include <utility>

namespace jobrunner {
namespace {

constexpr const char* kPromiseSource = "App\\src\\jobrunner\\PromiseImpl";

} // namespace

PromiseImpl::PromiseImpl(ServiceObject* task) : task_(SODetails::BasicServiceObjectPtr::Share(task)) {}

// shared_from_this needs a promise already owned by a shared_ptr, as MakePromise arranges. The
// future shares that ownership and so keeps the promise alive.
SODetails::BasicServiceObjectPtr PromiseImpl::CreateFuture()
{
    return FutureObject::Create(shared_from_this());
}

int32_t PromiseImpl::Wait()
{
    std::unique_lock lock(mutex_);
    return WaitLocked(lock);
}

int32_t PromiseImpl::WaitLocked(std::unique_lock<std::mutex>& lock)
{
    // The predicate lets a call made after the end return at once and sends spurious wake-ups back
    // to waiting.
    condition_.wait(lock, [this] { return done_; });
    // Checked before the task is asked, since a task that never ran has no outcome to report.
    if (abandonedCode_ != 0) {
        return abandonedCode_;
    }
    if (!task_) {
        return SO_STD_EXCEPTION;
    }
    try {
        return TaskApi::HasError(task_.get());
    } catch (const ServiceObjectException& error) {
        throw ServiceObjectException(error.Code(), error.Message(), "PromiseImpl::Wait", kPromiseSource, __LINE__);
    }
}

int32_t PromiseImpl::GetResult(void* result)
{
    // The mutex stays held from the wait to the holder's answer.
    std::unique_lock lock(mutex_);
    const int32_t waited = WaitLocked(lock);
    // For a task that ran, the waited status is ignored, but an error raised by HasError has
    // already left this method.
    if (!task_ || abandonedCode_ != 0) {
        return waited;
    }
    SODetails::BasicServiceObjectPtr holder;
    const int32_t status = TaskApi::GetResultHolder(task_.get(), holder.Receive());
    // SO_OK without a holder is returned as it is, with the result untouched.
    if (status != SO_OK || !holder) {
        return status;
    }
    return ResultHolderApi::GetResult(holder.get(), result);
}

// Does not end the wait: waiters stay blocked until Complete or Abandon is called.
void PromiseImpl::Cancel()
{
    cancelRequested_.store(true, std::memory_order_relaxed);
    TaskApi::Cancel(task_.get());
}

void PromiseImpl::Complete()
{
    CompleteWith(0);
}

// The code must be non-zero, because waiters read 0 as a normal end.
void PromiseImpl::Abandon(int32_t code)
{
    CompleteWith(code);
}

void PromiseImpl::CompleteWith(int32_t abandonedCode)
{
    {
        // Both fields change under one lock, so a waiter that sees done_ also sees the matching
        // code.
        std::lock_guard lock(mutex_);
        done_ = true;
        abandonedCode_ = abandonedCode;
    }
    condition_.notify_all();
}

std::shared_ptr<PromiseImpl> MakePromise(ServiceObject* task, ServiceObject** future)
{
    auto promise = std::make_shared<PromiseImpl>(task);
    if (future != nullptr) {
        *future = promise->CreateFuture().Detach();
    }
    return promise;
}

int32_t FutureImpl::Wait()
{
    return promise_ ? promise_->Wait() : SO_SUCCESS_1;
}

int32_t FutureImpl::Cancel()
{
    if (!promise_) {
        return SO_SUCCESS_1;
    }
    promise_->Cancel();
    return SO_OK;
}

int32_t FutureImpl::GetResult(void* result)
{
    // A null result pointer is refused before any waiting.
    if (result == nullptr || !promise_) {
        return SO_SUCCESS_1;
    }
    return promise_->GetResult(result);
}

int32_t FutureImpl::IsCanceled(uint8_t*)
{
    // The out value is left alone: callers must not rely on it.
    return SO_SUCCESS_1;
}

} // namespace jobrunner

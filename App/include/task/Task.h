// TaskImpl: the ready-made task every module that makes tasks compiles in.
// It runs a body under a TaskController, remembers the outcome as its error
// code, keeps an optional result holder and a cancel flag that any thread may
// set.
//
//   SODetails::BasicServiceObjectPtr task = MakeTask(
//       [](ServiceObject* controller) -> int32_t { ...; return SO_OK; }, nameAtom, documentId);
#pragma once
#include <task/details/ResultHolder.h>
#include <task/details/Task.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceObjectImpl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

// Codes a task reports besides the framework's.
enum : int32_t {
    TASK_NOT_RUN = 4,   // the code of a task that has not run yet
    TASK_CANCELLED = 10,
};

class TaskImpl {
public:
    // The body gets the running task's TaskController and returns a status.
    using Body = std::function<int32_t(ServiceObject* controller)>;

    // name: atom naming the task, -1 for none; userData: a word returned
    // unchanged, -1 for none.
    TaskImpl(Body body, int32_t name, int32_t userData) : body_(std::move(body)), name_(name), userData_(userData) {}

    int32_t GetTaskName(int32_t* name)
    {
        if (name == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *name = name_;
        return SO_OK;
    }

    int32_t GetTaskUserData(int32_t* userData)
    {
        if (userData == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *userData = userData_;
        return SO_OK;
    }

    // A cancel requested before the run makes it a no-op ending with 10. A
    // ServiceObjectException from the body is remembered and passed on; any
    // other exception leaves the code as it was.
    int32_t Execute(ServiceObject* controller)
    {
        if (controller == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (cancel_.load(std::memory_order_acquire) != 0) {
            errorCode_ = TASK_CANCELLED;
            return TASK_CANCELLED;
        }
        try {
            errorCode_ = body_ ? body_(controller) : SO_OK;
            return errorCode_;
        } catch (const ServiceObjectException& error) {
            errorCode_ = error.Code();
            errorMessage_ = error.Message();
            throw;
        }
    }

    // Only sets the flag: a body already running sees it through its
    // controller and decides itself when to stop.
    int32_t Cancel()
    {
        cancel_.store(1, std::memory_order_release);
        return SO_OK;
    }

    int32_t IsCancel(uint8_t* requested)
    {
        if (requested == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *requested = cancel_.load(std::memory_order_acquire);
        return SO_OK;
    }

    int32_t IsCanceled(uint8_t* canceled)
    {
        if (canceled == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *canceled = errorCode_ == TASK_CANCELLED ? 1 : 0;
        return SO_OK;
    }

    int32_t SetResultHolder(ServiceObject* holder)
    {
        if (holder == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (holder != resultHolder_.get()) {
            resultHolder_ = SODetails::BasicServiceObjectPtr::Share(holder);
        }
        return SO_OK;
    }

    // Fetching the holder accepts the outcome: the code becomes 0, also for a
    // cancelled run.
    int32_t GetResultHolder(ServiceObject** holder)
    {
        if (holder == nullptr) {
            return SO_BAD_PARAMETER;
        }
        ThrowIfFailed("TaskImpl::GetResultHolder");
        *holder = SODetails::BasicServiceObjectPtr(resultHolder_).Detach();
        errorCode_ = SO_OK;
        return SO_OK;
    }

    int32_t GetResult(void* result)
    {
        if (result == nullptr) {
            return SO_BAD_PARAMETER;
        }
        ThrowIfFailed("TaskImpl::GetResult");
        if (!resultHolder_) {
            return SO_SUCCESS_1;
        }
        ResultHolderApi::GetResult(resultHolder_.get(), result);
        return SO_OK;
    }

    int32_t HasError()
    {
        ThrowIfFailed("TaskImpl::HasError");
        return errorCode_;
    }

    int32_t GetErrorCode(int32_t* code)
    {
        if (code == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *code = errorCode_;
        return SO_OK;
    }

private:
    // A run that did not end with 0, 1 or 10 (also one that never ran) is
    // reported with the task's own code and message.
    void ThrowIfFailed(const char* function) const
    {
        if (errorCode_ == SO_OK || errorCode_ == SO_SUCCESS_1 || errorCode_ == TASK_CANCELLED) {
            return;
        }
        throw ServiceObjectException(errorCode_, errorMessage_, function, __FILE__, __LINE__);
    }

    Body body_;
    const int32_t name_;
    const int32_t userData_;
    std::atomic<uint8_t> cancel_{0};
    // Written by the run and read once it has ended (after a synchronous run,
    // from the completion handler or after waiting on the future).
    int32_t errorCode_ = TASK_NOT_RUN;
    std::u16string errorMessage_;
    SODetails::BasicServiceObjectPtr resultHolder_;
};

using TaskObject = SODetails::ServiceObjectCppTheConcrete<TaskApi::Interface<TaskImpl>, TaskImpl>;

// A new task with one reference for the caller.
inline SODetails::BasicServiceObjectPtr MakeTask(TaskImpl::Body body, int32_t name = -1, int32_t userData = -1)
{
    return TaskObject::Create(std::move(body), name, userData);
}

/*
 * Answers a running task's questions about its run and takes in its result. TaskControllerImpl
 * checks the pointers it is given and answers from its own async flag, the task and the progress
 * controller. TaskControllerProxyImpl makes no checks and splits the calls between the caller's
 * controller and the task.
 */
#include "TaskControllers.h"

#include <task/details/Task.h>

#include <utility>

namespace jobrunner {

TaskControllerImpl::TaskControllerImpl(bool async, SODetails::BasicServiceObjectPtr task,
    SODetails::BasicServiceObjectPtr progressController)
    : async_(async), task_(std::move(task)), progressController_(std::move(progressController))
{
}

int32_t TaskControllerImpl::IsCancel(uint8_t* requested)
{
    if (requested == nullptr) {
        return SO_BAD_PARAMETER;
    }
    // The task is asked on every call and nothing is cached here, so polling during a long run
    // sees the current answer.
    return TaskApi::IsCancel(task_.get(), requested);
}

int32_t TaskControllerImpl::IsAsync(uint8_t* async)
{
    if (async == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *async = async_ ? 1 : 0;
    return SO_OK;
}

int32_t TaskControllerImpl::SetResult(ServiceObject* holder)
{
    if (holder == nullptr) {
        return SO_BAD_PARAMETER;
    }
    return TaskApi::SetResultHolder(task_.get(), holder);
}

// Detaches a copy, so the caller receives its own reference and the member keeps its one for later
// calls. A null progress controller is handed out as null with SO_OK.
int32_t TaskControllerImpl::GetProgressController(ServiceObject** progress)
{
    if (progress == nullptr) {
        return SO_BAD_PARAMETER;
    }
    if (!task_) {
        return SO_SUCCESS_1;
    }
    *progress = SODetails::BasicServiceObjectPtr(progressController_).Detach();
    return SO_OK;
}

TaskControllerProxyImpl::TaskControllerProxyImpl(SODetails::BasicServiceObjectPtr task,
    SODetails::BasicServiceObjectPtr controller)
    : task_(std::move(task)), controller_(std::move(controller))
{
}

int32_t TaskControllerProxyImpl::IsCancel(uint8_t* requested)
{
    return TaskControllerApi::IsCancel(controller_.get(), requested);
}

int32_t TaskControllerProxyImpl::IsAsync(uint8_t* async)
{
    return TaskControllerApi::IsAsync(controller_.get(), async);
}

// Bypasses the caller's controller, so the result is stored in the task this proxy was built for,
// whatever task that controller serves.
int32_t TaskControllerProxyImpl::SetResult(ServiceObject* holder)
{
    return TaskApi::SetResultHolder(task_.get(), holder);
}

int32_t TaskControllerProxyImpl::GetProgressController(ServiceObject** progress)
{
    return TaskControllerApi::GetProgressController(controller_.get(), progress);
}

} // namespace jobrunner

// The "TaskController" a task receives in Execute: TaskControllerImpl for
// runs the executer sets up, TaskControllerProxyImpl in front of a
// controller supplied by the caller.
#pragma once
#include <task/details/TaskController.h>

#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>

namespace jobrunner {

// Forwards to the task and the run's progress controller. A missing target,
// or one whose table is too short, answers 1 and leaves the output alone.
class TaskControllerImpl {
public:
    TaskControllerImpl(bool async, SODetails::BasicServiceObjectPtr task,
        SODetails::BasicServiceObjectPtr progressController);

    int32_t IsCancel(uint8_t* requested);
    int32_t IsAsync(uint8_t* async);
    int32_t SetResult(ServiceObject* holder);
    int32_t GetProgressController(ServiceObject** progress);

private:
    const bool async_;
    const SODetails::BasicServiceObjectPtr task_;
    const SODetails::BasicServiceObjectPtr progressController_;
};

// Puts the caller's controller in front of a task: questions go to the
// caller's controller, the result goes to the task itself. Pointers pass
// through unchecked.
class TaskControllerProxyImpl {
public:
    TaskControllerProxyImpl(SODetails::BasicServiceObjectPtr task, SODetails::BasicServiceObjectPtr controller);

    int32_t IsCancel(uint8_t* requested);
    int32_t IsAsync(uint8_t* async);
    int32_t SetResult(ServiceObject* holder);
    int32_t GetProgressController(ServiceObject** progress);

private:
    const SODetails::BasicServiceObjectPtr task_;
    const SODetails::BasicServiceObjectPtr controller_;
};

using TaskControllerObject =
    SODetails::ServiceObjectCppTheConcrete<TaskControllerApi::Interface<TaskControllerImpl>, TaskControllerImpl>;
using TaskControllerProxyObject =
    SODetails::ServiceObjectCppTheConcrete<TaskControllerApi::Interface<TaskControllerProxyImpl>,
        TaskControllerProxyImpl>;

} // namespace jobrunner

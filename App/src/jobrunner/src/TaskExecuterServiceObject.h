// The "TaskExecuter" object: builds the per-run controllers and hands the
// work to the process's one executer core. Each object has its own
// "ExecuteNotification" and "ProgressNotification". The "TaskExecuterFactory"
// makes further, independent executer objects.
#pragma once
#include <task/details/TaskExecuter.h>

#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>

namespace jobrunner {

class TaskExecuterServiceObjectImpl {
public:
    TaskExecuterServiceObjectImpl();

    int32_t ExecuteTask(ServiceObject* task);
    int32_t ExecuteTaskWithTaskController(ServiceObject* task, ServiceObject* controller);
    int32_t ExecuteTaskAsync(ServiceObject* task, ServiceObject** future);
    int32_t ExecuteTaskAsyncWithCompletionHandler(ServiceObject* task, ServiceObject* handler, ServiceObject** future);
    int32_t ExecuteTaskWithNotice(ServiceObject* task, ServiceObject* executeController,
        ServiceObject* progressController);
    int32_t ExecuteTaskAsyncWithNotice(ServiceObject* task, ServiceObject* executeController,
        ServiceObject* progressController, ServiceObject** future);
    int32_t GetExecuteNotification(ServiceObject** notification);
    int32_t GetProgressNotification(ServiceObject** notification);

private:
    // An asynchronous run; a null execute or progress controller is made on
    // this object's notifications.
    int32_t RunAsync(ServiceObject* task, ServiceObject* handler, ServiceObject* executeController,
        ServiceObject* progressController, ServiceObject** future);
    SODetails::BasicServiceObjectPtr MakeProgressController(ServiceObject* task) const;

    // Made in this order and released in the opposite one.
    const SODetails::BasicServiceObjectPtr executeNotification_;
    const SODetails::BasicServiceObjectPtr progressNotification_;
};

class TaskExecuterFactoryImpl {
public:
    int32_t CreateExecuter(ServiceObject** executer);
};

using TaskExecuterServiceObject =
    SODetails::ServiceObjectCppTheConcrete<TaskExecuterApi::Interface<TaskExecuterServiceObjectImpl>,
        TaskExecuterServiceObjectImpl>;
using TaskExecuterFactoryObject =
    SODetails::ServiceObjectCppTheConcrete<TaskExecuterFactoryApi::Interface<TaskExecuterFactoryImpl>,
        TaskExecuterFactoryImpl>;

} // namespace jobrunner

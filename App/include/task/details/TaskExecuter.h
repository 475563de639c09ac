// The "TaskExecuter" and "TaskExecuterFactory" interfaces. Every executer
// object of the process runs its tasks on one shared executer core and worker
// pool; only its two notification objects are its own.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>

// ExecuteTask runs synchronously on the calling thread with the object's own
// notifications; ExecuteTaskWithTaskController under the caller's
// TaskController, without notifications. The asynchronous entries give back
// a future (the out pointer may be null) that follows the run. The WithNotice
// entries report to the given controllers; a null one is replaced by a
// controller on the object's own notification.
#define TASK_EXECUTER_SLOTS(X)                                                                                         \
    X(0, ExecuteTask, ENTRY, (ServiceObject * task))                                                                   \
    X(1, ExecuteTaskWithTaskController, ENTRY, (ServiceObject * task, ServiceObject * controller))                     \
    X(2, ExecuteTaskAsync, ENTRY, (ServiceObject * task, ServiceObject * *future))                                     \
    X(3, ExecuteTaskAsyncWithCompletionHandler, ENTRY,                                                                 \
        (ServiceObject * task, ServiceObject * handler, ServiceObject * *future))                                      \
    X(4, ExecuteTaskWithNotice, ENTRY,                                                                                 \
        (ServiceObject * task, ServiceObject * executeController, ServiceObject * progressController))                 \
    X(5, ExecuteTaskAsyncWithNotice, ENTRY,                                                                            \
        (ServiceObject * task, ServiceObject * executeController, ServiceObject * progressController,                  \
            ServiceObject * *future))                                                                                  \
    X(6, GetExecuteNotification, ENTRY, (ServiceObject * *notification))                                               \
    X(7, GetProgressNotification, ENTRY, (ServiceObject * *notification))

// CreateExecuter: a new executer object with notifications of its own, one
// reference for the caller.
#define TASK_EXECUTER_FACTORY_SLOTS(X) X(0, CreateExecuter, ENTRY, (ServiceObject * *executer))

namespace TaskExecuterApi {

constexpr const char* kServiceName = "TaskExecuter";
constexpr const char* kInterfaceName = "TaskExecuter";

SO_DECLARE_SLOTS("TaskExecuter", TASK_EXECUTER_SLOTS)
using Entry = Slot;

} // namespace TaskExecuterApi

namespace TaskExecuterFactoryApi {

constexpr const char* kServiceName = "TaskExecuterFactory";
constexpr const char* kInterfaceName = "TaskExecuterFactory";

SO_DECLARE_SLOTS("TaskExecuterFactory", TASK_EXECUTER_FACTORY_SLOTS)
using Entry = Slot;

} // namespace TaskExecuterFactoryApi

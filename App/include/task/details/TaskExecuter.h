// The "TaskExecuter" and "TaskExecuterFactory" interfaces. Every executer
// object of the process runs its tasks on one shared executer core and worker
// pool; only its two notification objects are its own.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdint>

namespace TaskExecuterApi {

constexpr const char* kServiceName = "TaskExecuter";
constexpr const char* kInterfaceName = "TaskExecuter";

enum Entry : uint32_t {
    kExecuteTask = 0,
    kExecuteTaskWithTaskController,
    kExecuteTaskAsync,
    kExecuteTaskAsyncWithCompletionHandler,
    kExecuteTaskWithNotice,
    kExecuteTaskAsyncWithNotice,
    kGetExecuteNotification,
    kGetProgressNotification,
};

// Synchronous run on the calling thread with the object's own notifications.
using ExecuteTaskFn = int32_t(SL_STDCALL*)(ServiceObject* executer, ServiceObject* task);
// Synchronous run under the caller's TaskController, without notifications.
using ExecuteTaskWithTaskControllerFn = int32_t(SL_STDCALL*)(ServiceObject* executer, ServiceObject* task,
    ServiceObject* controller);
// Asynchronous run; the out future (may be null) follows it.
using ExecuteTaskAsyncFn = int32_t(SL_STDCALL*)(ServiceObject* executer, ServiceObject* task,
    ServiceObject** future);
using ExecuteTaskAsyncWithCompletionHandlerFn = int32_t(SL_STDCALL*)(ServiceObject* executer, ServiceObject* task,
    ServiceObject* handler, ServiceObject** future);
// Runs reporting to the given controllers; a null one is replaced by a
// controller on the object's own notification.
using ExecuteTaskWithNoticeFn = int32_t(SL_STDCALL*)(ServiceObject* executer, ServiceObject* task,
    ServiceObject* executeController, ServiceObject* progressController);
using ExecuteTaskAsyncWithNoticeFn = int32_t(SL_STDCALL*)(ServiceObject* executer, ServiceObject* task,
    ServiceObject* executeController, ServiceObject* progressController, ServiceObject** future);
using GetExecuteNotificationFn = int32_t(SL_STDCALL*)(ServiceObject* executer, ServiceObject** notification);
using GetProgressNotificationFn = int32_t(SL_STDCALL*)(ServiceObject* executer, ServiceObject** notification);

template <class Impl>
using Interface = SOImpl::Interface<"TaskExecuter",
    SOImpl::Method<"ExecuteTask", &Impl::ExecuteTask>,
    SOImpl::Method<"ExecuteTaskWithTaskController", &Impl::ExecuteTaskWithTaskController>,
    SOImpl::Method<"ExecuteTaskAsync", &Impl::ExecuteTaskAsync>,
    SOImpl::Method<"ExecuteTaskAsyncWithCompletionHandler", &Impl::ExecuteTaskAsyncWithCompletionHandler>,
    SOImpl::Method<"ExecuteTaskWithNotice", &Impl::ExecuteTaskWithNotice>,
    SOImpl::Method<"ExecuteTaskAsyncWithNotice", &Impl::ExecuteTaskAsyncWithNotice>,
    SOImpl::Method<"GetExecuteNotification", &Impl::GetExecuteNotification>,
    SOImpl::Method<"GetProgressNotification", &Impl::GetProgressNotification>>;

inline int32_t ExecuteTask(ServiceObject* executer, ServiceObject* task)
{
    return SODetails::CallEntry<ExecuteTaskFn>(executer, kExecuteTask, task);
}
inline int32_t ExecuteTaskWithTaskController(ServiceObject* executer, ServiceObject* task, ServiceObject* controller)
{
    return SODetails::CallEntry<ExecuteTaskWithTaskControllerFn>(executer, kExecuteTaskWithTaskController, task,
        controller);
}
inline int32_t ExecuteTaskAsync(ServiceObject* executer, ServiceObject* task, ServiceObject** future)
{
    return SODetails::CallEntry<ExecuteTaskAsyncFn>(executer, kExecuteTaskAsync, task, future);
}
inline int32_t ExecuteTaskAsyncWithCompletionHandler(ServiceObject* executer, ServiceObject* task,
    ServiceObject* handler, ServiceObject** future)
{
    return SODetails::CallEntry<ExecuteTaskAsyncWithCompletionHandlerFn>(executer,
        kExecuteTaskAsyncWithCompletionHandler, task, handler, future);
}
inline int32_t ExecuteTaskWithNotice(ServiceObject* executer, ServiceObject* task, ServiceObject* executeController,
    ServiceObject* progressController)
{
    return SODetails::CallEntry<ExecuteTaskWithNoticeFn>(executer, kExecuteTaskWithNotice, task,
        executeController, progressController);
}
inline int32_t ExecuteTaskAsyncWithNotice(ServiceObject* executer, ServiceObject* task,
    ServiceObject* executeController, ServiceObject* progressController, ServiceObject** future)
{
    return SODetails::CallEntry<ExecuteTaskAsyncWithNoticeFn>(executer, kExecuteTaskAsyncWithNotice, task,
        executeController, progressController, future);
}
inline int32_t GetExecuteNotification(ServiceObject* executer, ServiceObject** notification)
{
    return SODetails::CallEntry<GetExecuteNotificationFn>(executer, kGetExecuteNotification, notification);
}
inline int32_t GetProgressNotification(ServiceObject* executer, ServiceObject** notification)
{
    return SODetails::CallEntry<GetProgressNotificationFn>(executer, kGetProgressNotification, notification);
}

} // namespace TaskExecuterApi

namespace TaskExecuterFactoryApi {

constexpr const char* kServiceName = "TaskExecuterFactory";
constexpr const char* kInterfaceName = "TaskExecuterFactory";

enum Entry : uint32_t { kCreateExecuter = 0 };

// A new executer object with notifications of its own, one reference for the
// caller.
using CreateExecuterFn = int32_t(SL_STDCALL*)(ServiceObject* factory, ServiceObject** executer);

template <class Impl>
using Interface = SOImpl::Interface<"TaskExecuterFactory", SOImpl::Method<"CreateExecuter", &Impl::CreateExecuter>>;

inline int32_t CreateExecuter(ServiceObject* factory, ServiceObject** executer)
{
    return SODetails::CallEntry<CreateExecuterFn>(factory, kCreateExecuter, executer);
}

} // namespace TaskExecuterFactoryApi

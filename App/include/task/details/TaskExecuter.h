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

inline constexpr auto& ExecuteTask = SODetails::EntryProxy<ExecuteTaskFn, kExecuteTask>::Call;
inline constexpr auto& ExecuteTaskWithTaskController =
    SODetails::EntryProxy<ExecuteTaskWithTaskControllerFn, kExecuteTaskWithTaskController>::Call;
inline constexpr auto& ExecuteTaskAsync = SODetails::EntryProxy<ExecuteTaskAsyncFn, kExecuteTaskAsync>::Call;
inline constexpr auto& ExecuteTaskAsyncWithCompletionHandler =
    SODetails::EntryProxy<ExecuteTaskAsyncWithCompletionHandlerFn, kExecuteTaskAsyncWithCompletionHandler>::Call;
inline constexpr auto& ExecuteTaskWithNotice =
    SODetails::EntryProxy<ExecuteTaskWithNoticeFn, kExecuteTaskWithNotice>::Call;
inline constexpr auto& ExecuteTaskAsyncWithNotice =
    SODetails::EntryProxy<ExecuteTaskAsyncWithNoticeFn, kExecuteTaskAsyncWithNotice>::Call;
inline constexpr auto& GetExecuteNotification =
    SODetails::EntryProxy<GetExecuteNotificationFn, kGetExecuteNotification>::Call;
inline constexpr auto& GetProgressNotification =
    SODetails::EntryProxy<GetProgressNotificationFn, kGetProgressNotification>::Call;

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

inline constexpr auto& CreateExecuter = SODetails::EntryProxy<CreateExecuterFn, kCreateExecuter>::Call;

} // namespace TaskExecuterFactoryApi

// The "CommandsStack" interface: a document's edits run as named commands
// with an undo and redo history, transactions that record several commands
// as one entry, and plain tasks that run on the stack's own executer without
// entering the history. One operation runs at a time; a concurrent one is
// refused with 7 "Command stack is busy".
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/SOEvent.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdint>

namespace CommandsStackApi {

constexpr const char* kInterfaceName = "CommandsStack";

enum Entry : uint32_t {
    kDo = 0,
    kDoAsync,
    kDoAsyncEx,
    kBeginCommandTransaction,
    kEndCommandTransaction,
    kUndo,
    kRedo,
    kExecuteTask,
    kExecuteTaskAsync,
    kExecuteTaskAsyncWithCompletionHandler,
    kExecute,
    kExecuteAsync,
    kExecuteAsyncEx,
    kClear,
    kGetExecuteNotification,
    kGetProgressNotification,
    // Three slots per event.
    kOnBeforeCommand = 16,
    kOnAfterCommand = 19,
    kOnSizeChanged = 22,
    kGetStackSize = 25,
};

// The action an event reports.
enum Action : int32_t {
    kActionDo = 0,
    kActionUndo = 1,
    kActionRedo = 2,
};

// Payloads as subscribers receive them, before their user data. The command
// and the task (the one that runs or ran) are lent for the call.
using CommandEventList = SOEvent::SubscriberList<int32_t /*action*/, ServiceObject* /*command*/,
    ServiceObject* /*task*/>;
using SizeEventList = SOEvent::SubscriberList<uint32_t /*undo count*/, uint32_t /*redo count*/>;

// Commands by name atom; the user data must not be null. The out holder and
// futures may be null.
using DoFn = int32_t(SL_STDCALL*)(ServiceObject* stack, int32_t commandName, void* userData, ServiceObject** holder);
using DoAsyncFn = int32_t(SL_STDCALL*)(ServiceObject* stack, int32_t commandName, void* userData,
    ServiceObject** future);
using DoAsyncExFn = int32_t(SL_STDCALL*)(ServiceObject* stack, int32_t commandName, void* userData,
    ServiceObject* handler, ServiceObject** future);
using NoArgumentFn = int32_t(SL_STDCALL*)(ServiceObject* stack);
// Plain tasks by name atom from "TasksRepository".
using ExecuteTaskFn = int32_t(SL_STDCALL*)(ServiceObject* stack, int32_t taskName, void* userData,
    ServiceObject** holder);
using ExecuteTaskAsyncFn = int32_t(SL_STDCALL*)(ServiceObject* stack, int32_t taskName, void* userData,
    ServiceObject** future);
using ExecuteTaskAsyncWithCompletionHandlerFn = int32_t(SL_STDCALL*)(ServiceObject* stack, int32_t taskName,
    void* userData, ServiceObject* handler, ServiceObject** future);
// The caller's own task (borrowed).
using ExecuteFn = int32_t(SL_STDCALL*)(ServiceObject* stack, ServiceObject* task);
using ExecuteAsyncFn = int32_t(SL_STDCALL*)(ServiceObject* stack, ServiceObject* task, ServiceObject** future);
using ExecuteAsyncExFn = int32_t(SL_STDCALL*)(ServiceObject* stack, ServiceObject* task, ServiceObject* handler,
    ServiceObject** future);
// The notification objects of the stack's executer, with a reference.
using GetNotificationFn = int32_t(SL_STDCALL*)(ServiceObject* stack, ServiceObject** notification);
using GetStackSizeFn = int32_t(SL_STDCALL*)(ServiceObject* stack, uint32_t* undoCount, uint32_t* redoCount);

template <class Impl>
using Interface = SOImpl::Interface<"CommandsStack",
    SOImpl::Method<"Do", &Impl::Do>,
    SOImpl::Method<"DoAsync", &Impl::DoAsync>,
    SOImpl::Method<"DoAsyncEx", &Impl::DoAsyncEx>,
    SOImpl::Method<"BeginCommandTransaction", &Impl::BeginCommandTransaction>,
    SOImpl::Method<"EndCommandTransaction", &Impl::EndCommandTransaction>,
    SOImpl::Method<"Undo", &Impl::Undo>,
    SOImpl::Method<"Redo", &Impl::Redo>,
    SOImpl::Method<"ExecuteTask", &Impl::ExecuteTask>,
    SOImpl::Method<"ExecuteTaskAsync", &Impl::ExecuteTaskAsync>,
    SOImpl::Method<"ExecuteTaskAsyncWithCompletionHandler", &Impl::ExecuteTaskAsyncWithCompletionHandler>,
    SOImpl::Method<"Execute", &Impl::Execute>,
    SOImpl::Method<"ExecuteAsync", &Impl::ExecuteAsync>,
    SOImpl::Method<"ExecuteAsyncEx", &Impl::ExecuteAsyncEx>,
    SOImpl::Method<"Clear", &Impl::Clear>,
    SOImpl::Method<"GetExecuteNotification", &Impl::GetExecuteNotification>,
    SOImpl::Method<"GetProgressNotification", &Impl::GetProgressNotification>,
    SOImpl::Event<"OnBeforeCommand", &Impl::onBeforeCommand>,
    SOImpl::Event<"OnAfterCommand", &Impl::onAfterCommand>,
    SOImpl::Event<"OnSizeChanged", &Impl::onSizeChanged>,
    SOImpl::Method<"GetStackSize", &Impl::GetStackSize>>;

inline int32_t Do(ServiceObject* stack, int32_t commandName, void* userData, ServiceObject** holder)
{
    return SODetails::CallEntry<DoFn>(stack, kDo, commandName, userData, holder);
}
inline int32_t DoAsync(ServiceObject* stack, int32_t commandName, void* userData, ServiceObject** future)
{
    return SODetails::CallEntry<DoAsyncFn>(stack, kDoAsync, commandName, userData, future);
}
inline int32_t DoAsyncEx(ServiceObject* stack, int32_t commandName, void* userData, ServiceObject* handler,
    ServiceObject** future)
{
    return SODetails::CallEntry<DoAsyncExFn>(stack, kDoAsyncEx, commandName, userData, handler, future);
}
inline int32_t BeginCommandTransaction(ServiceObject* stack)
{
    return SODetails::CallEntry<NoArgumentFn>(stack, kBeginCommandTransaction);
}
inline int32_t EndCommandTransaction(ServiceObject* stack)
{
    return SODetails::CallEntry<NoArgumentFn>(stack, kEndCommandTransaction);
}
inline int32_t Undo(ServiceObject* stack)
{
    return SODetails::CallEntry<NoArgumentFn>(stack, kUndo);
}
inline int32_t Redo(ServiceObject* stack)
{
    return SODetails::CallEntry<NoArgumentFn>(stack, kRedo);
}
inline int32_t ExecuteTask(ServiceObject* stack, int32_t taskName, void* userData, ServiceObject** holder)
{
    return SODetails::CallEntry<ExecuteTaskFn>(stack, kExecuteTask, taskName, userData, holder);
}
inline int32_t ExecuteTaskAsync(ServiceObject* stack, int32_t taskName, void* userData, ServiceObject** future)
{
    return SODetails::CallEntry<ExecuteTaskAsyncFn>(stack, kExecuteTaskAsync, taskName, userData, future);
}
inline int32_t ExecuteTaskAsyncWithCompletionHandler(ServiceObject* stack, int32_t taskName, void* userData,
    ServiceObject* handler, ServiceObject** future)
{
    return SODetails::CallEntry<ExecuteTaskAsyncWithCompletionHandlerFn>(stack,
        kExecuteTaskAsyncWithCompletionHandler, taskName, userData, handler, future);
}
inline int32_t Execute(ServiceObject* stack, ServiceObject* task)
{
    return SODetails::CallEntry<ExecuteFn>(stack, kExecute, task);
}
inline int32_t ExecuteAsync(ServiceObject* stack, ServiceObject* task, ServiceObject** future)
{
    return SODetails::CallEntry<ExecuteAsyncFn>(stack, kExecuteAsync, task, future);
}
inline int32_t ExecuteAsyncEx(ServiceObject* stack, ServiceObject* task, ServiceObject* handler,
    ServiceObject** future)
{
    return SODetails::CallEntry<ExecuteAsyncExFn>(stack, kExecuteAsyncEx, task, handler, future);
}
inline int32_t Clear(ServiceObject* stack)
{
    return SODetails::CallEntry<NoArgumentFn>(stack, kClear);
}
inline int32_t GetExecuteNotification(ServiceObject* stack, ServiceObject** notification)
{
    return SODetails::CallEntry<GetNotificationFn>(stack, kGetExecuteNotification, notification);
}
inline int32_t GetProgressNotification(ServiceObject* stack, ServiceObject** notification)
{
    return SODetails::CallEntry<GetNotificationFn>(stack, kGetProgressNotification, notification);
}
inline int32_t GetStackSize(ServiceObject* stack, uint32_t* undoCount, uint32_t* redoCount)
{
    return SODetails::CallEntry<GetStackSizeFn>(stack, kGetStackSize, undoCount, redoCount);
}

} // namespace CommandsStackApi

// The "CommandsStack" interface: a document's edits run as named commands
// with an undo and redo history, transactions that record several commands
// as one entry, and plain tasks that run on the stack's own executer without
// entering the history. One operation runs at a time; a concurrent one is
// refused with 7 "Command stack is busy".
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/EventSubscription.h>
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

inline constexpr auto& Do = SODetails::EntryProxy<DoFn, kDo>::Call;
inline constexpr auto& DoAsync = SODetails::EntryProxy<DoAsyncFn, kDoAsync>::Call;
inline constexpr auto& DoAsyncEx = SODetails::EntryProxy<DoAsyncExFn, kDoAsyncEx>::Call;
inline constexpr auto& BeginCommandTransaction = SODetails::EntryProxy<NoArgumentFn, kBeginCommandTransaction>::Call;
inline constexpr auto& EndCommandTransaction = SODetails::EntryProxy<NoArgumentFn, kEndCommandTransaction>::Call;
inline constexpr auto& Undo = SODetails::EntryProxy<NoArgumentFn, kUndo>::Call;
inline constexpr auto& Redo = SODetails::EntryProxy<NoArgumentFn, kRedo>::Call;
inline constexpr auto& ExecuteTask = SODetails::EntryProxy<ExecuteTaskFn, kExecuteTask>::Call;
inline constexpr auto& ExecuteTaskAsync = SODetails::EntryProxy<ExecuteTaskAsyncFn, kExecuteTaskAsync>::Call;
inline constexpr auto& ExecuteTaskAsyncWithCompletionHandler =
    SODetails::EntryProxy<ExecuteTaskAsyncWithCompletionHandlerFn, kExecuteTaskAsyncWithCompletionHandler>::Call;
inline constexpr auto& Execute = SODetails::EntryProxy<ExecuteFn, kExecute>::Call;
inline constexpr auto& ExecuteAsync = SODetails::EntryProxy<ExecuteAsyncFn, kExecuteAsync>::Call;
inline constexpr auto& ExecuteAsyncEx = SODetails::EntryProxy<ExecuteAsyncExFn, kExecuteAsyncEx>::Call;
inline constexpr auto& Clear = SODetails::EntryProxy<NoArgumentFn, kClear>::Call;
inline constexpr auto& GetExecuteNotification = SODetails::EntryProxy<GetNotificationFn, kGetExecuteNotification>::Call;
inline constexpr auto& GetProgressNotification =
    SODetails::EntryProxy<GetNotificationFn, kGetProgressNotification>::Call;
inline constexpr auto& GetStackSize = SODetails::EntryProxy<GetStackSizeFn, kGetStackSize>::Call;

} // namespace CommandsStackApi

// Typed subscriptions to the stack's events.
namespace CommandsStack {
using EventSubscription_OnBeforeCommand =
    SOEvent::EventSubscription<CommandsStackApi::kOnBeforeCommand, int32_t, ServiceObject*, ServiceObject*>;
using EventSubscription_OnAfterCommand =
    SOEvent::EventSubscription<CommandsStackApi::kOnAfterCommand, int32_t, ServiceObject*, ServiceObject*>;
using EventSubscription_OnSizeChanged =
    SOEvent::EventSubscription<CommandsStackApi::kOnSizeChanged, uint32_t, uint32_t>;
} // namespace CommandsStack

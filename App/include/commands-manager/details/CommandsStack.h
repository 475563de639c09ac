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
#include <service-common/SlotLists.h>

#include <cstdint>
#include <type_traits>

// Commands by name atom: the user data must not be null, the out holder and
// futures may be. Plain tasks by name atom from "TasksRepository"; the
// caller's own task is borrowed. GetExecuteNotification and
// GetProgressNotification hand out the notification objects of the stack's
// executer, with a reference. The events' payloads come before the
// subscribers' user data; the command and the task (the one that runs or
// ran) are lent for the call.
#define COMMANDS_STACK_SLOTS(X)                                                                                        \
    X(0, Do, ENTRY, (int32_t commandName, void* userData, ServiceObject** holder))                                     \
    X(1, DoAsync, ENTRY, (int32_t commandName, void* userData, ServiceObject** future))                                \
    X(2, DoAsyncEx, ENTRY, (int32_t commandName, void* userData, ServiceObject* handler, ServiceObject** future))      \
    X(3, BeginCommandTransaction, ENTRY, ())                                                                           \
    X(4, EndCommandTransaction, ENTRY, ())                                                                             \
    X(5, Undo, ENTRY, ())                                                                                              \
    X(6, Redo, ENTRY, ())                                                                                              \
    X(7, ExecuteTask, ENTRY, (int32_t taskName, void* userData, ServiceObject** holder))                               \
    X(8, ExecuteTaskAsync, ENTRY, (int32_t taskName, void* userData, ServiceObject** future))                          \
    X(9, ExecuteTaskAsyncWithCompletionHandler, ENTRY,                                                                 \
        (int32_t taskName, void* userData, ServiceObject* handler, ServiceObject** future))                            \
    X(10, Execute, ENTRY, (ServiceObject * task))                                                                      \
    X(11, ExecuteAsync, ENTRY, (ServiceObject * task, ServiceObject * *future))                                        \
    X(12, ExecuteAsyncEx, ENTRY, (ServiceObject * task, ServiceObject * handler, ServiceObject * *future))             \
    X(13, Clear, ENTRY, ())                                                                                            \
    X(14, GetExecuteNotification, ENTRY, (ServiceObject * *notification))                                              \
    X(15, GetProgressNotification, ENTRY, (ServiceObject * *notification))                                             \
    X(16, OnBeforeCommand, EVENT, (int32_t action, ServiceObject * command, ServiceObject * task))                     \
    X(19, OnAfterCommand, EVENT, (int32_t action, ServiceObject * command, ServiceObject * task))                      \
    X(22, OnSizeChanged, EVENT, (uint32_t undoCount, uint32_t redoCount))                                              \
    X(25, GetStackSize, ENTRY, (uint32_t * undoCount, uint32_t * redoCount))

namespace CommandsStackApi {

constexpr const char* kInterfaceName = "CommandsStack";

// The action an event reports.
enum Action : int32_t {
    kActionDo = 0,
    kActionUndo = 1,
    kActionRedo = 2,
};

SO_DECLARE_SLOTS("CommandsStack", COMMANDS_STACK_SLOTS)
using Entry = Slot;
// The types several entries share.
using NoArgumentFn = ClearFn;
using GetNotificationFn = GetExecuteNotificationFn;

// The payloads of the command events, before the subscribers' user data.
using CommandEventList = OnBeforeCommandList;
static_assert(std::is_same_v<OnAfterCommandList, CommandEventList>);
using SizeEventList = OnSizeChangedList;

} // namespace CommandsStackApi

// Typed subscriptions to the stack's events.
namespace CommandsStack {
using EventSubscription_OnBeforeCommand =
    SOEvent::EventSubscriptionTo<CommandsStackApi::kOnBeforeCommand, CommandsStackApi::OnBeforeCommandList>;
using EventSubscription_OnAfterCommand =
    SOEvent::EventSubscriptionTo<CommandsStackApi::kOnAfterCommand, CommandsStackApi::OnAfterCommandList>;
using EventSubscription_OnSizeChanged =
    SOEvent::EventSubscriptionTo<CommandsStackApi::kOnSizeChanged, CommandsStackApi::OnSizeChangedList>;
} // namespace CommandsStack

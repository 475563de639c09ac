// The "ExecuteNotification" events (a task began, ended or failed) and the
// "ExecuteNotificationController" that the executer calls around one run and
// that raises those events with what subscribers need to know of the run.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/EventSubscription.h>
#include <service-common/SOEvent.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>

// Payloads as subscribers receive them, before their user data. The task and
// the future (null for a synchronous run) are lent for the call; the text is
// valid during the call only. isAsync is 1 for runs started by an
// asynchronous entry.
#define EXECUTE_NOTIFICATION_SLOTS(X)                                                                                  \
    X(0, OnTaskBegin, EVENT, (ServiceObject * task, ServiceObject * future, int32_t isAsync))                          \
    X(3, OnTaskEnd, EVENT, (ServiceObject * task, int32_t isAsync))                                                    \
    X(6, OnTaskFail, EVENT, (ServiceObject * task, int32_t isAsync, int32_t code, const char16_t* text))

#define EXECUTE_NOTIFICATION_CONTROLLER_SLOTS(X)                                                                       \
    X(0, TaskBegin, ENTRY, ())                                                                                         \
    X(1, TaskEnd, ENTRY, ())                                                                                           \
    X(2, TaskFail, ENTRY, (uint32_t code, const char16_t* text))

namespace ExecuteNotificationApi {

constexpr const char* kInterfaceName = "ExecuteNotification";

SO_DECLARE_SLOTS("ExecuteNotification", EXECUTE_NOTIFICATION_SLOTS)
using Event = Slot;

} // namespace ExecuteNotificationApi

namespace ExecuteNotificationControllerApi {

constexpr const char* kInterfaceName = "ExecuteNotificationController";

SO_DECLARE_SLOTS("ExecuteNotificationController", EXECUTE_NOTIFICATION_CONTROLLER_SLOTS)
using Entry = Slot;

} // namespace ExecuteNotificationControllerApi

// Typed subscriptions to the three events.
namespace ExecuteNotification {
using EventSubscription_OnTaskBegin =
    SOEvent::EventSubscriptionTo<ExecuteNotificationApi::kOnTaskBegin, ExecuteNotificationApi::OnTaskBeginList>;
using EventSubscription_OnTaskEnd =
    SOEvent::EventSubscriptionTo<ExecuteNotificationApi::kOnTaskEnd, ExecuteNotificationApi::OnTaskEndList>;
using EventSubscription_OnTaskFail =
    SOEvent::EventSubscriptionTo<ExecuteNotificationApi::kOnTaskFail, ExecuteNotificationApi::OnTaskFailList>;
} // namespace ExecuteNotification

// The "ProgressNotification" events (a running task changed its progress
// value, text, action text or a UI state) and the
// "ProgressNotificationController" through which a task reports them.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/EventSubscription.h>
#include <service-common/SOEvent.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>

// Payloads before the subscriber's user data; values and texts pass through
// unchanged (a null text stays null).
#define PROGRESS_NOTIFICATION_SLOTS(X)                                                                                 \
    X(0, OnProgressChanged, EVENT, (ServiceObject * task, float value))                                                \
    X(3, OnProgressTextChanged, EVENT, (ServiceObject * task, const char16_t* text))                                   \
    X(6, OnProgressActionChanged, EVENT, (ServiceObject * task, const char16_t* text))                                 \
    X(9, OnProgressStateChanged, EVENT, (ServiceObject * task, uint32_t mask, int32_t on))

#define PROGRESS_NOTIFICATION_CONTROLLER_SLOTS(X)                                                                      \
    X(0, SetProgressText, ENTRY, (const char16_t* text))                                                               \
    X(1, SetProgressAction, ENTRY, (const char16_t* text))                                                             \
    X(2, SetProgress, ENTRY, (float value))                                                                            \
    X(3, SetProgressState, ENTRY, (uint32_t mask, int32_t on))

namespace ProgressNotificationApi {

constexpr const char* kInterfaceName = "ProgressNotification";

SO_DECLARE_SLOTS("ProgressNotification", PROGRESS_NOTIFICATION_SLOTS)
using Event = Slot;

} // namespace ProgressNotificationApi

// Typed subscriptions to the four events.
namespace ProgressNotification {
using EventSubscription_OnProgressChanged = SOEvent::EventSubscriptionTo<ProgressNotificationApi::kOnProgressChanged,
    ProgressNotificationApi::OnProgressChangedList>;
using EventSubscription_OnProgressTextChanged =
    SOEvent::EventSubscriptionTo<ProgressNotificationApi::kOnProgressTextChanged,
        ProgressNotificationApi::OnProgressTextChangedList>;
using EventSubscription_OnProgressActionChanged =
    SOEvent::EventSubscriptionTo<ProgressNotificationApi::kOnProgressActionChanged,
        ProgressNotificationApi::OnProgressActionChangedList>;
using EventSubscription_OnProgressStateChanged =
    SOEvent::EventSubscriptionTo<ProgressNotificationApi::kOnProgressStateChanged,
        ProgressNotificationApi::OnProgressStateChangedList>;
} // namespace ProgressNotification

namespace ProgressNotificationControllerApi {

constexpr const char* kInterfaceName = "ProgressNotificationController";

SO_DECLARE_SLOTS("ProgressNotificationController", PROGRESS_NOTIFICATION_CONTROLLER_SLOTS)
using Entry = Slot;

} // namespace ProgressNotificationControllerApi

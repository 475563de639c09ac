// The "ProgressNotification" events (a running task changed its progress
// value, text, action text or a UI state) and the
// "ProgressNotificationController" through which a task reports them.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/EventSubscription.h>
#include <service-common/SOEvent.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdint>

namespace ProgressNotificationApi {

constexpr const char* kInterfaceName = "ProgressNotification";

// Payloads before the subscriber's user data; values and texts pass through
// unchanged (a null text stays null).
using OnProgressChangedList = SOEvent::SubscriberList<ServiceObject* /*task*/, float /*value*/>;
using OnProgressTextChangedList = SOEvent::SubscriberList<ServiceObject* /*task*/, const char16_t* /*text*/>;
using OnProgressActionChangedList = SOEvent::SubscriberList<ServiceObject* /*task*/, const char16_t* /*text*/>;
using OnProgressStateChangedList = SOEvent::SubscriberList<ServiceObject* /*task*/, uint32_t /*mask*/,
    int32_t /*on*/>;

enum Event : uint32_t {
    kOnProgressChanged = 0,
    kOnProgressTextChanged = 3,
    kOnProgressActionChanged = 6,
    kOnProgressStateChanged = 9,
};

template <class Impl>
using Interface = SOImpl::Interface<"ProgressNotification",
    SOImpl::Event<"OnProgressChanged", &Impl::onProgressChanged>,
    SOImpl::Event<"OnProgressTextChanged", &Impl::onProgressTextChanged>,
    SOImpl::Event<"OnProgressActionChanged", &Impl::onProgressActionChanged>,
    SOImpl::Event<"OnProgressStateChanged", &Impl::onProgressStateChanged>>;

} // namespace ProgressNotificationApi

// Typed subscriptions to the four events.
namespace ProgressNotification {
using EventSubscription_OnProgressChanged =
    SOEvent::EventSubscription<ProgressNotificationApi::kOnProgressChanged, ServiceObject*, float>;
using EventSubscription_OnProgressTextChanged =
    SOEvent::EventSubscription<ProgressNotificationApi::kOnProgressTextChanged, ServiceObject*, const char16_t*>;
using EventSubscription_OnProgressActionChanged =
    SOEvent::EventSubscription<ProgressNotificationApi::kOnProgressActionChanged, ServiceObject*, const char16_t*>;
using EventSubscription_OnProgressStateChanged =
    SOEvent::EventSubscription<ProgressNotificationApi::kOnProgressStateChanged, ServiceObject*, uint32_t, int32_t>;
} // namespace ProgressNotification

namespace ProgressNotificationControllerApi {

constexpr const char* kInterfaceName = "ProgressNotificationController";

enum Entry : uint32_t {
    kSetProgressText = 0,
    kSetProgressAction,
    kSetProgress,
    kSetProgressState,
};

using SetProgressTextFn = int32_t(SL_STDCALL*)(ServiceObject* controller, const char16_t* text);
using SetProgressActionFn = int32_t(SL_STDCALL*)(ServiceObject* controller, const char16_t* text);
using SetProgressFn = int32_t(SL_STDCALL*)(ServiceObject* controller, float value);
using SetProgressStateFn = int32_t(SL_STDCALL*)(ServiceObject* controller, uint32_t mask, int32_t on);

template <class Impl>
using Interface = SOImpl::Interface<"ProgressNotificationController",
    SOImpl::Method<"SetProgressText", &Impl::SetProgressText>,
    SOImpl::Method<"SetProgressAction", &Impl::SetProgressAction>,
    SOImpl::Method<"SetProgress", &Impl::SetProgress>,
    SOImpl::Method<"SetProgressState", &Impl::SetProgressState>>;

inline constexpr auto& SetProgressText = SODetails::EntryProxy<SetProgressTextFn, kSetProgressText>::Call;
inline constexpr auto& SetProgressAction = SODetails::EntryProxy<SetProgressActionFn, kSetProgressAction>::Call;
inline constexpr auto& SetProgress = SODetails::EntryProxy<SetProgressFn, kSetProgress>::Call;
inline constexpr auto& SetProgressState = SODetails::EntryProxy<SetProgressStateFn, kSetProgressState>::Call;

} // namespace ProgressNotificationControllerApi

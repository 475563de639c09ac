// The "ExecuteNotification" events (a task began, ended or failed) and the
// "ExecuteNotificationController" that the executer calls around one run and
// that raises those events with what subscribers need to know of the run.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/EventSubscription.h>
#include <service-common/SOEvent.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdint>

namespace ExecuteNotificationApi {

constexpr const char* kInterfaceName = "ExecuteNotification";

// Payloads as subscribers receive them, before their user data. The task and
// the future are lent for the call; the text is valid during the call only.
// The is-asynchronous flag is 1 for runs started by an asynchronous entry.
using OnTaskBeginList = SOEvent::SubscriberList<ServiceObject* /*task*/, ServiceObject* /*future or null*/,
    int32_t /*isAsync*/>;
using OnTaskEndList = SOEvent::SubscriberList<ServiceObject* /*task*/, int32_t /*isAsync*/>;
using OnTaskFailList = SOEvent::SubscriberList<ServiceObject* /*task*/, int32_t /*isAsync*/, int32_t /*code*/,
    const char16_t* /*text*/>;

// First entry of each event's three slots.
enum Event : uint32_t {
    kOnTaskBegin = 0,
    kOnTaskEnd = 3,
    kOnTaskFail = 6,
};

template <class Impl>
using Interface = SOImpl::Interface<"ExecuteNotification",
    SOImpl::Event<"OnTaskBegin", &Impl::onTaskBegin>,
    SOImpl::Event<"OnTaskEnd", &Impl::onTaskEnd>,
    SOImpl::Event<"OnTaskFail", &Impl::onTaskFail>>;

} // namespace ExecuteNotificationApi

namespace ExecuteNotificationControllerApi {

constexpr const char* kInterfaceName = "ExecuteNotificationController";

enum Entry : uint32_t {
    kTaskBegin = 0,
    kTaskEnd,
    kTaskFail,
};

using TaskBeginFn = int32_t(SL_STDCALL*)(ServiceObject* controller);
using TaskEndFn = int32_t(SL_STDCALL*)(ServiceObject* controller);
using TaskFailFn = int32_t(SL_STDCALL*)(ServiceObject* controller, uint32_t code, const char16_t* text);

template <class Impl>
using Interface = SOImpl::Interface<"ExecuteNotificationController",
    SOImpl::Method<"TaskBegin", &Impl::TaskBegin>,
    SOImpl::Method<"TaskEnd", &Impl::TaskEnd>,
    SOImpl::Method<"TaskFail", &Impl::TaskFail>>;

inline constexpr auto& TaskBegin = SODetails::EntryProxy<TaskBeginFn, kTaskBegin>::Call;
inline constexpr auto& TaskEnd = SODetails::EntryProxy<TaskEndFn, kTaskEnd>::Call;
inline constexpr auto& TaskFail = SODetails::EntryProxy<TaskFailFn, kTaskFail>::Call;

} // namespace ExecuteNotificationControllerApi

// Typed subscriptions to the three events.
namespace ExecuteNotification {
using EventSubscription_OnTaskBegin =
    SOEvent::EventSubscription<ExecuteNotificationApi::kOnTaskBegin, ServiceObject*, ServiceObject*, int32_t>;
using EventSubscription_OnTaskEnd =
    SOEvent::EventSubscription<ExecuteNotificationApi::kOnTaskEnd, ServiceObject*, int32_t>;
using EventSubscription_OnTaskFail =
    SOEvent::EventSubscription<ExecuteNotificationApi::kOnTaskFail, ServiceObject*, int32_t, int32_t, const char16_t*>;
} // namespace ExecuteNotification

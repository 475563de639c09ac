/*
 * Turns calls from the per-run controllers into events for subscribers. Each event method first
 * takes references through Hold, then passes its own list and arguments to Raise, which calls the
 * list and deals with a reported error. The references live in a temporary that lasts until Raise
 * returns, so a subscriber that drops the last outside reference cannot destroy the objects in the
 * middle of a raise.
 */
#include "Notifications.h"

#include <platform/IgnoreError.h>
#include <service-common/BasicServiceObjectPtr.h>
#include <support-proxy/LoggerClient.h>

namespace jobrunner {
namespace {

constexpr const char* kNotificationSource = "App\\src\\jobrunner\\TaskExecuterServiceObject";

// The objects an event lends to its subscribers, held for the whole raise.
struct Lent {
    SODetails::BasicServiceObjectPtr notification;
    SODetails::BasicServiceObjectPtr task;
    SODetails::BasicServiceObjectPtr future;
};

// The future defaults to null because only OnTaskBegin passes one to its subscribers.
Lent Hold(ServiceObject* notification, ServiceObject* task, ServiceObject* future = nullptr)
{
    using SODetails::BasicServiceObjectPtr;
    return Lent{BasicServiceObjectPtr::Share(notification), BasicServiceObjectPtr::Share(task),
        BasicServiceObjectPtr::Share(future)};
}

// The first parameter is unnamed because it serves only to keep the lent objects alive. Operation
// and line come from the calling event method, so a log entry points there and not at this shared
// helper.
template <class List, class... Args>
void Raise(const Lent&, const char* operation, int32_t line, List& list, Args... args)
{
    // Only ServiceObjectException stops here; an exception of another type passes through to
    // whoever raised the event.
    try {
        list.Raise(args...);
    } catch (const ServiceObjectException& error) {
        // The inner try keeps an error of the logger from escaping out of the handler.
        try {
            LoggerClient::Instance().Log(error.Message().c_str(), LoggerClient::kFailure, kNotificationSource, line,
                operation);
        } catch (...) {
            platform::IgnoreError("logging never changes how a failure is handled");
        }
    }
}

} // namespace

// Flags travel to subscribers as int32_t: true arrives as 1, false as 0.
void ExecuteNotificationImpl::TaskBegin(ServiceObject* task, ServiceObject* future, bool async)
{
    Raise(Hold(self_, task, future), "ExecuteNotificationImpl::TaskBegin", __LINE__, OnTaskBegin, task, future,
        int32_t{async});
}

void ExecuteNotificationImpl::TaskEnd(ServiceObject* task, bool async)
{
    Raise(Hold(self_, task), "ExecuteNotificationImpl::TaskEnd", __LINE__, OnTaskEnd, task, int32_t{async});
}

void ExecuteNotificationImpl::TaskFail(ServiceObject* task, bool async, int32_t code, const char16_t* text)
{
    Raise(Hold(self_, task), "ExecuteNotificationImpl::TaskFail", __LINE__, OnTaskFail, task, int32_t{async}, code,
        text);
}

void ProgressNotificationImpl::SetProgressText(ServiceObject* task, const char16_t* text)
{
    Raise(Hold(self_, task), "ProgressNotificationImpl::SetProgressText", __LINE__, OnProgressTextChanged, task, text);
}

void ProgressNotificationImpl::SetProgressAction(ServiceObject* task, const char16_t* text)
{
    Raise(Hold(self_, task), "ProgressNotificationImpl::SetProgressAction", __LINE__, OnProgressActionChanged, task,
        text);
}

void ProgressNotificationImpl::SetProgress(ServiceObject* task, float value)
{
    Raise(Hold(self_, task), "ProgressNotificationImpl::SetProgress", __LINE__, OnProgressChanged, task, value);
}

void ProgressNotificationImpl::SetProgressUiState(ServiceObject* task, uint32_t mask, bool on)
{
    Raise(Hold(self_, task), "ProgressNotificationImpl::SetProgressUiState", __LINE__, OnProgressStateChanged, task,
        mask, int32_t{on});
}

} // namespace jobrunner

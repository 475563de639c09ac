// The controllers bound to one task run: the executer calls the
// "ExecuteNotificationController" before and after the run, the task calls
// the "ProgressNotificationController" while it works. Each adds what
// subscribers need to know of the run and raises the event on its
// notification object.
#pragma once
#include "Notifications.h"

#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>

namespace jobrunner {

class ExecuteNotificationControllerImpl {
public:
    // A synchronous run: no future, no completion handler.
    ExecuteNotificationControllerImpl(SODetails::BasicServiceObjectPtr task,
        SODetails::BasicServiceObjectPtr notification);
    // An asynchronous run; the completion handler may be null.
    ExecuteNotificationControllerImpl(SODetails::BasicServiceObjectPtr task, SODetails::BasicServiceObjectPtr future,
        SODetails::BasicServiceObjectPtr completionHandler, SODetails::BasicServiceObjectPtr notification);

    int32_t TaskBegin();
    // Tells the completion handler, then raises OnTaskEnd; a handler that
    // fails with a reported error turns the end into OnTaskFail.
    int32_t TaskEnd();
    // Tells the completion handler, then raises OnTaskFail; 3 for a null text.
    int32_t TaskFail(uint32_t code, const char16_t* text);

private:
    ExecuteNotificationImpl& Events() const;
    void TellCompletionHandler();

    const bool async_;
    const SODetails::BasicServiceObjectPtr future_;
    const SODetails::BasicServiceObjectPtr task_;
    const SODetails::BasicServiceObjectPtr completionHandler_;
    const SODetails::BasicServiceObjectPtr notification_; // an ExecuteNotificationObject
};

class ProgressNotificationControllerImpl {
public:
    ProgressNotificationControllerImpl(SODetails::BasicServiceObjectPtr task,
        SODetails::BasicServiceObjectPtr notification);

    int32_t SetProgressText(const char16_t* text);
    int32_t SetProgressAction(const char16_t* text);
    int32_t SetProgress(float value);
    int32_t SetProgressState(uint32_t mask, int32_t on);

private:
    ProgressNotificationImpl& Events() const;

    const SODetails::BasicServiceObjectPtr task_;
    const SODetails::BasicServiceObjectPtr notification_; // a ProgressNotificationObject
};

using ExecuteNotificationControllerObject = SODetails::ServiceObjectCppTheConcrete<
    ExecuteNotificationControllerApi::Interface<ExecuteNotificationControllerImpl>, ExecuteNotificationControllerImpl>;
using ProgressNotificationControllerObject = SODetails::ServiceObjectCppTheConcrete<
    ProgressNotificationControllerApi::Interface<ProgressNotificationControllerImpl>,
    ProgressNotificationControllerImpl>;

} // namespace jobrunner

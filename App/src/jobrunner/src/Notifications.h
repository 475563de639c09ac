// The event-only objects through which an executer object reports its runs:
// "ExecuteNotification" (a task began, ended or failed) and
// "ProgressNotification" (a running task's progress). Each "TaskExecuter"
// object owns one of each; the per-run controllers raise their events.
#pragma once
#include <task/details/ExecuteNotificationController.h>
#include <task/details/ProgressNotificationController.h>

#include <cstdint>

namespace jobrunner {

// Raising: every subscriber in subscription order, on the raising thread,
// under the event's own lock; the task, future and notification object are
// held for the whole raise. A ServiceObjectException raised meanwhile is
// logged and dropped.
class ExecuteNotificationImpl {
public:
    void AttachServiceObject(ServiceObject* self) noexcept { self_ = self; }

    void TaskBegin(ServiceObject* task, ServiceObject* future, bool async);
    void TaskEnd(ServiceObject* task, bool async);
    void TaskFail(ServiceObject* task, bool async, int32_t code, const char16_t* text);

    ExecuteNotificationApi::OnTaskBeginList OnTaskBegin;
    ExecuteNotificationApi::OnTaskEndList OnTaskEnd;
    ExecuteNotificationApi::OnTaskFailList OnTaskFail;

private:
    ServiceObject* self_ = nullptr; // the record, without a reference
};

class ProgressNotificationImpl {
public:
    void AttachServiceObject(ServiceObject* self) noexcept { self_ = self; }

    void SetProgressText(ServiceObject* task, const char16_t* text);
    void SetProgressAction(ServiceObject* task, const char16_t* text);
    void SetProgress(ServiceObject* task, float value);
    void SetProgressUiState(ServiceObject* task, uint32_t mask, bool on);

    ProgressNotificationApi::OnProgressChangedList OnProgressChanged;
    ProgressNotificationApi::OnProgressTextChangedList OnProgressTextChanged;
    ProgressNotificationApi::OnProgressActionChangedList OnProgressActionChanged;
    ProgressNotificationApi::OnProgressStateChangedList OnProgressStateChanged;

private:
    ServiceObject* self_ = nullptr;
};

using ExecuteNotificationObject =
    SODetails::ServiceObjectCppTheConcrete<ExecuteNotificationApi::Interface<ExecuteNotificationImpl>,
        ExecuteNotificationImpl>;
using ProgressNotificationObject =
    SODetails::ServiceObjectCppTheConcrete<ProgressNotificationApi::Interface<ProgressNotificationImpl>,
        ProgressNotificationImpl>;

} // namespace jobrunner

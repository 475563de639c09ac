/*
 * Binds a task to its notification, so that whoever runs the task reports begin, end, failure and
 * progress without naming either. The calls become events on the notification's implementation
 * object. When a task finishes, a completion handler, if there is one, is told before the event is
 * raised, and its failure can change which event that is.
 */
#include "NotificationControllers.h"

#include <platform/IgnoreError.h>
#include <support-proxy/LoggerClient.h>
#include <task/details/CompletionHandler.h>

#include <utility>

namespace jobrunner {

// The synchronous form: future and completion handler stay empty, so TaskBegin passes a null
// future and no handler is told.
ExecuteNotificationControllerImpl::ExecuteNotificationControllerImpl(SODetails::BasicServiceObjectPtr task,
    SODetails::BasicServiceObjectPtr notification)
    : async_(false), task_(std::move(task)), notification_(std::move(notification))
{
}

ExecuteNotificationControllerImpl::ExecuteNotificationControllerImpl(SODetails::BasicServiceObjectPtr task,
    SODetails::BasicServiceObjectPtr future, SODetails::BasicServiceObjectPtr completionHandler,
    SODetails::BasicServiceObjectPtr notification)
    : async_(true),
      future_(std::move(future)),
      task_(std::move(task)),
      completionHandler_(std::move(completionHandler)),
      notification_(std::move(notification))
{
}

ExecuteNotificationImpl& ExecuteNotificationControllerImpl::Events() const
{
    // Reaches behind the service object to its C++ implementation, so the notification must be an
    // ExecuteNotificationObject.
    return ExecuteNotificationObject::ImplOf(notification_.get());
}

void ExecuteNotificationControllerImpl::TellCompletionHandler()
{
    if (completionHandler_) {
        CompletionHandlerApi::Completed(completionHandler_.get(), task_.get());
    }
}

int32_t ExecuteNotificationControllerImpl::TaskBegin()
{
    Events().TaskBegin(task_.get(), future_.get(), async_);
    return SO_OK;
}

int32_t ExecuteNotificationControllerImpl::TaskEnd()
{
    try {
        // Comes first because its outcome picks the event: a handler that throws a
        // ServiceObjectException turns a task that ended well into TaskFail with the handler's
        // code and text, and TaskEnd is not raised.
        TellCompletionHandler();
    } catch (const ServiceObjectException& error) {
        // Kept as a copy: logging may overwrite the stored error it refers to.
        const ServiceObjectException failure = SODetails::OwnedCopy(error);
        try {
            LoggerClient::Instance().LogServiceObjectException(failure, LoggerClient::kFailure);
        } catch (...) {
            platform::IgnoreError("logging never changes how a failure is handled");
        }
        Events().TaskFail(task_.get(), async_, failure.Code(), failure.Message().c_str());
        // The failure has been delivered as an event, so the reporting call itself succeeds.
        return SO_OK;
    }
    Events().TaskEnd(task_.get(), async_);
    return SO_OK;
}

int32_t ExecuteNotificationControllerImpl::TaskFail(uint32_t code, const char16_t* text)
{
    try {
        TellCompletionHandler();
    } catch (const ServiceObjectException& error) {
        // The handler's failure is only logged here; the event below still carries the task's own
        // code and text.
        try {
            LoggerClient::Instance().LogServiceObjectException(SODetails::OwnedCopy(error), LoggerClient::kFailure);
        } catch (...) {
            platform::IgnoreError("logging never changes how a failure is handled");
        }
    }
    // Checked after the handler was told: a null text yields no event, but the handler has already
    // heard of the completion.
    if (text == nullptr) {
        return SO_BAD_PARAMETER;
    }
    Events().TaskFail(task_.get(), async_, static_cast<int32_t>(code), text);
    return SO_OK;
}

ProgressNotificationControllerImpl::ProgressNotificationControllerImpl(SODetails::BasicServiceObjectPtr task,
    SODetails::BasicServiceObjectPtr notification)
    : task_(std::move(task)), notification_(std::move(notification))
{
}

ProgressNotificationImpl& ProgressNotificationControllerImpl::Events() const
{
    return ProgressNotificationObject::ImplOf(notification_.get());
}

int32_t ProgressNotificationControllerImpl::SetProgressText(const char16_t* text)
{
    Events().SetProgressText(task_.get(), text);
    return SO_OK;
}

int32_t ProgressNotificationControllerImpl::SetProgressAction(const char16_t* text)
{
    Events().SetProgressAction(task_.get(), text);
    return SO_OK;
}

int32_t ProgressNotificationControllerImpl::SetProgress(float value)
{
    Events().SetProgress(task_.get(), value);
    return SO_OK;
}

int32_t ProgressNotificationControllerImpl::SetProgressState(uint32_t mask, int32_t on)
{
    // Any nonzero value switches the masked states on.
    Events().SetProgressUiState(task_.get(), mask, on != 0);
    return SO_OK;
}

} // namespace jobrunner

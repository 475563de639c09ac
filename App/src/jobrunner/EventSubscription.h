// A subscription to a process-wide event of the notification service.
#pragma once
#include <notification-service/NSEvent.h>
#include <service-common/BasicServiceObjectPtr.h>

namespace jobrunner {

// Asks the process signaler ("NotificationService") for a new responder and
// subscribes the callback to the event's atom; the callback runs on the thread
// that sends the event, with the context in its arguments. Releasing the
// returned responder ends the subscription. Empty when the process has no
// signaler; a failing signaler or responder is raised.
SODetails::BasicServiceObjectPtr SubscribeToProcessEvent(const char* eventName, NSCallback callback, void* context);

} // namespace jobrunner

/*
 * Turns an event name into a live subscription: name to atom, signaler to a new responder,
 * responder to callback. An unknown name, a missing signaler or a missing responder ends the chain
 * with an empty result.
 */
#include "EventSubscription.h"

#include <task/details/EntryCall.h>

#include <notification-service/Signaler.h>

#include <atom/atom.h>

namespace jobrunner {
namespace {

constexpr uint32_t kCreateResponderEntry = 1; // "NSSignaler"
constexpr uint32_t kSubscribeEntry = 0;       // "NSResponder"

} // namespace

SODetails::BasicServiceObjectPtr SubscribeToProcessEvent(const char* eventName, NSCallback callback, void* context)
{
    int32_t atom = -1;
    if (SLGetAtomFromString(eventName, &atom) != 0) {
        return {};
    }
    ns::GlobalNSSignalerHolder& holder = ns::GlobalSignaler();
    if (!holder.EnsureSignaler()) {
        return {};
    }
    SODetails::BasicServiceObjectPtr signaler = holder.GetSignaler();
    SODetails::BasicServiceObjectPtr responder;
    TaskDetails::CallEntry<NSSignalerCreateResponderFn>(signaler.get(), kCreateResponderEntry, responder.Receive());
    if (!responder) {
        return {};
    }
    // The entry takes the context before the callback, the reverse of this function's own
    // parameters.
    TaskDetails::CallEntry<NSResponderSubscribeFn>(responder.get(), kSubscribeEntry, atom, context, callback);
    // The caller must keep this for as long as it wants the callback.
    return responder;
}

} // namespace jobrunner

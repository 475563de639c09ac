/*
 * Subscribes a handler to one atom through a responder made by the global signaler, and runs it
 * from a static callback that finds the object through the context pointer. The subscription lasts
 * as long as the responder is held, and failures inside the handler go back to the caller as
 * status codes.
 */
#include <notification-service/DirectResponder.h>
#include <notification-service/Signaler.h>
#include <service-common/ServiceObjectException.h>

#include <exception>
#include <utility>

namespace ns {

// The handler is stored before subscribing, so a delivery that arrives during construction already
// finds it. The address of this object is registered as the context, so it must stay put while
// subscribed.
DirectResponder::DirectResponder(int32_t atom, Handler handler) : handler_(std::move(handler))
{
    SODetails::BasicServiceObjectPtr signaler = GlobalSignaler().GetSignaler();
    SODetails::BasicServiceObjectPtr responder;
    auto createResponder =
        SODetails::EntryAt<NSSignalerCreateResponderFn>(signaler.get(), ns_slots::signaler::kCreateResponder);
    // Without this entry the object is still constructed, but its handler is not subscribed.
    if (createResponder == nullptr) {
        return;
    }
    SODetails::CheckCallResult(signaler.get(), createResponder(signaler.get(), responder.Receive()));
    auto subscribe = SODetails::EntryAt<NSResponderSubscribeFn>(responder.get(), ns_slots::responder::kSubscribe);
    if (subscribe == nullptr) {
        return;
    }
    const int32_t status = subscribe(responder.get(), atom, this, &DirectResponder::Deliver);
    SODetails::CheckCallResult(responder.get(), status);
    if (SODetails::IsSuccessStatus(status)) {
        responder_ = std::move(responder);
    }
}

DirectResponder::~DirectResponder()
{
    // The responder's last release waits for deliveries on other threads, so
    // the handler outlives every run of it.
    responder_.Reset();
}

// No exception may leave this noexcept callback: a ServiceObjectException returns its own code,
// anything else SO_STD_EXCEPTION, and each is saved first.
int32_t SL_STDCALL DirectResponder::Deliver(const NSCallbackArgs* args) noexcept
{
    const auto* self = static_cast<const DirectResponder*>(args->context);
    try {
        self->handler_(SODetails::BasicServiceObjectPtr::Share(args->object), args->data, args->handled);
        return SO_OK;
    } catch (const ServiceObjectException& error) {
        SODetails::SaveCaughtNoThrow(error);
        return error.Code();
    } catch (const std::exception& error) {
        SODetails::SaveCaughtNoThrow(error, "ns::DirectResponder::Deliver", __FILE__, __LINE__);
    } catch (...) {
        SODetails::SaveCaughtNoThrow(std::exception(), "ns::DirectResponder::Deliver", __FILE__, __LINE__);
    }
    return SO_STD_EXCEPTION;
}

} // namespace ns

// A subscription of one handler to a process-wide event: through the
// module's holder of the process signaler it asks for a responder and
// subscribes the handler to the event's atom. The subscription ends when the
// DirectResponder is destroyed.
//
//   ns::DirectResponder cleanUp(atomOfAppIsCleaningUp,
//       [this](SODetails::BasicServiceObjectPtr object, void* data, uint8_t* handled) { OnCleaningUp(); });
#pragma once
#include <notification-service/NSEvent.h>
#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>
#include <functional>

namespace ns {

class DirectResponder {
public:
    // Called on the thread that sends the event, with the event's object
    // (a reference of the handler's own, may be empty), its data word and
    // the sender's handled flag. What the handler throws is stored as that
    // thread's last error; it does not reach the sender.
    using Handler = std::function<void(SODetails::BasicServiceObjectPtr object, void* data, uint8_t* handled)>;

    // Raises the holder's ServiceObjectException when there is no process
    // signaler (code 2), and the signaler's or responder's stored error when
    // they refuse. A signaler or responder whose table lacks the entry gives
    // a responder that is not subscribed.
    DirectResponder(int32_t atom, Handler handler);
    // Ends the subscription: after it returns the handler does not run again,
    // and a run on another thread has finished. A handler must therefore not
    // destroy its own DirectResponder.
    ~DirectResponder();
    DirectResponder(const DirectResponder&) = delete;
    DirectResponder& operator=(const DirectResponder&) = delete;

    bool IsSubscribed() const { return static_cast<bool>(responder_); }

private:
    static int32_t SL_STDCALL Deliver(const NSCallbackArgs* args) noexcept;

    const Handler handler_;
    SODetails::BasicServiceObjectPtr responder_;
};

} // namespace ns

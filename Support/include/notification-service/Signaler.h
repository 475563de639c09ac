// The client holder of a notification signaler: obtains it once through a
// strategy, keeps it when it has the "NSSignaler" interface, and sends events.
#pragma once
#include <notification-service/NSEvent.h>
#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObjectException.h>

#include <mutex>

namespace ns {
namespace detail {

// The process's one signaler, "NotificationService".
struct GetGlobalNSSignalerServiceStrategy {
    static SODetails::BasicServiceObjectPtr QueryService();
};

uint32_t NSSignalerInterfaceId();

} // namespace detail

template <class Strategy>
class NSSignalerHolder {
public:
    enum State { kNotTried = 0, kReady = 1, kFailed = 2 };

    // True when a signaler with the right interface is held. The first call
    // asks the strategy; an exception from it passes to the caller and leaves
    // the holder untried. Once ready or failed, never asked again.
    bool EnsureSignaler()
    {
        std::call_once(once_, [this] {
            SODetails::BasicServiceObjectPtr object = Strategy::QueryService();
            const bool usable = object && object->interfaceId == detail::NSSignalerInterfaceId();
            std::lock_guard<std::mutex> lock(mutex_);
            signaler_ = std::move(object);
            state_ = usable ? kReady : kFailed;
        });
        std::lock_guard<std::mutex> lock(mutex_);
        return state_ == kReady && signaler_;
    }

    // The signaler with one more reference; code 2 when there is none.
    SODetails::BasicServiceObjectPtr GetSignaler()
    {
        if (EnsureSignaler()) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (signaler_) {
                return signaler_;
            }
        }
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"Init NSSignaler service object failed",
            "ns::NSSignalerHolder<struct ns::detail::GetGlobalNSSignalerServiceStrategy>::GetSignaler", __FILE__,
            __LINE__);
    }

    // Sends the event; false without a signaler. A failing call raises the
    // signaler's stored error, or "Call NSSignaler.Notify is failed.".
    bool Notify(const NSEvent* event)
    {
        if (!EnsureSignaler()) {
            return false;
        }
        int32_t status = SO_SUCCESS_1;
        uint8_t handled = 0;
        {
            SODetails::BasicServiceObjectPtr signaler = GetSignaler();
            if (auto notify = SODetails::EntryAt<NSSignalerNotifyFn>(signaler.get(), ns_slots::signaler::kNotify)) {
                status = notify(signaler.get(), event, &handled);
                SODetails::CheckCallResult(signaler.get(), status);
            }
        }
        if (status != SO_OK) {
            throw ServiceObjectException(status, u"Call NSSignaler.Notify is failed.",
                "ns::NSSignalerHolder<struct ns::detail::GetGlobalNSSignalerServiceStrategy>::Notify", __FILE__,
                __LINE__);
        }
        return handled != 0;
    }

    // Gives the signaler back, for good: the holder is failed from now on
    // (Notify sends nothing, GetSignaler raises code 2). The program calls it
    // at its clean-up, before the notification module is unloaded.
    void Release()
    {
        std::call_once(once_, [] {}); // a holder never used is not asked later either
        SODetails::BasicServiceObjectPtr released;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released = std::move(signaler_);
            state_ = kFailed;
        }
    }

    State GetState() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return state_;
    }

private:
    std::once_flag once_;
    // Guards the two fields below; held only to read or swap them.
    mutable std::mutex mutex_;
    State state_ = kNotTried;
    SODetails::BasicServiceObjectPtr signaler_;
};

using GlobalNSSignalerHolder = NSSignalerHolder<detail::GetGlobalNSSignalerServiceStrategy>;

// This module's holder of the process signaler.
GlobalNSSignalerHolder& GlobalSignaler();

} // namespace ns

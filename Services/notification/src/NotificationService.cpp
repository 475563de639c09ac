// The notification service: signalers deliver events synchronously to the
// subscriptions made through their own responders.
#include "SignalerCore.h"

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

#include <memory>

namespace notification {
namespace {

class NSResponderImpl {
public:
    explicit NSResponderImpl(std::shared_ptr<SignalerCore> core)
        : core_(std::move(core)), gate_(std::make_shared<ResponderGate>())
    {
    }
    // The last Release: no callback of this responder starts after it, and
    // those running on other threads have finished when it returns.
    ~NSResponderImpl()
    {
        gate_->Close();
        core_->RemoveAll(gate_.get());
    }
    NSResponderImpl(const NSResponderImpl&) = delete;
    NSResponderImpl& operator=(const NSResponderImpl&) = delete;

    int32_t Subscribe(int32_t atom, void* context, NSCallback callback)
    {
        if (callback == nullptr) {
            return SO_BAD_PARAMETER;
        }
        core_->Add(Subscription{atom, context, callback, gate_});
        return SO_OK;
    }

private:
    std::shared_ptr<SignalerCore> core_;
    std::shared_ptr<ResponderGate> gate_;
};

using NSResponderObject =
    SODetails::ServiceObjectCppTheConcrete<ns_slots::responder::Interface<NSResponderImpl>, NSResponderImpl>;
static_assert(NSResponderObject::Interface::tableSize == ns_slots::responder::kTableSize);

class NSSignalerImpl {
public:
    int32_t Notify(const NSEvent* event, uint8_t* handled)
    {
        if (event == nullptr) {
            return SO_BAD_PARAMETER;
        }
        uint8_t ignored = 0;
        core_->Deliver(*event, handled != nullptr ? handled : &ignored);
        return SO_OK;
    }

    int32_t CreateResponder(ServiceObject** responder)
    {
        if (responder == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *responder = NSResponderObject::Create(core_).Detach();
        return SO_OK;
    }

private:
    std::shared_ptr<SignalerCore> core_ = std::make_shared<SignalerCore>();
};

using NSSignalerObject =
    SODetails::ServiceObjectCppTheConcrete<ns_slots::signaler::Interface<NSSignalerImpl>, NSSignalerImpl>;
static_assert(NSSignalerObject::Interface::tableSize == ns_slots::signaler::kTableSize);

// The one signaler of the process, made on the first request; each request
// gets one more reference to it.
SODetails::BasicServiceObjectPtr ProcessSignaler()
{
    static const SODetails::BasicServiceObjectPtr signaler = NSSignalerObject::Create();
    return signaler;
}

} // namespace
} // namespace notification

SO_REGISTER_FACTORY("NotificationService", &notification::ProcessSignaler);
SO_REGISTER_SERVICE("NSSignaler", notification::NSSignalerObject);

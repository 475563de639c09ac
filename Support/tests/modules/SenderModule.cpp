// A module that sends an event from its factory through the module's own
// holder of the process signaler, which then keeps its reference until the
// module unloads, and keeps a responder to "ShutdownTest_Ping" (it marks the
// event handled) for as long. Built twice under names that sort before and after
// "notification", so that one of them unloads after the notification module
// would if the provider unloaded strictly newest first.
#include <notification-service/DirectResponder.h>
#include <notification-service/Signaler.h>
#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

#include <atom/atom.h>

namespace {

class SenderImpl {
public:
    int32_t Send(int32_t atom)
    {
        NSEvent event{atom, nullptr, nullptr};
        ns::GlobalSignaler().Notify(&event);
        return SO_OK;
    }
};

using SenderObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"ShutdownSender", SOImpl::Method<"Send", &SenderImpl::Send>>, SenderImpl>;

int32_t AtomOf(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

SODetails::BasicServiceObjectPtr MakeSender()
{
    static ns::DirectResponder pingResponder(AtomOf("ShutdownTest_Ping"),
        [](SODetails::BasicServiceObjectPtr, void*, uint8_t* handled) { *handled = 1; });
    NSEvent event{AtomOf("ShutdownTest_Made"), nullptr, nullptr};
    ns::GlobalSignaler().Notify(&event);
    return SenderObject::Create();
}

} // namespace

SO_REGISTER_FACTORY(SENDER_SERVICE, &MakeSender);

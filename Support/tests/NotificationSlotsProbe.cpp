// Compiled as it is with the tests, and once per planted fault by the
// typed_slots_notification_reject_* tests, which expect the compiler to
// refuse it: a call of "NSSignaler" with an argument of another type or a
// missing argument, and a responder whose member does not take the
// parameters its slot declares.
#include <notification-service/NSEvent.h>

namespace notification_slots_probe {

#ifdef PLANT_WRONG_SERVER_MEMBER
using Atom = int64_t;
#else
using Atom = int32_t;
#endif

struct ResponderImpl {
    int32_t Subscribe(Atom, void*, NSCallback) { return 0; }
};
using ResponderObject =
    SODetails::ServiceObjectCppTheConcrete<ns_slots::responder::Interface<ResponderImpl>, ResponderImpl>;
static_assert(ResponderObject::Interface::tableSize == ns_slots::responder::kTableSize);

int32_t Send(ServiceObject* signaler, const NSEvent* event)
{
    uint8_t handled = 0;
#if defined(PLANT_WRONG_ARGUMENT)
    return ns_slots::signaler::Notify(signaler, event, &event);
#elif defined(PLANT_MISSING_ARGUMENT)
    return ns_slots::signaler::Notify(signaler, event);
#else
    return ns_slots::signaler::Notify(signaler, event, &handled);
#endif
}

ServiceObject* MakeResponder()
{
    return ResponderObject::Create().Detach();
}

} // namespace notification_slots_probe

// Compiled as it is with the tests, and once per planted fault by the
// typed_slots_locale_manager_reject_* tests, which expect the compiler to
// refuse it: a call of "LocaleManager" with an argument of another type or
// a missing argument, and a service whose member does not take the
// parameters its slot declares.
#include <support-proxy/LocaleManagerSlots.h>

namespace locale_manager_slots_probe {

#ifdef PLANT_WRONG_SERVER_MEMBER
using Length = int32_t;
#else
using Length = uint32_t;
#endif

struct ManagerImpl {
    int32_t IsLocaleAvailable(const char*, const void**) { return 0; }
    int32_t SetLocale(const char*, int32_t) { return 0; }
    int32_t Translate(const char16_t**, const char16_t*) { return 0; }
    int32_t GetDefaultLocaleName(char16_t*, Length*) { return 0; }
    int32_t Reserved() { return 1; }
};
using ManagerObject = SODetails::ServiceObjectCppTheConcrete<locale_manager::Interface<ManagerImpl>, ManagerImpl>;
static_assert(ManagerObject::Interface::tableSize == locale_manager::kTableSize);

int32_t Choose(ServiceObject* manager)
{
    char16_t name[8] = {};
    uint32_t length = 8;
#if defined(PLANT_WRONG_ARGUMENT)
    locale_manager::GetDefaultLocaleName(manager, "en", &length);
#elif defined(PLANT_MISSING_ARGUMENT)
    locale_manager::SetLocale(manager, "en");
#else
    locale_manager::GetDefaultLocaleName(manager, name, &length);
#endif
    return locale_manager::SetLocale(manager, "en", 0);
}

ServiceObject* MakeManager()
{
    return ManagerObject::Create().Detach();
}

} // namespace locale_manager_slots_probe

// Compiled as it is with the tests, and once per planted fault and interface
// by the typed_slots_service_modules_*_reject_* tests, which expect the
// compiler to refuse it: a call with an argument of another type or a
// missing argument, and a service whose member does not take the parameters
// its slot declares, for the interfaces of the service modules: "Logger".
#include <support-proxy/LoggerSlots.h>

namespace service_module_slots_probe {

#if defined(PLANT_IN_LOGGER) && defined(PLANT_WRONG_SERVER_MEMBER)
using Level = uint32_t;
#else
using Level = int32_t;
#endif

struct LoggerImpl {
    int32_t LogNarrow(const char*, Level, const LogPlace*) { return 0; }
    int32_t LogWide(const char16_t*, int32_t, const LogPlace*) { return 0; }
    int32_t LogSystemError(uint32_t, const LogPlace*) { return 0; }
    int32_t LogHResult(int32_t, const LogPlace*) { return 0; }
    int32_t GetLevel(int32_t*) { return 0; }
    int32_t SetLevel(int32_t) { return 0; }
    int32_t SetFile(const char16_t*) { return 0; }
};

using LoggerObject = SODetails::ServiceObjectCppTheConcrete<logger_abi::Interface<LoggerImpl>, LoggerImpl>;
static_assert(LoggerObject::Interface::tableSize == logger_abi::kTableSize);

void Calls(ServiceObject* object)
{
    const LogPlace place{"probe.cpp", 1, "Calls"};
    const char16_t* wide = u"";
#if defined(PLANT_IN_LOGGER) && defined(PLANT_WRONG_ARGUMENT)
    logger_abi::LogWide(object, "narrow", 2, &place);
#elif defined(PLANT_IN_LOGGER) && defined(PLANT_MISSING_ARGUMENT)
    logger_abi::LogWide(object, wide, &place);
#else
    logger_abi::LogWide(object, wide, 2, &place);
#endif
}

ServiceObject* MakeAll()
{
    return LoggerObject::Create().Detach();
}

} // namespace service_module_slots_probe

// Compiled as it is with the tests, and once per planted fault and interface
// by the typed_slots_ui_engine_service_*_reject_* tests, which expect the
// compiler to refuse it: a call with an argument of another type or a
// missing argument, and a service whose member does not take the parameters
// its slot declares, for the headless engine's "UIEngine" (with its State
// entry) and its "UIResourceArchive".
#include <uiengine-service/EngineService.h>

namespace engine_slots_probe {

#if defined(PLANT_IN_HEADLESS_ENGINE) && defined(PLANT_WRONG_SERVER_MEMBER)
using StateOut = const uiengine::EngineState**;
#else
using StateOut = uiengine::EngineState**;
#endif
#if defined(PLANT_IN_RESOURCE_ARCHIVE) && defined(PLANT_WRONG_SERVER_MEMBER)
using Count = uint32_t*;
#else
using Count = int32_t*;
#endif

struct EngineImpl {
    int32_t CreateWindow(ServiceObject**) { return 0; }
    int32_t LoadArchive(const void*, const char16_t*, const char16_t*, ServiceObject**) { return 0; }
    int32_t RegisterArchive(ServiceObject*) { return 0; }
    int32_t DefaultStrategy(ServiceObject**) { return 0; }
    int32_t WindowEngine(ServiceObject**) { return 0; }
    int32_t TranslateAccelerator(uint32_t, int32_t*) { return 0; }
    int32_t State(StateOut) { return 0; }
    int32_t Reserved() { return 1; }
};
struct ArchiveImpl {
    int32_t EntryCount(Count) { return 0; }
};

using EngineObject = SODetails::ServiceObjectCppTheConcrete<uiengine::engine::Interface<EngineImpl>, EngineImpl>;
using ArchiveObject = SODetails::ServiceObjectCppTheConcrete<uiengine::archive::Interface<ArchiveImpl>, ArchiveImpl>;
static_assert(EngineObject::Interface::tableSize == uiengine::engine::kTableSize);
static_assert(ArchiveObject::Interface::tableSize == uiengine::archive::kTableSize);

void Calls(ServiceObject* object)
{
    uiengine::EngineState* state = nullptr;
    int32_t count = 0;
#if defined(PLANT_IN_HEADLESS_ENGINE) && defined(PLANT_WRONG_ARGUMENT)
    uiengine::engine::State(object, &count);
#elif defined(PLANT_IN_HEADLESS_ENGINE) && defined(PLANT_MISSING_ARGUMENT)
    uiengine::engine::State(object);
#else
    uiengine::engine::State(object, &state);
#endif
#if defined(PLANT_IN_RESOURCE_ARCHIVE) && defined(PLANT_WRONG_ARGUMENT)
    uiengine::archive::EntryCount(object, &state);
#elif defined(PLANT_IN_RESOURCE_ARCHIVE) && defined(PLANT_MISSING_ARGUMENT)
    uiengine::archive::EntryCount(object);
#else
    uiengine::archive::EntryCount(object, &count);
#endif
}

ServiceObject* MakeAll()
{
    EngineObject::Create().Detach();
    return ArchiveObject::Create().Detach();
}

} // namespace engine_slots_probe

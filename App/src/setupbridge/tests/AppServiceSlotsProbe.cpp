// Compiled as it is with the tests, and once per planted fault and interface
// by the typed_slots_app_services_*_reject_* tests, which expect the compiler
// to refuse it: a call with an argument of another type or a missing
// argument, and a service whose member does not take the parameters its
// slot declares, for "Installer" and "PreviewerSwitch".
#include <hostwatch/PreviewerSwitchSlots.h>
#include <setupbridge/InstallerSlots.h>

namespace app_service_slots_probe {

#if defined(PLANT_IN_INSTALLER) && defined(PLANT_WRONG_SERVER_MEMBER)
using Count = int32_t;
#else
using Count = uint32_t;
#endif
#if defined(PLANT_IN_PREVIEWER_SWITCH) && defined(PLANT_WRONG_SERVER_MEMBER)
using Enable = int32_t;
#else
using Enable = bool;
#endif

struct InstallerImpl {
    int32_t GetInstallationStatus(int32_t, int32_t*) { return 0; }
    int32_t InstallModule(int32_t) { return 0; }
    int32_t InstallModules(const int32_t*, Count) { return 0; }
    int32_t Update() { return 0; }
};
struct PreviewerSwitchImpl {
    int32_t SwitchPreviewers(Enable) { return 0; }
};

using InstallerObject = SODetails::ServiceObjectCppTheConcrete<InstallerApi::Interface<InstallerImpl>, InstallerImpl>;
using PreviewerSwitchObject =
    SODetails::ServiceObjectCppTheConcrete<PreviewerSwitchApi::Interface<PreviewerSwitchImpl>, PreviewerSwitchImpl>;
static_assert(InstallerObject::Interface::tableSize == InstallerApi::kTableSize);
static_assert(PreviewerSwitchObject::Interface::tableSize == PreviewerSwitchApi::kTableSize);

void Calls(ServiceObject* object)
{
    const int32_t modules[2] = {1, 2};
    int32_t status = 0;
#if defined(PLANT_IN_INSTALLER) && defined(PLANT_WRONG_ARGUMENT)
    InstallerApi::GetInstallationStatus(object, 1, modules);
#elif defined(PLANT_IN_INSTALLER) && defined(PLANT_MISSING_ARGUMENT)
    InstallerApi::GetInstallationStatus(object, 1);
#else
    InstallerApi::GetInstallationStatus(object, 1, &status);
#endif
    InstallerApi::InstallModules(object, modules, 2u);
#if defined(PLANT_IN_PREVIEWER_SWITCH) && defined(PLANT_WRONG_ARGUMENT)
    PreviewerSwitchApi::SwitchPreviewers(object, InstallerImpl{});
#elif defined(PLANT_IN_PREVIEWER_SWITCH) && defined(PLANT_MISSING_ARGUMENT)
    PreviewerSwitchApi::SwitchPreviewers(object);
#else
    PreviewerSwitchApi::SwitchPreviewers(object, true);
#endif
}

ServiceObject* MakeAll()
{
    InstallerObject::Create().Detach();
    return PreviewerSwitchObject::Create().Detach();
}

} // namespace app_service_slots_probe

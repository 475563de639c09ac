// lensgate: the "PreviewerSwitch" service object, one entry that switches
// the suite's PDF previewers on or off through the background service.
#include <hostwatch/KernelBridgeProxy.h>
#include <hostwatch/PreviewerSwitchSlots.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

namespace lensgate {

class PreviewerSwitchImpl {
public:
    int32_t SwitchPreviewers(bool enable)
    {
        KernelBridgeProxy().SwitchPreviewers(enable);
        return 0;
    }
};

using PreviewerSwitchObject =
    SODetails::ServiceObjectCppTheConcrete<PreviewerSwitchApi::Interface<PreviewerSwitchImpl>, PreviewerSwitchImpl>;
static_assert(PreviewerSwitchObject::Interface::tableSize == PreviewerSwitchApi::kTableSize);

} // namespace lensgate

SO_REGISTER_SERVICE("PreviewerSwitch", lensgate::PreviewerSwitchObject);

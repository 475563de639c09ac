// "PluginsManager": the desktop program asks it what to load (Pending),
// then loads, initialises, de-initialises and unloads. This system installs
// no plug-in modules, so the pending value is 0 and every step has nothing
// to do; a load asked for anyway is refused as a bad parameter.
#include <support-proxy/PluginsManagerSlots.h>
#include <services/ServiceSupport.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

namespace {

class PluginsManagerImpl {
public:
    int32_t Load(uintptr_t pending, void* reserved)
    {
        if (pending != 0) {
            throw ServiceObjectException(SO_BAD_PARAMETER, u"No plug-in modules are pending.", "PluginsManager::Load",
                __FILE__, __LINE__);
        }
        return SO_OK;
    }
    int32_t Unload() { return SO_OK; }
    int32_t Initialize() { return SO_OK; }
    int32_t Deinitialize() { return SO_OK; }
    int32_t Pending(uintptr_t* pending)
    {
        if (pending == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *pending = 0;
        return SO_OK;
    }
    int32_t Reserved() { platform_services::ThrowEntryNotSupported("PluginsManager"); }
};

using PluginsManagerObject =
    SODetails::ServiceObjectCppTheConcrete<plugins_abi::Interface<PluginsManagerImpl>, PluginsManagerImpl>;
static_assert(PluginsManagerObject::Interface::tableSize == plugins_abi::kTableSize);

} // namespace

SO_REGISTER_SERVICE("PluginsManager", PluginsManagerObject);

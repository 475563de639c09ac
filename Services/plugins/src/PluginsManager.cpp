// "PluginsManager": the desktop program asks it what to load (entry 10),
// then loads, initialises, de-initialises and unloads. This system installs
// no plug-in modules, so the pending value is 0 and every step has nothing
// to do; a load asked for anyway is refused as a bad parameter.
#include <plugins/PluginsManager.h>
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
    int32_t Unsupported() { platform_services::ThrowEntryNotSupported("PluginsManager"); }
};

using PluginsManagerObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"PluginsManager", SOImpl::Method<"Load", &PluginsManagerImpl::Load>,
        SOImpl::Method<"Unload", &PluginsManagerImpl::Unload>,
        SOImpl::Method<"Initialize", &PluginsManagerImpl::Initialize>,
        SOImpl::Method<"Deinitialize", &PluginsManagerImpl::Deinitialize>,
        SOImpl::Method<"Reserved4", &PluginsManagerImpl::Unsupported>,
        SOImpl::Method<"Reserved5", &PluginsManagerImpl::Unsupported>,
        SOImpl::Method<"Reserved6", &PluginsManagerImpl::Unsupported>,
        SOImpl::Method<"Reserved7", &PluginsManagerImpl::Unsupported>,
        SOImpl::Method<"Reserved8", &PluginsManagerImpl::Unsupported>,
        SOImpl::Method<"Reserved9", &PluginsManagerImpl::Unsupported>,
        SOImpl::Method<"Pending", &PluginsManagerImpl::Pending>>,
    PluginsManagerImpl>;

} // namespace

SO_REGISTER_SERVICE("PluginsManager", PluginsManagerObject);

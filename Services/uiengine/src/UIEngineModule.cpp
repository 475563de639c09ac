// The "UIEngine" service object over the headless engine. Every object the
// provider hands out works on the one engine of the process.
#include <uiengine-service/EngineObjects.h>

#include <service-common/Registration.h>

namespace {

SODetails::BasicServiceObjectPtr MakeEngine()
{
    return uiengine_service::NewEngineObject(uiengine_service::Engine());
}

} // namespace

SO_REGISTER_FACTORY("UIEngine", &MakeEngine);

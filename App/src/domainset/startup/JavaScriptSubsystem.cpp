#include "startup/JavaScriptSubsystem.h"

#include <bl/BLServiceSlots.h>
#include <support-proxy/JavaScriptServiceSlots.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/ServiceProvider.h>

#include <type_traits>

namespace domainset {
namespace {

// Both JavaScript services answer their version from the same slot, of the
// same type.
static_assert(uint32_t{jsapi::engine::kGetVersion} == uint32_t{jsapi::context_service::kGetVersion});
static_assert(std::is_same_v<jsapi::engine::GetVersionFn, jsapi::context_service::GetVersionFn>);

// The engine ("JSService") and the documents' contexts
// ("BLJavaScriptService") must both answer: a document that starts later
// makes its context through the second and runs its scripts on the first.
void RequireEngineService(const char* name)
{
    SODetails::BasicServiceObjectPtr service = SP::QueryServiceObject(name);
    int32_t version = 0;
    const auto status = service ? SODetails::CallEntryIfPresent<jsapi::engine::GetVersionFn>(service.get(),
                            jsapi::engine::kGetVersion, &version)
                                : std::nullopt;
    if (!status.has_value() || !SODetails::IsSuccessStatus(*status)) {
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "BLJavaScriptSubsystem::Start", __FILE__,
            __LINE__);
    }
}

class JavaScriptSubsystemImpl {
public:
    int32_t Start()
    {
        RequireEngineService(jsapi::kEngineServiceName);
        RequireEngineService(jsapi::kContextServiceName);
        return SO_OK;
    }
};

using JavaScriptSubsystemObject =
    SODetails::ServiceObjectCppTheConcrete<BLJavaScriptSubsystemApi::Interface<JavaScriptSubsystemImpl>,
        JavaScriptSubsystemImpl>;

} // namespace

int32_t GetJavaScriptSubsystem(ServiceObject** out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = JavaScriptSubsystemObject::Create().Detach();
    return SO_OK;
}

} // namespace domainset

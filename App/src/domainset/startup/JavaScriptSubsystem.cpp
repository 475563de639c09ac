#include "startup/JavaScriptSubsystem.h"

#include <bl/BLServiceSlots.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/ServiceProvider.h>

namespace domainset {
namespace {

// Entry 0 of both JavaScript services answers their version.
using GetVersionFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t* version);
constexpr uint32_t kGetVersion = 0;

// The engine ("JSService") and the documents' contexts
// ("BLJavaScriptService") must both answer: a document that starts later
// makes its context through the second and runs its scripts on the first.
void RequireEngineService(const char* name)
{
    SODetails::BasicServiceObjectPtr service = SP::QueryServiceObject(name);
    int32_t version = 0;
    const auto status =
        service ? SODetails::CallEntryIfPresent<GetVersionFn>(service.get(), kGetVersion, &version) : std::nullopt;
    if (!status.has_value() || !SODetails::IsSuccessStatus(*status)) {
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "BLJavaScriptSubsystem::Start", __FILE__,
            __LINE__);
    }
}

class JavaScriptSubsystemImpl {
public:
    int32_t Start()
    {
        RequireEngineService("JSService");
        RequireEngineService("BLJavaScriptService");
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

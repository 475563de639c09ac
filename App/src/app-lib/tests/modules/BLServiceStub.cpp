// A "BLService" for the desktop program's tests: entry 1 hands out the
// "DocManager" object, entry 19 the JavaScript subsystem object, whose start
// writes "call<TAB>StartJavaScript" to the file named by UISTUB_LOG.
#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/ServiceProvider.h>

#include <cstdio>
#include <cstdlib>

namespace {

class JavaScriptSubsystemImpl {
public:
    int32_t Start()
    {
        const char* path = std::getenv("UISTUB_LOG");
        if (path != nullptr && *path != '\0') {
            if (FILE* file = std::fopen(path, "a")) {
                std::fprintf(file, "call\tStartJavaScript\t\n");
                std::fclose(file);
            }
        }
        return 0;
    }
};
using JavaScriptSubsystemObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"BLJavaScriptSubsystem", SOImpl::Method<"Start", &JavaScriptSubsystemImpl::Start>>,
    JavaScriptSubsystemImpl>;

class BLServiceStubImpl {
public:
    int32_t Unused() { return static_cast<int32_t>(0x80004001u); }
    int32_t DocManager(ServiceObject** object)
    {
        *object = SP::QueryServiceObject("DocManager").Detach();
        return 0;
    }
    int32_t JavaScript(ServiceObject** object)
    {
        *object = JavaScriptSubsystemObject::Create().Detach();
        return 0;
    }
};

#define BL_UNUSED(N) SOImpl::Method<"Reserved" #N, &BLServiceStubImpl::Unused>
using BLServiceStubObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"BLService", BL_UNUSED(0), SOImpl::Method<"DocManager", &BLServiceStubImpl::DocManager>,
        BL_UNUSED(2), BL_UNUSED(3), BL_UNUSED(4), BL_UNUSED(5), BL_UNUSED(6), BL_UNUSED(7), BL_UNUSED(8), BL_UNUSED(9),
        BL_UNUSED(10), BL_UNUSED(11), BL_UNUSED(12), BL_UNUSED(13), BL_UNUSED(14), BL_UNUSED(15), BL_UNUSED(16),
        BL_UNUSED(17), BL_UNUSED(18), SOImpl::Method<"GetJavaScriptSubsystem", &BLServiceStubImpl::JavaScript>>,
    BLServiceStubImpl>;

} // namespace

SO_REGISTER_SERVICE("BLService", BLServiceStubObject);

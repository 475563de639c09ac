// "BLService": entry 1 hands out the document manager ("DocManager"),
// entry 2 the thumbnail maker, entry 7 the annotation service
// ("BLPDAnnotService"), entry 8 the application's cursor, entry 19 the
// JavaScript subsystem object. Every request makes a new service object;
// the cursor is one for the process.
#include "Cursor.h"
#include "Thumbnails.h"

#include "startup/JavaScriptSubsystem.h"

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/ServiceProvider.h>

namespace {

constexpr int32_t kNotImplemented = static_cast<int32_t>(0x80004001u);

class BLServiceImpl {
public:
    int32_t Unused() { return kNotImplemented; }

    int32_t DocManager(ServiceObject** object)
    {
        if (object == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *object = SP::QueryServiceObject("DocManager").Detach();
        return *object != nullptr ? SO_OK : SO_NOT_INITIALIZED;
    }

    int32_t ThumbnailMaker(ServiceObject** object)
    {
        if (object == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *object = blservice::CreateThumbnailMaker().Detach();
        return *object != nullptr ? SO_OK : SO_NOT_INITIALIZED;
    }

    int32_t JavaScript(ServiceObject** object) { return domainset::GetJavaScriptSubsystem(object); }

    int32_t AnnotService(ServiceObject** object)
    {
        if (object == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *object = SP::QueryServiceObject("BLPDAnnotService").Detach();
        return *object != nullptr ? SO_OK : SO_NOT_INITIALIZED;
    }

    int32_t Cursor(ServiceObject** object)
    {
        if (object == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *object = blservice::ApplicationCursor().Detach();
        return SO_OK;
    }
};

#define BL_UNUSED(N) SOImpl::Method<"Reserved" #N, &BLServiceImpl::Unused>
using BLServiceObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"BLService", BL_UNUSED(0), SOImpl::Method<"DocManager", &BLServiceImpl::DocManager>,
        SOImpl::Method<"GetThumbnailMaker", &BLServiceImpl::ThumbnailMaker>, BL_UNUSED(3), BL_UNUSED(4), BL_UNUSED(5),
        BL_UNUSED(6), SOImpl::Method<"GetPDAnnotService", &BLServiceImpl::AnnotService>,
        SOImpl::Method<"GetCursor", &BLServiceImpl::Cursor>, BL_UNUSED(9), BL_UNUSED(10), BL_UNUSED(11), BL_UNUSED(12),
        BL_UNUSED(13), BL_UNUSED(14), BL_UNUSED(15), BL_UNUSED(16), BL_UNUSED(17), BL_UNUSED(18),
        SOImpl::Method<"GetJavaScriptSubsystem", &BLServiceImpl::JavaScript>>,
    BLServiceImpl>;
#undef BL_UNUSED

} // namespace

SO_REGISTER_FACTORY("BLService", []() -> SODetails::BasicServiceObjectPtr { return BLServiceObject::Create(); });

// "BLService" (its entries in bl/BLServiceSlots.h).
#include "Cursor.h"
#include "Thumbnails.h"

#include "startup/JavaScriptSubsystem.h"

#include <bl/BLServiceSlots.h>
#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/ServiceProvider.h>

namespace {

constexpr int32_t kNotImplemented = static_cast<int32_t>(0x80004001u);

class BLServiceImpl {
public:
    int32_t Reserved() { return kNotImplemented; }

    int32_t DocManager(ServiceObject** object)
    {
        if (object == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *object = SP::QueryServiceObject("DocManager").Detach();
        return *object != nullptr ? SO_OK : SO_NOT_INITIALIZED;
    }

    int32_t GetThumbnailMaker(ServiceObject** object)
    {
        if (object == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *object = blservice::CreateThumbnailMaker().Detach();
        return *object != nullptr ? SO_OK : SO_NOT_INITIALIZED;
    }

    int32_t GetJavaScriptSubsystem(ServiceObject** object) { return domainset::GetJavaScriptSubsystem(object); }

    int32_t GetPDAnnotService(ServiceObject** object)
    {
        if (object == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *object = SP::QueryServiceObject("BLPDAnnotService").Detach();
        return *object != nullptr ? SO_OK : SO_NOT_INITIALIZED;
    }

    int32_t GetCursor(ServiceObject** object)
    {
        if (object == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *object = blservice::ApplicationCursor().Detach();
        return SO_OK;
    }
};

using BLServiceObject = SODetails::ServiceObjectCppTheConcrete<BLServiceApi::Interface<BLServiceImpl>, BLServiceImpl>;
static_assert(BLServiceObject::Interface::tableSize == BLServiceApi::kTableSize);

} // namespace

SO_REGISTER_FACTORY("BLService", []() -> SODetails::BasicServiceObjectPtr { return BLServiceObject::Create(); });

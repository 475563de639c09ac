// The "BitmapCache" service: one process-wide BitmapCache behind every
// object the provider hands out, so that an id made through one object is
// found through any other. Its entries are listed in graphics/GraphicsSlots.h.
#include <graphics/GraphicsSlots.h>
#include <services/BitmapCache.h>
#include <services/ServiceSupport.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

namespace platform_services {
namespace {

class BitmapCacheServiceImpl {
public:
    int32_t Add(ServiceObject* bitmap, int32_t* id) { return cache_.Add(bitmap, id); }
    int32_t Get(int32_t id, ServiceObject** bitmap) { return cache_.Get(id, bitmap); }
    int32_t Release(int32_t id) { return cache_.Release(id); }
    int32_t Remove(int32_t id) { return cache_.Remove(id); }
    int32_t Reserved() { ThrowEntryNotSupported("BitmapCache"); }

private:
    BitmapCache cache_;
};

template <class Impl>
using BitmapCacheInterface =
    typename SOImpl::SlotInterface<"BitmapCache", void GRAPHICS_BITMAP_CACHE_SLOTS(SO_SLOT_METHOD)>::type;
using BitmapCacheObject =
    SODetails::ServiceObjectCppTheConcrete<BitmapCacheInterface<BitmapCacheServiceImpl>, BitmapCacheServiceImpl>;

// The one cache of the process. It is never destroyed: at exit the bitmaps
// it holds may belong to modules already unloaded, so their references are
// left alone.
SODetails::BasicServiceObjectPtr SharedBitmapCache()
{
    static ServiceObject* const shared = BitmapCacheObject::Create().Detach();
    return SODetails::BasicServiceObjectPtr::Share(shared);
}

} // namespace
} // namespace platform_services

SO_REGISTER_FACTORY("BitmapCache", &platform_services::SharedBitmapCache);

// The "BitmapCache" service: one process-wide BitmapCache behind every
// object the provider hands out, so that an id made through one object is
// found through any other. Entries 3 to 6 are add, get, release and remove.
#include <services/BitmapCache.h>
#include <services/ServiceSupport.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

namespace platform_services {
namespace {

class BitmapCacheServiceImpl {
public:
    int32_t Add(ServiceObject* bitmap, int32_t* id) { return cache_.Add(bitmap, id); }
    int32_t Get(int32_t id, ServiceObject** bitmap) { return cache_.Get(id, bitmap); }
    int32_t Release(int32_t id) { return cache_.Release(id); }
    int32_t Remove(int32_t id) { return cache_.Remove(id); }
    int32_t Unsupported() { ThrowEntryNotSupported("BitmapCache"); }

private:
    BitmapCache cache_;
};

using BitmapCacheObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"BitmapCache", SOImpl::Method<"Reserved0", &BitmapCacheServiceImpl::Unsupported>,
        SOImpl::Method<"Reserved1", &BitmapCacheServiceImpl::Unsupported>,
        SOImpl::Method<"Reserved2", &BitmapCacheServiceImpl::Unsupported>,
        SOImpl::Method<"Add", &BitmapCacheServiceImpl::Add>, SOImpl::Method<"Get", &BitmapCacheServiceImpl::Get>,
        SOImpl::Method<"Release", &BitmapCacheServiceImpl::Release>,
        SOImpl::Method<"Remove", &BitmapCacheServiceImpl::Remove>>,
    BitmapCacheServiceImpl>;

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

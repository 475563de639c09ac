// The "StreamService" service: one process-wide StreamRegistry behind every
// object the provider hands out, so that a stream opened through one object
// is written through any other (its entries: support-proxy/StreamServiceSlots.h).
#include <services/StreamRegistry.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/StreamServiceSlots.h>

namespace platform_services {
namespace {

class StreamServiceImpl {
public:
    int32_t Write(const uint8_t* bytes, uint32_t count, uint32_t stream)
    {
        return registry_.Write(bytes, count, stream);
    }
    int32_t Open(uint32_t* stream) { return registry_.Open(stream); }
    int32_t Size(uint32_t stream, uint32_t* size) { return registry_.Size(stream, size); }
    int32_t Read(uint32_t stream, uint8_t* buffer, uint32_t capacity, uint32_t* copied)
    {
        return registry_.Read(stream, buffer, capacity, copied);
    }
    int32_t Close(uint32_t stream) { return registry_.Close(stream); }

private:
    StreamRegistry registry_;
};

using StreamServiceObject =
    SODetails::ServiceObjectCppTheConcrete<stream_service::Interface<StreamServiceImpl>, StreamServiceImpl>;
static_assert(StreamServiceObject::Interface::tableSize == stream_service::kTableSize);

// The one registry of the process, never destroyed: callers in modules
// unloaded later may still hold their stream values.
SODetails::BasicServiceObjectPtr SharedStreamService()
{
    static ServiceObject* const shared = StreamServiceObject::Create().Detach();
    return SODetails::BasicServiceObjectPtr::Share(shared);
}

} // namespace
} // namespace platform_services

SO_REGISTER_FACTORY("StreamService", &platform_services::SharedStreamService);

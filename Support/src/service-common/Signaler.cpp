/*
 * Connects the signaler to the "NotificationService" object, which it queries by name, and hands
 * out one shared holder, built on first use like the interface id hash.
 */
#include <notification-service/Signaler.h>
#include <service-common/ServiceProvider.h>

namespace ns {
namespace detail {

SODetails::BasicServiceObjectPtr GetGlobalNSSignalerServiceStrategy::QueryService()
{
    SP::ServiceProviderHolder::Instance();
    return SP::QueryServiceObject("NotificationService");
}

uint32_t NSSignalerInterfaceId()
{
    static const uint32_t id = SODetails::HashName(kNSSignalerInterface);
    return id;
}

} // namespace detail

GlobalNSSignalerHolder& GlobalSignaler()
{
    static GlobalNSSignalerHolder holder;
    return holder;
}

} // namespace ns

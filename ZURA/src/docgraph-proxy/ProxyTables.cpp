/*
 * Fetches the module's four tables from their services and publishes them through atomic pointers
 * that the ZP_ macros read. Bind runs the fetch once under call_once and then raises any stored
 * failure, while the accessors only load a pointer and never start a fetch. All state sits in one
 * function-local static.
 */
#include "ProxyTables.h"

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace ZURA {
namespace {

struct Bound {
    std::once_flag once;
    std::atomic<HFTTable> docgraph{nullptr};
    std::atomic<HFTTable> read{nullptr};
    std::atomic<HFTTable> write{nullptr};
    std::atomic<HFTTable> forms{nullptr};
    // Written once, inside the call_once, before any reader looks.
    std::optional<ServiceObjectException> failure;
    std::vector<SODetails::BasicServiceObjectPtr> services;
    // The body runs before the members are destroyed, so the pointers are already null when the
    // services that own the tables are released.
    ~Bound()
    {
        docgraph = nullptr;
        read = nullptr;
        write = nullptr;
        forms = nullptr;
    }
};

Bound& Tables()
{
    static Bound bound;
    return bound;
}

HFTTable Provide(const char* name, std::vector<SODetails::BasicServiceObjectPtr>& services)
{
    SP::ServiceProviderHolder::Instance();
    SODetails::BasicServiceObjectPtr service = SP::QueryServiceObject(name);
    HFTTable table = nullptr;
    // A missing service, an empty entry table and a null entry all leave table null and end in the
    // same throw below.
    if (service && service->tableSize != 0) {
        const auto provide = SODetails::EntryAt<ProvideHFTFn>(service.get(), kProvideHFTEntry);
        if (provide != nullptr) {
            SODetails::CheckCallResult(service.get(), provide(service.get(), &table));
        }
    }
    if (table == nullptr) {
        SO_THROW(SO_NOT_INITIALIZED,
            u"The document-model table cannot be had: " + std::u16string(name, name + std::strlen(name)));
    }
    // Kept only once its table is in hand; on a throw above, the local pointer lets the service
    // go.
    services.push_back(std::move(service));
    return table;
}

void BindOnce(Bound& bound)
{
    try {
        // All four go into locals first. If the third fetch fails, none of the pointers has been
        // set, so no reader sees a partly bound set.
        HFTTable docgraph = Provide(kDocgraphServiceName, bound.services);
        HFTTable read = Provide(kPDEReadServiceName, bound.services);
        HFTTable write = Provide(kPDEWriteServiceName, bound.services);
        HFTTable forms = Provide(kAcroFormServiceName, bound.services);
        bound.docgraph = docgraph;
        bound.read = read;
        bound.write = write;
        bound.forms = forms;
    } catch (const ServiceObjectException& error) {
        // Storing the error instead of letting it out lets call_once count as done, so later calls
        // do not fetch again.
        bound.failure = SODetails::OwnedCopy(error);
    } catch (const std::exception& error) {
        bound.failure = ServiceObjectException(error, "ZURA::ProxyTables::Bind", __FILE__, __LINE__);
    }
}

} // namespace

void ProxyTables::Bind()
{
    Bound& bound = Tables();
    std::call_once(bound.once, [&bound] { BindOnce(bound); });
    // Needs no lock: call_once holds concurrent callers until the first has finished writing.
    if (bound.failure) {
        throw *bound.failure;
    }
}

HFTTable ProxyTables::Docgraph() noexcept
{
    // The acquire load pairs with the store in BindOnce, so a thread that sees the pointer also
    // sees what was written before it.
    return Tables().docgraph.load(std::memory_order_acquire);
}

HFTTable ProxyTables::Read() noexcept
{
    return Tables().read.load(std::memory_order_acquire);
}

HFTTable ProxyTables::Write() noexcept
{
    return Tables().write.load(std::memory_order_acquire);
}

HFTTable ProxyTables::Forms() noexcept
{
    return Tables().forms.load(std::memory_order_acquire);
}

} // namespace ZURA

/*
 * Asks four provider services for their document-model tables once and keeps the tables, with the
 * services that own them, in one static record. Bind has to succeed before Docgraph or Read is
 * used, since both return null until then. The read table doubles as the sign that binding is
 * complete.
 */
#include "ModuleTables.h"

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace paintkit {

namespace {

struct Bound {
    std::mutex mutex;
    std::atomic<HFTTable> docgraph{nullptr};
    std::atomic<HFTTable> read{nullptr};
    HFTTable write = nullptr;
    HFTTable forms = nullptr;
    // A table lives as long as the service object that handed it out.
    std::vector<SODetails::BasicServiceObjectPtr> services;
    // The body runs before the members are destroyed, so the pointers are null by the time the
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
    SODetails::BasicServiceObjectPtr service = SP::QueryServiceObject(name);
    const auto provide = SODetails::EntryAt<ProvideHFTFn>(service.get(), ZURA::kProvideHFTEntry);
    HFTTable table = nullptr;
    // A provider without this entry counts as not initialised, and so does one that reports
    // success but gives no table.
    const int32_t status = provide != nullptr ? provide(service.get(), &table) : SO_NOT_INITIALIZED;
    if (status != SO_OK || table == nullptr) {
        SO_THROW(status != SO_OK ? status : SO_NOT_INITIALIZED,
            u"The document-model table cannot be had: " + std::u16string(name, name + std::strlen(name)));
    }
    services.push_back(std::move(service));
    return table;
}

} // namespace

void ModuleTables::Bind()
{
    Bound& bound = Tables();
    if (bound.read.load(std::memory_order_acquire) != nullptr) {
        return;
    }
    // Threads that arrive together wait here and test again, so that one of them binds for all. If
    // a request throws, read stays null and the next call starts over.
    std::lock_guard<std::mutex> lock(bound.mutex);
    if (bound.read.load() != nullptr) {
        return;
    }
    HFTTable docgraph = Provide(ZURA::kDocgraphServiceName, bound.services);
    HFTTable read = Provide(ZURA::kPDEReadServiceName, bound.services);
    // Requested as every client of the model does; the renderer only reads.
    bound.write = Provide(ZURA::kPDEWriteServiceName, bound.services);
    bound.forms = Provide(ZURA::kAcroFormServiceName, bound.services);
    // Read is stored last: a thread that sees it set skips the lock and must find docgraph set
    // too.
    bound.docgraph.store(docgraph, std::memory_order_release);
    bound.read.store(read, std::memory_order_release);
}

HFTTable ModuleTables::Docgraph()
{
    return Tables().docgraph.load(std::memory_order_acquire);
}

HFTTable ModuleTables::Read()
{
    return Tables().read.load(std::memory_order_acquire);
}

} // namespace paintkit

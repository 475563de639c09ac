// A module whose factories wait on other threads and request objects of
// other modules, the shapes a provider must not hang on. Built twice: module
// OWN ("A" or "B") offers "Waiting<OWN>Plain", "Waiting<OWN>WaitsOnThread"
// (its factory waits for another thread that requests "Waiting<OWN>Plain")
// and "Waiting<OWN>NeedsOther" (its factory meets the other module's
// "Waiting<OTHER>NeedsOther" factory, running on another thread, and then
// requests "Waiting<OTHER>Plain").
#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/ServiceProvider.h>

#include <atom/atom.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class PlainImpl {
public:
    int32_t Ping() { return SO_OK; }
};

using PlainObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"WaitingPlain", SOImpl::Method<"Ping", &PlainImpl::Ping>>, PlainImpl>;

SODetails::BasicServiceObjectPtr Request(const char* name)
{
    try {
        return SP::QueryServiceObject(name);
    } catch (const ServiceObjectException&) {
        return {};
    }
}

SODetails::BasicServiceObjectPtr WaitForAnotherThread()
{
    SODetails::BasicServiceObjectPtr fromThread;
    std::thread([&] { fromThread = Request("Waiting" OWN "Plain"); }).join();
    return fromThread ? PlainObject::Create() : SODetails::BasicServiceObjectPtr();
}

// Both modules count arrivals in one block of the process's singleton
// storage; each factory goes on once the other has arrived (or after a few
// seconds, so that a lone request does not wait for ever).
void MeetTheOtherFactory()
{
    constexpr int32_t kMeetingId = 0x57414954;
    void* data = nullptr;
    CreateSingletonStaticData(kMeetingId, sizeof(std::atomic<int32_t>), nullptr, nullptr);
    if (GetSingletonStaticData(kMeetingId, sizeof(std::atomic<int32_t>), &data) != 0) {
        return;
    }
    auto* arrived = static_cast<std::atomic<int32_t>*>(data);
    const int32_t mine = arrived->fetch_add(1) + 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (arrived->load() < ((mine + 1) / 2) * 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

SODetails::BasicServiceObjectPtr NeedOther()
{
    MeetTheOtherFactory();
    return Request("Waiting" OTHER "Plain") ? PlainObject::Create() : SODetails::BasicServiceObjectPtr();
}

} // namespace

SO_REGISTER_SERVICE("Waiting" OWN "Plain", PlainObject);
SO_REGISTER_FACTORY("Waiting" OWN "WaitsOnThread", &WaitForAnotherThread);
SO_REGISTER_FACTORY("Waiting" OWN "NeedsOther", &NeedOther);

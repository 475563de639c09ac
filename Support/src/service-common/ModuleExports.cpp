// The two exports every module carries. The framework's library forces this
// file into each module that links it, also into one that registers nothing.
#include <service-common/ModuleSingleton.h>

#include <service-common/Registration.h>

#include <mutex>
#include <vector>

namespace SODetails {

// The module's answer to ReflectServiceObjectInfo, built on first use and
// kept until the module exits.
class ReflectInfoHolder {
public:
    static ReflectInfoHolder& Instance();

    // Builds the pairs once: one per node from the newest registration, then
    // a terminator that the count leaves out. Later registrations are not seen.
    const std::vector<ServiceObjectInfoPair>& Pairs()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!built_) {
            for (RegistrationNode* node = RegistrationListHead(); node != nullptr; node = node->next) {
                pairs_.push_back({node->atom.load(std::memory_order_relaxed), node->name});
            }
            if (!pairs_.empty()) {
                pairs_.push_back({-1, nullptr});
            }
            built_ = true;
        }
        return pairs_;
    }

private:
    std::mutex mutex_;
    bool built_ = false;
    std::vector<ServiceObjectInfoPair> pairs_;
};

namespace {

ModuleSingleton<ReflectInfoHolder> g_holder;

} // namespace

ReflectInfoHolder& ReflectInfoHolder::Instance()
{
    return g_holder.Instance();
}

} // namespace SODetails

extern "C" SL_EXPORT int32_t SL_STDCALL ReflectServiceObjectInfo(ServiceObjectInfoPair** pairs, int32_t* count)
{
    if (pairs == nullptr || count == nullptr) {
        return SO_BAD_PARAMETER;
    }
    try {
        const std::vector<ServiceObjectInfoPair>& all = SODetails::ReflectInfoHolder::Instance().Pairs();
        if (all.empty()) {
            *pairs = nullptr;
            *count = 0;
            return SO_NO_SERVICE_OBJECTS;
        }
        *pairs = const_cast<ServiceObjectInfoPair*>(all.data());
        *count = static_cast<int32_t>(all.size() - 1);
        return SO_OK;
    } catch (const std::exception&) {
        // Asked during module exit; nothing may leave the module.
        *pairs = nullptr;
        *count = 0;
        return SO_STD_EXCEPTION;
    }
}

extern "C" SL_EXPORT int32_t SL_STDCALL CreateServiceObject(int32_t atom, ServiceObject** object)
{
    if (atom == 0 || object == nullptr) {
        return SO_BAD_PARAMETER;
    }
    SODetails::RegistrationNode* node = SODetails::FindRegistration(atom);
    if (node == nullptr) {
        return SO_NO_REGISTRATION;
    }
    if (node->factory == nullptr) {
        return SO_NO_FACTORY;
    }
    // A failing factory must not throw into the provider: it is reported as
    // the factory failure the provider already knows.
    try {
        SODetails::BasicServiceObjectPtr made = node->factory();
        if (!made) {
            return SO_NO_FACTORY;
        }
        *object = made.Detach();
        return SO_OK;
    } catch (...) {
        return SO_NO_FACTORY;
    }
}

// The registry behind "CommandsManager" and "TasksRepository": factory
// service objects by name atom, at most one per name, emptied when the
// process sends its clean-up event. Lookups that run a factory hold the
// registry's recursive mutex for the whole call, so a factory may call the
// registry again on its own thread while other threads wait.
#pragma once
#include <notification-service/DirectResponder.h>
#include <notification-service/Signaler.h>
#include <platform/IgnoreError.h>
#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObjectException.h>

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace TaskDetails {

class FactoryRegistry {
public:
    // The status of a second registration under one name.
    static constexpr int32_t kAlreadyRegistered = 8;

    // Empties the registry on the process-wide event `cleanupEvent` (an atom).
    // Without a process signaler, or when it refuses the subscription, no
    // such event can reach the registry and it goes on without one.
    explicit FactoryRegistry(int32_t cleanupEvent)
    {
        try {
            if (ns::GlobalSignaler().EnsureSignaler()) {
                cleanup_ = std::make_unique<ns::DirectResponder>(cleanupEvent,
                    [this](SODetails::BasicServiceObjectPtr, void*, uint8_t*) { Clear(); });
            }
        } catch (const std::exception&) {
            platform::IgnoreError("without a process signaler the registry goes on without a clean-up event");
            cleanup_.reset();
        }
    }
    // The subscription ends (and a delivery on another thread finishes)
    // before the factories go.
    ~FactoryRegistry() { cleanup_.reset(); }
    FactoryRegistry(const FactoryRegistry&) = delete;
    FactoryRegistry& operator=(const FactoryRegistry&) = delete;

    // False, keeping the factory already registered, when the name has one.
    bool Add(int32_t name, SODetails::BasicServiceObjectPtr factory)
    {
        std::lock_guard lock(mutex_);
        return factories_.try_emplace(Key(name), std::move(factory)).second;
    }

    // Registers the factory, raising code 2 "Not initialized" for a null one
    // and code 8 with the text `duplicate()` gives when the name has one
    // already. `function` names the raising method in the error.
    template <class Message>
    void Register(int32_t name, SODetails::BasicServiceObjectPtr factory, const char* function, Message&& duplicate)
    {
        std::lock_guard lock(mutex_);
        if (!factory) {
            throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", function, __FILE__, __LINE__);
        }
        if (!Add(name, std::move(factory))) {
            throw ServiceObjectException(kAlreadyRegistered, std::u16string(duplicate()), function, __FILE__,
                __LINE__);
        }
    }

    // The name's factory for a caller that holds Mutex() while it runs it:
    // code 6 with `notFound` when the name has none.
    SODetails::BasicServiceObjectPtr Require(int32_t name, const char* function, const char16_t* notFound) const
    {
        std::optional<SODetails::BasicServiceObjectPtr> factory = Find(name);
        if (!factory) {
            throw ServiceObjectException(SO_NOT_FOUND, notFound, function, __FILE__, __LINE__);
        }
        if (!*factory) {
            throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", function, __FILE__, __LINE__);
        }
        return std::move(*factory);
    }

    // Runs the name's factory under Mutex() and hands what it made to `*out`
    // with one reference for the caller: code 3 for a null `out`, code 6 with
    // `notFound` when the name has none, code 2 when the factory makes
    // nothing, or the factory's own failure. `make(factory, made)` calls the
    // factory's creating entry. What a factory that then fails wrote is
    // released rather than left in the caller's pointer.
    template <class Make>
    void Create(int32_t name, ServiceObject** out, const char* function, const char16_t* notFound, Make&& make)
    {
        // Held while the factory runs: registrations and other creations wait.
        std::lock_guard lock(mutex_);
        if (out == nullptr) {
            throw ServiceObjectException(SO_BAD_PARAMETER, u"Bad param", function, __FILE__, __LINE__);
        }
        const SODetails::BasicServiceObjectPtr factory = Require(name, function, notFound);
        SODetails::BasicServiceObjectPtr made;
        make(factory.get(), made.Receive());
        if (!made) {
            throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", function, __FILE__, __LINE__);
        }
        *out = made.Detach();
    }

    // Removes the name's factory when there is one.
    void Remove(int32_t name)
    {
        SODetails::BasicServiceObjectPtr removed; // released after the lock
        std::lock_guard lock(mutex_);
        if (auto it = factories_.find(Key(name)); it != factories_.end()) {
            removed = std::move(it->second);
            factories_.erase(it);
        }
    }

    // The name's factory with a reference of the caller's, or nothing when
    // the name has none. Callers that go on to run the factory hold Mutex().
    std::optional<SODetails::BasicServiceObjectPtr> Find(int32_t name) const
    {
        std::lock_guard lock(mutex_);
        if (auto it = factories_.find(Key(name)); it != factories_.end()) {
            return it->second;
        }
        return std::nullopt;
    }

    // Releases every factory. The map is emptied under the mutex (a factory
    // may be running on another thread); the factories themselves are
    // released after it, so that what their release does cannot meet a map
    // being changed.
    void Clear()
    {
        std::map<uint32_t, SODetails::BasicServiceObjectPtr> released;
        std::lock_guard lock(mutex_);
        released.swap(factories_);
    }

    std::recursive_mutex& Mutex() const { return mutex_; }

private:
    // Names are ordered as unsigned integers.
    static uint32_t Key(int32_t name) { return static_cast<uint32_t>(name); }

    mutable std::recursive_mutex mutex_;
    std::map<uint32_t, SODetails::BasicServiceObjectPtr> factories_;
    std::unique_ptr<ns::DirectResponder> cleanup_;
};

} // namespace TaskDetails

// Typed subscriptions to an event of a service object: a callable of the
// program becomes a subscriber, and the handle given back unsubscribes when
// it is destroyed. The handle keeps only a weak reference to the source, so
// a subscription may outlive its source: destroying it then calls nothing.
//
//   SOEvent::SubscriptionSet set;
//   SOEvent::AddTo(set, ExecuteNotification::EventSubscription_OnTaskEnd::Subscribe(source,
//       [](ServiceObject* task, int32_t isAsync) { ... }));
//   set.clear(); // unsubscribes
//
// The callable is copied to the heap; that copy is the user data the source
// keeps, and the source frees it through the releaser when the subscription
// goes (also when the source itself goes first).
#pragma once
#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/SOEvent.h>
#include <service-common/ServiceObjectWeakReference.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace SOEvent {

class SubscriptionBase {
public:
    virtual ~SubscriptionBase() = default;
};

// Empty when the source refused the subscription.
using SubscriptionHandle = std::shared_ptr<SubscriptionBase>;
using SubscriptionSet = std::vector<SubscriptionHandle>;

// Adds a handle to a set; an empty handle leaves the set as it was.
inline void AddTo(SubscriptionSet& set, SubscriptionHandle handle)
{
    if (handle) {
        set.push_back(std::move(handle));
    }
}

namespace detail {
// A handler that raised while its source delivered an event: the source is
// another module, so nothing may pass back to it; the failure is logged.
void ReportHandlerFailure(const std::exception* error) noexcept;
} // namespace detail

// The subscription to the event whose three slots start at entry K of the
// source's table, with handlers taking Args.
template <uint32_t K, class... Args>
class EventSubscription final : public SubscriptionBase {
public:
    using Handler = std::function<void(Args...)>;

    // Subscribes the handler; an empty handle when the source has no such
    // event or refuses it (the handler is then destroyed).
    static SubscriptionHandle Subscribe(ServiceObject* source, Handler handler)
    {
        using SubscribeFn = typename SubscriberList<Args...>::SubscribeFn;
        if (SODetails::EntryAt<SubscribeFn>(source, K + 2) == nullptr) {
            return {};
        }
        const SubscribeFn subscribe = SODetails::EntryAt<SubscribeFn>(source, K + 1);
        if (subscribe == nullptr) {
            return {};
        }
        auto copy = std::make_unique<Handler>(std::move(handler));
        void* handle = subscribe(source, &Trampoline, &Releaser, copy.get());
        if (handle == nullptr) {
            return {};
        }
        // The source owns the copy from here on.
        copy.release();
        SODetails::BasicServiceObjectPtr held = SODetails::BasicServiceObjectPtr::Share(source);
        return std::shared_ptr<EventSubscription>(new EventSubscription(held.get(), handle));
    }

    ~EventSubscription() override
    {
        if (!active_) {
            return;
        }
        SODetails::BasicServiceObjectPtr source = source_.Lock();
        if (source && handle_ != nullptr) {
            SOEvent::UnsubscribeAt<Args...>(source.get(), K, handle_);
        }
    }

    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;

private:
    EventSubscription(ServiceObject* source, void* handle) : source_(source), handle_(handle), active_(true) {}

    static void SL_STDCALL Trampoline(Args... args, void* userData) noexcept
    {
        try {
            (*static_cast<Handler*>(userData))(args...);
        } catch (const std::exception& error) {
            detail::ReportHandlerFailure(&error);
        } catch (...) {
            detail::ReportHandlerFailure(nullptr);
        }
    }
    static void SL_STDCALL Releaser(void* userData) noexcept { delete static_cast<Handler*>(userData); }

    SODetails::ServiceObjectWeakReference source_;
    void* handle_ = nullptr;
    bool active_ = false;
};

// The subscription to the event at slot K whose subscribers get what
// List's subscribers get: EventSubscriptionTo<kOnTaskEnd, OnTaskEndList>
// takes the parameters from the interface's slot list.
template <uint32_t K, class List>
struct EventSubscriptionOf;
template <uint32_t K, class... Args>
struct EventSubscriptionOf<K, SubscriberList<Args...>> {
    using type = EventSubscription<K, Args...>;
};
template <uint32_t K, class List>
using EventSubscriptionTo = typename EventSubscriptionOf<K, List>::type;

} // namespace SOEvent

// A document signal: a list of C callbacks with their user data, each pair
// one subscription. Subscribers run in the order they subscribed, on the
// firing thread, outside the list's lock, so that a subscriber may
// subscribe or unsubscribe while it runs.
#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

namespace Docgraph {

template <class Callback>
struct Subscription {
    Callback callback;
    void* data;

    bool operator==(const Subscription&) const = default;
    template <class... Args>
    void operator()(Args... args) const
    {
        callback(args..., data);
    }
};

template <class Callback>
class DocSignal {
public:
    void Connect(Callback callback, void* data)
    {
        std::lock_guard lock(mutex_);
        subscriptions_.push_back({callback, data});
    }
    // Removes every subscription of this callback and user data.
    void Disconnect(Callback callback, void* data)
    {
        std::lock_guard lock(mutex_);
        std::erase(subscriptions_, Subscription<Callback>{callback, data});
    }
    template <class... Args>
    void Fire(Args... args) const
    {
        std::vector<Subscription<Callback>> current;
        {
            std::lock_guard lock(mutex_);
            current = subscriptions_;
        }
        for (const auto& subscription : current) {
            subscription(args...);
        }
    }

private:
    mutable std::mutex mutex_;
    std::vector<Subscription<Callback>> subscriptions_;
};

} // namespace Docgraph

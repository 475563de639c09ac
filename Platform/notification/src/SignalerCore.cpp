#include "SignalerCore.h"

#include <algorithm>

namespace notification {

bool ResponderGate::Enter()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) {
        return false;
    }
    running_.push_back(std::this_thread::get_id());
    return true;
}

void ResponderGate::Leave()
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = std::find(running_.begin(), running_.end(), std::this_thread::get_id());
    if (found != running_.end()) {
        running_.erase(found);
    }
    left_.notify_all();
}

void ResponderGate::Close()
{
    std::unique_lock<std::mutex> lock(mutex_);
    open_ = false;
    const std::thread::id self = std::this_thread::get_id();
    left_.wait(lock, [&] {
        return std::all_of(running_.begin(), running_.end(), [&](std::thread::id id) { return id == self; });
    });
}

void SignalerCore::Add(Subscription subscription)
{
    std::lock_guard<std::mutex> lock(mutex_);
    subscriptions_.push_back(std::move(subscription));
}

void SignalerCore::RemoveAll(const ResponderGate* gate)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(subscriptions_, [gate](const Subscription& s) { return s.gate.get() == gate; });
}

void SignalerCore::Deliver(const NSEvent& event, uint8_t* handled)
{
    std::vector<Subscription> matching;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Subscription& s : subscriptions_) {
            if (s.atom == event.atom) {
                matching.push_back(s);
            }
        }
    }
    for (const Subscription& s : matching) {
        if (!s.gate->Enter()) {
            continue;
        }
        NSCallbackArgs args{event.atom, event.object, event.data, handled, s.context};
        s.callback(&args);
        s.gate->Leave();
    }
}

} // namespace notification

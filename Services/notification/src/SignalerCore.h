// The subscriptions of one signaler and the gate that lets a responder end
// its subscriptions for good.
#pragma once
#include <notification-service/NSEvent.h>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace notification {

// Guards the callbacks of one responder. Once closed, no callback enters;
// closing waits for callbacks running on other threads (one running on the
// closing thread itself, as when a callback releases its own responder, is
// not waited for).
class ResponderGate {
public:
    bool Enter();
    void Leave();
    void Close();

private:
    std::mutex mutex_;
    std::condition_variable left_;
    bool open_ = true;
    std::vector<std::thread::id> running_;
};

struct Subscription {
    int32_t atom;
    void* context;
    NSCallback callback;
    std::shared_ptr<ResponderGate> gate;
};

// The subscriptions made through the responders of one signaler. Delivery
// copies the matching subscriptions and runs them without holding the lock,
// so callbacks may send, subscribe and release responders.
class SignalerCore {
public:
    void Add(Subscription subscription);
    void RemoveAll(const ResponderGate* gate);
    // Calls every open subscription of the event's atom on this thread. A
    // callback that throws is logged and the delivery goes on.
    void Deliver(const NSEvent& event, uint8_t* handled);

private:
    static void ReportFailedCallback(int32_t atom, const std::exception* error) noexcept;

    std::mutex mutex_;
    std::vector<Subscription> subscriptions_;
};

} // namespace notification

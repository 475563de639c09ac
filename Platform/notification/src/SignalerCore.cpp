/*
 * Delivers an event to the subscriptions registered for its atom and lets a subscriber's gate be
 * closed while deliveries are under way. Deliver copies the matching subscriptions under the
 * list's mutex, then calls them one after another without it, entering each gate just before its
 * callback. Closing a gate refuses new entries and waits for callbacks running on other threads.
 * An exception from a callback is logged and delivery goes on with the next one.
 */
#include "SignalerCore.h"

#include <service-common/ServiceObjectException.h>
#include <support-proxy/Charsetkit.h>

#include <atom/atom.h>
#include <logger/Log.h>

#include <algorithm>
#include <exception>
#include <string>

namespace notification {
namespace {

// Leaves the gate of a subscription whose callback was entered, however the
// callback ends.
class GateVisit {
public:
    explicit GateVisit(ResponderGate& gate) : gate_(gate) {}
    ~GateVisit() { gate_.Leave(); }
    GateVisit(const GateVisit&) = delete;
    GateVisit& operator=(const GateVisit&) = delete;

private:
    ResponderGate& gate_;
};

} // namespace

bool ResponderGate::Enter()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) {
        return false;
    }
    // One entry per visit, so a thread that enters again from inside its callback appears twice,
    // and Leave takes out just one of the two.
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
    // Entries of the calling thread do not count, because a callback that closes its own gate
    // would otherwise wait for itself. With no entries at all the condition holds at once.
    left_.wait(lock,
        [&] { return std::all_of(running_.begin(), running_.end(), [&](std::thread::id id) { return id == self; }); });
}

void SignalerCore::Add(Subscription subscription)
{
    std::lock_guard<std::mutex> lock(mutex_);
    subscriptions_.push_back(std::move(subscription));
}

void SignalerCore::RemoveAll(const ResponderGate* gate)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Gates are compared by address, so all subscriptions sharing this gate go together. Copies
    // already taken by Deliver are unaffected; closing the gate is what stops those.
    std::erase_if(subscriptions_, [gate](const Subscription& s) { return s.gate.get() == gate; });
}

void SignalerCore::Deliver(const NSEvent& event, uint8_t* handled)
{
    // Calling from a copy lets a callback add or remove subscriptions without locking the mutex
    // twice or invalidating the iteration.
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
        // Made only after Enter succeeded, and destroyed after the handlers below, so Close also
        // waits for the failure report.
        GateVisit visit(*s.gate);
        // All subscribers get the same handled pointer, and its value does not end the loop.
        NSCallbackArgs args{event.atom, event.object, event.data, handled, s.context};
        try {
            s.callback(&args);
        } catch (const std::exception& error) {
            ReportFailedCallback(event.atom, &error);
        } catch (...) {
            ReportFailedCallback(event.atom, nullptr);
        }
    }
}

// A callback that throws has failed, with the code of its exception (4 for
// any other than ServiceObjectException); the other subscribers still run.
void SignalerCore::ReportFailedCallback(int32_t atom, const std::exception* error) noexcept
{
    // Building the text can throw too, and an exception leaving this noexcept function would end
    // the process.
    try {
        const char* name = nullptr;
        const std::string event = SLGetStringFromAtom(atom, &name) == 0 && name != nullptr
            ? std::string("\"") + name + "\""
            : "atom " + std::to_string(atom);
        int32_t code = SO_STD_EXCEPTION;
        std::string text = "unknown exception";
        // A null error, passed for exceptions of other types, makes the cast yield null and keeps
        // the defaults above.
        if (const auto* failure = dynamic_cast<const ServiceObjectException*>(error)) {
            code = failure->Code();
            text = Charsetkit::Utf16ToUtf8(failure->Message());
        } else if (error != nullptr) {
            // The text of a standard exception is in the ANSI code page.
            text = Charsetkit::Utf16ToUtf8(Charsetkit::AcpToWide(error->what()));
        }
        platform_log::Error("notification",
            "a subscriber of " + event + " failed, code: " + std::to_string(code) + ": " + text);
    } catch (...) {
    }
}

} // namespace notification

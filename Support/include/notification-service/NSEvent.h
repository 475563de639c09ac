// The records of the notification service: the event a sender passes to a
// signaler, what a subscriber's callback receives, and the entries of the
// "NSSignaler" and "NSResponder" interfaces.
#pragma once
#include <service-common/ServiceObject.h>
#include <service-common/SlotLists.h>

#include <cstdint>

// An event: its atom, an object lent for the call (a receiver that keeps it
// takes its own reference) and a data word; both may be null.
struct NSEvent {
    int32_t atom;
    ServiceObject* object;
    void* data;
};

// What a subscription's callback receives on delivery: the event's three
// words, the address of the sender's handled flag, and the context given
// to Subscribe.
struct NSCallbackArgs {
    int32_t atom;
    ServiceObject* object;
    void* data;
    uint8_t* handled;
    void* context;
};

// The status a callback returns is not read by the service.
using NSCallback = int32_t(SL_STDCALL*)(const NSCallbackArgs* args);

constexpr const char* kNSSignalerInterface = "NSSignaler";
constexpr const char* kNSResponderInterface = "NSResponder";

// "NSSignaler": Notify delivers the event to every subscription of its atom
// made through this signaler's responders, on the calling thread;
// CreateResponder makes a new responder with one reference.
#define NS_SIGNALER_SLOTS(X)                                                                                           \
    X(0, Notify, ENTRY, (const NSEvent* event, uint8_t* handled))                                                      \
    X(1, CreateResponder, ENTRY, (ServiceObject * *responder))

// "NSResponder": Subscribe subscribes the callback to the atom. Releasing
// the responder ends its subscriptions: no callback starts after its last
// Release returns, and one running on another thread is waited for.
#define NS_RESPONDER_SLOTS(X) X(0, Subscribe, ENTRY, (int32_t atom, void* context, NSCallback callback))

namespace ns_slots {
namespace signaler {
SO_DECLARE_SLOTS("NSSignaler", NS_SIGNALER_SLOTS)
} // namespace signaler
namespace responder {
SO_DECLARE_SLOTS("NSResponder", NS_RESPONDER_SLOTS)
} // namespace responder
} // namespace ns_slots

using NSSignalerNotifyFn = ns_slots::signaler::NotifyFn;
using NSSignalerCreateResponderFn = ns_slots::signaler::CreateResponderFn;
using NSResponderSubscribeFn = ns_slots::responder::SubscribeFn;

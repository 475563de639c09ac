// The records of the notification service: the event a sender passes to a
// signaler, what a subscriber's callback receives, and the entries of the
// "NSSignaler" and "NSResponder" interfaces.
#pragma once
#include <service-common/ServiceObject.h>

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

// "NSSignaler" entry 0: delivers the event to every subscription of its atom
// made through this signaler's responders, on the calling thread.
using NSSignalerNotifyFn = int32_t(SL_STDCALL*)(ServiceObject* signaler, const NSEvent* event, uint8_t* handled);
// "NSSignaler" entry 1: a new responder with one reference.
using NSSignalerCreateResponderFn = int32_t(SL_STDCALL*)(ServiceObject* signaler, ServiceObject** responder);
// "NSResponder" entry 0: subscribes the callback to the atom. Releasing the
// responder ends its subscriptions: no callback starts after its last
// Release returns, and one running on another thread is waited for.
using NSResponderSubscribeFn = int32_t(SL_STDCALL*)(ServiceObject* responder, int32_t atom, void* context,
    NSCallback callback);

// The "Future" interface: the caller's handle on one asynchronous run.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>

// Wait blocks until the run has ended and answers the task's HasError
// status, or its failure; Cancel forwards a cancel request to the task and
// does not wait; GetResult waits, then hands the out pointer to the task's
// result holder; IsCanceled answers 1 and writes nothing (callers must not
// rely on the out value).
#define FUTURE_SLOTS(X)                                                                                                \
    X(0, Wait, ENTRY, ())                                                                                              \
    X(1, Cancel, ENTRY, ())                                                                                            \
    X(2, GetResult, ENTRY, (void* result))                                                                             \
    X(3, IsCanceled, ENTRY, (uint8_t * canceled))

namespace FutureApi {

constexpr const char* kInterfaceName = "Future";

SO_DECLARE_SLOTS("Future", FUTURE_SLOTS)
using Entry = Slot;

} // namespace FutureApi

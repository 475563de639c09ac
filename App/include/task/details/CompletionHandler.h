// The "CompletionHandler" interface: told once, on the thread that ends an
// asynchronous run, that the run's task has finished (well or not).
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>

// Completed: the run of the task has finished.
#define COMPLETION_HANDLER_SLOTS(X) X(0, Completed, ENTRY, (ServiceObject * task))

namespace CompletionHandlerApi {

constexpr const char* kInterfaceName = "CompletionHandler";

SO_DECLARE_SLOTS("CompletionHandler", COMPLETION_HANDLER_SLOTS)
using Entry = Slot;

} // namespace CompletionHandlerApi

// The "ResultHolder" interface: what a task stores as its result. The type
// behind the out pointer is defined by each concrete holder.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>

// GetResult writes the result through the out pointer.
#define RESULT_HOLDER_SLOTS(X) X(0, GetResult, ENTRY, (void* result))

namespace ResultHolderApi {

constexpr const char* kInterfaceName = "ResultHolder";

SO_DECLARE_SLOTS("ResultHolder", RESULT_HOLDER_SLOTS)
using Entry = Slot;

} // namespace ResultHolderApi

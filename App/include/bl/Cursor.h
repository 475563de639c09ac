// "BLCursor": a cell through which the user interface's parts agree on the
// cursor. SetCursor stores a cursor code (not interpreted here), GetCursor
// reads the last one stored (1 before any).
#pragma once
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>

#define BL_CURSOR_SLOTS(X)                                                                                             \
    X(0, SetCursor, ENTRY, (int32_t cursor))                                                                           \
    X(1, GetCursor, ENTRY, (int32_t * cursor))

namespace BLCursorApi {

constexpr const char* kServiceName = "BLCursor";

SO_DECLARE_SLOTS("BLCursor", BL_CURSOR_SLOTS)

} // namespace BLCursorApi

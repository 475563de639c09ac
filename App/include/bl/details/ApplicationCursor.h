#pragma once
#include <service-common/SlotLists.h>

#include <cstdint>

// "BLApplicationCursor", the application's cursor: SetCursor sets a cursor
// shape, GetCursor reads the current one, TakeShapes hands over the shapes
// set since the last call, in the order set and at most `capacity` of them
// (status 9 with the count when the capacity is too small), so that a
// window, or a test driver, can follow them.
#define BL_APPLICATION_CURSOR_SLOTS(X)                                                                                 \
    X(0, SetCursor, ENTRY, (int32_t shape))                                                                            \
    X(1, GetCursor, ENTRY, (int32_t * shape))                                                                          \
    X(2, TakeShapes, ENTRY, (int32_t * shapes, uint32_t capacity, uint32_t * count))

namespace BLApplicationCursorApi {
SO_DECLARE_SLOTS("BLApplicationCursor", BL_APPLICATION_CURSOR_SLOTS)
} // namespace BLApplicationCursorApi

// The application's cursor ("BLService" entry 8): entry 0 sets a cursor
// shape, entry 1 reads the current one, entry 2 hands over the shapes set
// since the last call (so that a window, or a test driver, can follow them).
// One object for the process.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>

namespace blservice {

enum CursorEntry : uint32_t { kSetCursor = 0, kGetCursor = 1, kTakeShapes = 2 };
// (shapes, capacity, out count): the shapes in the order set, at most
// capacity of them; 9 with the count when the capacity is too small.
using TakeShapesFn = int32_t (*)(ServiceObject*, int32_t* shapes, uint32_t capacity, uint32_t* count);

SODetails::BasicServiceObjectPtr ApplicationCursor();

} // namespace blservice

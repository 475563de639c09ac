// The entries of "StreamService", the process's byte sinks by stream value:
// X(slot, Name, kind, (parameters after the object)). Open makes an empty
// sink and gives its value, Write appends bytes to it, Size and Read give
// back what was written (Read at most `capacity` bytes from the start),
// Close drops it.
#pragma once
#include <service-common/SlotLists.h>

#include <cstdint>

#define STREAM_SERVICE_SLOTS(X)                                                                                        \
    X(0, Write, ENTRY, (const uint8_t* bytes, uint32_t count, uint32_t stream))                                        \
    X(1, Open, ENTRY, (uint32_t * stream))                                                                             \
    X(2, Size, ENTRY, (uint32_t stream, uint32_t * size))                                                              \
    X(3, Read, ENTRY, (uint32_t stream, uint8_t * buffer, uint32_t capacity, uint32_t * copied))                       \
    X(4, Close, ENTRY, (uint32_t stream))

namespace stream_service {
SO_DECLARE_SLOTS("StreamService", STREAM_SERVICE_SLOTS)
} // namespace stream_service

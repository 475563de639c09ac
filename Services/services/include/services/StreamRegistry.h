// A thread-safe registry of byte sinks by 32-bit stream value: the store
// behind the "StreamService" service, also usable on its own in-process.
//
// Open makes an empty sink and gives its value; Write appends bytes to a
// sink; Size and Read give back what was written; Close drops the sink.
// Values are not reused while their sink is open.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace platform_services {

class StreamRegistry {
public:
    // 0; 3 for a null out pointer.
    int32_t Open(uint32_t* stream);
    // 0; 3 for null bytes with a count, 6 for a stream not open.
    int32_t Write(const uint8_t* bytes, uint32_t count, uint32_t stream);
    // 0; 3 for a null out pointer, 6 for a stream not open.
    int32_t Size(uint32_t stream, uint32_t* size) const;
    // Copies at most `capacity` bytes from the start of the sink; 0; 3 for
    // null pointers (a null buffer is allowed with capacity 0), 6 for a
    // stream not open.
    int32_t Read(uint32_t stream, uint8_t* buffer, uint32_t capacity, uint32_t* copied) const;
    // 0; 6 for a stream not open.
    int32_t Close(uint32_t stream);

private:
    mutable std::mutex mutex_;
    std::unordered_map<uint32_t, std::string> sinks_;
    uint32_t next_ = 1;
};

} // namespace platform_services

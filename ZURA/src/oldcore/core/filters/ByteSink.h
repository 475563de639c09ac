#pragma once
// Growable output of one decode, allocated with new[] so that its array can be
// handed to the caller, who frees it as an array. Growth stops at the
// process-wide decode output limit; a write beyond it is cut and remembered.
#include <cstddef>
#include <cstdint>

namespace Core::detail {

class ByteSink {
public:
    // `expected` is a hint for the first allocation (clamped to the limit).
    explicit ByteSink(int64_t expected = 0);
    ~ByteSink();
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    // Room for up to `wanted` more bytes at the end; returns the writable
    // pointer and sets `granted` (0 once the limit is reached).
    uint8_t* Reserve(size_t wanted, size_t& granted);
    void Commit(size_t count) { m_size += count; }
    // Appends what fits under the limit; false when some bytes did not fit.
    bool Append(const uint8_t* data, size_t count);
    bool Put(uint8_t byte) { return Append(&byte, 1); }

    size_t Size() const { return m_size; }
    const uint8_t* Data() const { return m_data; }
    bool LimitReached() const { return m_size >= m_limit; }
    void MarkOverflow() { m_overflow = true; }
    bool Overflowed() const { return m_overflow; }

    // Hands the bytes to the caller (null when empty) and empties the sink.
    void Release(uint8_t*& out, int32_t& outLength);

private:
    bool Grow(size_t minimum);

    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    size_t m_limit = 0;
    bool m_overflow = false;
};

// An array of `capacity` bytes for an encoder's whole output, handed to the
// caller like a sink's bytes; null when the length could not be reported (it
// exceeds int32_t) or memory is short.
uint8_t* NewEncodeOutput(int64_t capacity);

} // namespace Core::detail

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
    void Commit(size_t count) { size_ += count; }
    // Appends what fits under the limit; false when some bytes did not fit.
    bool Append(const uint8_t* data, size_t count);
    bool Put(uint8_t byte) { return Append(&byte, 1); }

    size_t Size() const { return size_; }
    const uint8_t* Data() const { return data_; }
    bool LimitReached() const { return size_ >= limit_; }
    void MarkOverflow() { overflow_ = true; }
    bool Overflowed() const { return overflow_; }

    // Hands the bytes to the caller (null when empty) and empties the sink.
    void Release(uint8_t*& out, int32_t& outLength);

private:
    bool Grow(size_t minimum);

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    size_t limit_ = 0;
    bool overflow_ = false;
};

// An array of `capacity` bytes for an encoder's whole output, handed to the
// caller like a sink's bytes; null when the length could not be reported (it
// exceeds int32_t) or memory is short.
uint8_t* NewEncodeOutput(int64_t capacity);

} // namespace Core::detail

/*
 * Implements a decoder's growing output array and the single allocation for encoders. Bytes enter
 * through Append, or through Reserve followed by Commit, and Release passes the array to the
 * caller. Size stays within capacity, and capacity within the limit read at construction, as long
 * as Commit keeps to what Reserve granted. A failed allocation throws nothing; it cuts the output
 * short.
 */
#include "filters/ByteSink.h"

#include "filters/DecodeLimits.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace Core::detail {
namespace {
constexpr size_t kShrinkBelow = size_t(4) << 20;
}

ByteSink::ByteSink(int64_t expected) : limit_(size_t(GetDecodeOutputLimit()))
{
    // A failure here is ignored, since the next Reserve or Append tries to allocate again.
    if (expected > 0)
        Grow(std::min(size_t(expected), limit_));
}

ByteSink::~ByteSink()
{
    delete[] data_;
}

bool ByteSink::Grow(size_t minimum)
{
    if (minimum <= capacity_)
        return true;
    size_t capacity = std::max<size_t>(capacity_ * 2, 4096);
    // Doubling keeps repeated appends cheap: 4096 grows to 8192, or to 10000 when that many are
    // needed, but not past the limit.
    capacity = std::min(std::max(capacity, minimum), limit_);
    if (capacity < minimum)
        return false;
    uint8_t* grown = new (std::nothrow) uint8_t[capacity];
    if (!grown)
        return false;
    if (size_)
        std::memcpy(grown, data_, size_);
    delete[] data_;
    data_ = grown;
    capacity_ = capacity;
    return true;
}

uint8_t* ByteSink::Reserve(size_t wanted, size_t& granted)
{
    granted = 0;
    const size_t room = limit_ - size_;
    wanted = std::min(wanted, room);
    if (wanted == 0)
        return nullptr;
    if (capacity_ - size_ < wanted && !Grow(size_ + wanted)) {
        // Out of memory for the whole request: offer what is already there.
        wanted = capacity_ - size_;
        if (wanted == 0)
            return nullptr;
    }
    // The grant may exceed the request, as all spare capacity is offered.
    granted = std::max(wanted, std::min(capacity_ - size_, room));
    return data_ + size_;
}

bool ByteSink::Append(const uint8_t* data, size_t count)
{
    while (count) {
        size_t granted = 0;
        uint8_t* dest = Reserve(count, granted);
        // Earlier rounds may have stored the first part of the data, which stays in the sink.
        if (!dest) {
            overflow_ = true;
            return false;
        }
        const size_t n = std::min(granted, count);
        std::memcpy(dest, data, n);
        size_ += n;
        data += n;
        count -= n;
    }
    return true;
}

void ByteSink::Release(uint8_t*& out, int32_t& outLength)
{
    // Slack is given back only when it exceeds half the data: 1000 bytes in a 4096-byte array are
    // copied, 3000 are not.
    if (size_ == 0) {
        delete[] data_;
        out = nullptr;
        outLength = 0;
    } else if (capacity_ <= kShrinkBelow && capacity_ - size_ > size_ / 2) {
        // Small arrays give their slack back. Large ones keep it: their
        // untouched pages cost no memory, and a copy would cost a second
        // round of page faults and a pass over the data.
        uint8_t* exact = new (std::nothrow) uint8_t[size_];
        // If the smaller array cannot be had, the original is handed over instead.
        if (exact) {
            std::memcpy(exact, data_, size_);
            delete[] data_;
            data_ = exact;
        }
        out = data_;
        outLength = int32_t(size_);
    } else {
        out = data_;
        outLength = int32_t(size_);
    }
    // The caller owns the array now, so the destructor must find null. The overflow flag stays
    // set.
    data_ = nullptr;
    size_ = capacity_ = 0;
}

uint8_t* NewEncodeOutput(int64_t capacity)
{
    if (capacity <= 0 || capacity > std::numeric_limits<int32_t>::max())
        return nullptr;
    return new (std::nothrow) uint8_t[size_t(capacity)];
}

} // namespace Core::detail

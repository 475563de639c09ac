/*
 * Decodes and encodes run-length data. The decoder walks its input twice through the same run
 * walker: the first walk adds up the run lengths, the second fills a buffer of that size. The
 * encoder makes one pass into a buffer sized beforehand for its worst case. Both clear their
 * outputs before anything can fail and hand the caller a newly allocated array.
 */
#include "filters/Codecs.h"

#include "filters/ByteSink.h"
#include "filters/DecodeLimits.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Core {
namespace {

// Walks the runs, calling `emit(source, count, repeat)` for each; stops at the
// end-of-data byte 128 or at the end of the input, never reading past it.
template <typename Emit>
void WalkRuns(const uint8_t* data, int32_t length, Emit emit)
{
    int32_t p = 0;
    while (p < length) {
        const uint8_t l = data[p++];
        if (l == 128)
            return;
        if (l < 128) {
            // A literal run cut off by the end of the input gives the bytes that are there: a
            // length byte of 4 with two bytes left gives 2, not 5.
            const int32_t n = std::min<int32_t>(l + 1, length - p);
            if (!emit(data + p, n, false))
                return;
            p += n;
        } else {
            if (p >= length)
                return;
            // Length bytes 129 to 255 stand for 128 down to 2 copies of the next byte.
            if (!emit(data + p, 257 - l, true))
                return;
            ++p;
        }
    }
}

} // namespace

bool RunLengthDecode(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength)
{
    out = nullptr;
    outLength = 0;
    if (!data || length <= 0)
        return false;
    int64_t size = 0;
    WalkRuns(data, length, [&](const uint8_t*, int32_t n, bool) {
        size += n;
        return true;
    });
    if (size == 0)
        return false;
    // Runs expand up to 64 times: the output limit bounds the array.
    const int64_t limit = GetDecodeOutputLimit();
    // Past the limit the caller still gets the first limit bytes in out, but the result is false.
    const bool tooLarge = size > limit;
    size = std::min(size, limit);
    uint8_t* buffer = new (std::nothrow) uint8_t[size_t(size) + 1];
    if (!buffer)
        return false;
    int64_t written = 0;
    WalkRuns(data, length, [&](const uint8_t* src, int32_t n, bool repeat) {
        const int64_t take = std::min<int64_t>(n, size - written);
        if (repeat)
            std::memset(buffer + written, *src, size_t(take));
        else
            std::memcpy(buffer + written, src, size_t(take));
        written += take;
        return written < size;
    });
    out = buffer;
    outLength = int32_t(written);
    return !tooLarge;
}

bool RunLengthEncode(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength)
{
    out = nullptr;
    outLength = 0;
    if (!data || length <= 0)
        return false;
    // The worst case is a lone byte, which costs two: one input byte becomes 0, the byte and the
    // closing 128, so 3 = 1 * 2 + 1.
    const int64_t capacity = int64_t(length) * 2 + 1;
    uint8_t* buffer = detail::NewEncodeOutput(capacity);
    if (!buffer)
        return false;
    int32_t o = 0;
    int32_t p = 0;
    while (length - p >= 2) {
        if (data[p] == data[p + 1]) {
            int32_t n = 2;
            while (n < 128 && p + n < length && data[p + n] == data[p])
                ++n;
            buffer[o++] = uint8_t(257 - n);
            buffer[o++] = data[p];
            p += n;
        }
        // Tested afresh because the repeat run above may have moved p. The unequal pair guarantees
        // n of at least 1 below, so n - 1 cannot wrap.
        if (length - p >= 2 && data[p] != data[p + 1]) {
            int32_t n = 0;
            // The literal run stops before a byte equal to its successor, leaving the pair to a
            // repeat run: 1 2 3 3 is written as 1 1 2, then 255 3.
            while (n < 128 && p + n < length && !(p + n + 1 < length && data[p + n] == data[p + n + 1]))
                ++n;
            buffer[o++] = uint8_t(n - 1);
            std::memcpy(buffer + o, data + p, size_t(n));
            o += n;
            p += n;
        }
    }
    if (length - p == 1) {
        buffer[o++] = 0;
        buffer[o++] = data[p];
    }
    buffer[o++] = 128;
    out = buffer;
    outLength = o;
    return true;
}

} // namespace Core

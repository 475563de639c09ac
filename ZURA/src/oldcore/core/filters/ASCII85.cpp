/*
 * Converts between bytes and base-85 text, four bytes to five digits. Decoding collects digits
 * into a 32-bit value and appends finished groups to a ByteSink, which is released even on
 * malformed text, so a false result can still bring bytes the caller must free. Encoding fills one
 * array sized in advance without bounds checks, so the size formula and the writing loop must
 * change together.
 */
#include "filters/Codecs.h"

#include "filters/ByteSink.h"

#include <new>

namespace Core {
namespace {

void PutWord(detail::ByteSink& sink, uint32_t value, int count)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    sink.Append(bytes, size_t(count));
}

} // namespace

bool ASCII85Decode(const uint8_t* text, int32_t length, uint8_t*& out, int32_t& outLength)
{
    out = nullptr;
    outLength = 0;
    if (!text || length <= 0)
        return true;
    detail::ByteSink sink(length);
    uint32_t value = 0;
    int digits = 0;
    bool ok = true;
    for (int32_t i = 0; i < length && ok && !sink.Overflowed(); ++i) {
        const uint8_t c = text[i];
        if (IsWhiteSpaceByte(c))
            continue;
        if (c >= '!' && c <= 'u') {
            value = value * 85 + uint32_t(c - '!');
            if (++digits == 5) {
                PutWord(sink, value, 4);
                value = 0;
                digits = 0;
            }
            continue;
        }
        if (c == 'z') {
            // 'z' stands for a whole group of four zero bytes, so inside a started group it is an
            // error.
            if (digits != 0)
                ok = false;
            else
                PutWord(sink, 0, 4);
            continue;
        }
        if (c != '~' || i + 1 >= length || text[i + 1] != '>') {
            ok = false;
            break;
        }
        // End marker: complete a partial group with the highest digit.
        if (digits >= 2) {
            // n digits carry n - 1 bytes. The padding makes up for the digits the encoder left
            // out: byte 77 is written as digits 24 and 63, which padded with 84s give 77 in the
            // top byte, but padded with zeros would give 76.
            const int kept = digits - 1;
            for (; digits < 5; ++digits)
                value = value * 85 + 84;
            PutWord(sink, value, kept);
        }
        break;
    }
    ok = ok && !sink.Overflowed();
    sink.Release(out, outLength);
    return ok;
}

bool ASCII85Encode(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength)
{
    out = nullptr;
    outLength = 0;
    // Empty input is not a failure: the output is then just "~>".
    if (!data || length < 0)
        length = 0;
    // A tail of r bytes takes r + 1 digits; d / 100 counts the line breaks and 2 the "~>". For 6
    // bytes d is 5 + 3 = 8 and the capacity 10.
    int64_t d = int64_t(5) * (length / 4);
    if (length % 4)
        d += length % 4 + 1;
    const int64_t capacity = d + d / 100 + 2;
    uint8_t* buffer = detail::NewEncodeOutput(capacity);
    if (!buffer)
        return false;
    int32_t o = 0;
    auto put = [&](uint8_t c) {
        buffer[o++] = c;
        // A line is 100 characters plus its newline, hence the period of 101.
        if (o % 101 == 100)
            buffer[o++] = '\n';
    };
    int32_t p = 0;
    for (; length - p >= 4; p += 4) {
        const uint32_t v = uint32_t(data[p]) << 24 | uint32_t(data[p + 1]) << 16 | uint32_t(data[p + 2]) << 8 | data[p + 3];
        if (v == 0) {
            put('z');
            continue;
        }
        char digits[5];
        uint32_t rest = v;
        for (int i = 4; i >= 0; --i) {
            digits[i] = char('!' + rest % 85);
            rest /= 85;
        }
        for (char c : digits)
            put(uint8_t(c));
    }
    if (const int32_t c = length - p; c > 0) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | (i < c ? data[p + i] : 0u);
        char digits[5];
        for (int i = 4; i >= 0; --i) {
            digits[i] = char('!' + v % 85);
            v /= 85;
        }
        for (int i = 0; i <= c; ++i)
            put(uint8_t(digits[i]));
    }
    buffer[o++] = '~';
    buffer[o++] = '>';
    out = buffer;
    outLength = o;
    return true;
}

} // namespace Core

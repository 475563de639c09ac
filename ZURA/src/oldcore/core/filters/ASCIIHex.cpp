/*
 * Converts between bytes and hexadecimal text, two digits per byte. The decoder pulls digits
 * through a lambda that shares its read position and stops at the end or at '>', then pairs them;
 * the encoder writes uppercase digits with no '>' or line breaks. Both allocate the output once
 * and hand it to the caller. Both reject empty input, except that decoding a null pointer with
 * length 0 succeeds.
 */
#include "filters/Codecs.h"

#include "filters/ByteSink.h"

#include <new>

namespace Core {
namespace {

const char kHexDigits[] = "0123456789ABCDEF";

bool InDigitRange(uint8_t c)
{
    return c >= '0' && c <= 'f';
}

// Every character of the range is read as a digit; only a-f and A-F have
// their hexadecimal values, the others count from '0'.
int DigitValue(uint8_t c)
{
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return c - '0';
}

} // namespace

std::string ByteToHex(uint8_t byte)
{
    return {kHexDigits[byte >> 4], kHexDigits[byte & 15]};
}

bool ASCIIHexDecode(const uint8_t* text, int32_t length, uint8_t*& out, int32_t& outLength)
{
    out = nullptr;
    outLength = 0;
    if (!text && length == 0)
        return true;
    int32_t n = length;
    if (text && n > 0 && text[n - 1] == '>')
        --n;
    if (!text || n <= 0)
        return false;
    // n characters give at most (n + 1) / 2 bytes, so the loop below needs no bounds check.
    uint8_t* buffer = new (std::nothrow) uint8_t[size_t(n / 2) + 3];
    if (!buffer)
        return false;
    int32_t o = 0;
    int32_t i = 0;
    // Next character of the digit range, or -1 at the end or at '>'.
    auto next = [&]() -> int {
        while (i < n && !InDigitRange(text[i]))
            ++i;
        if (i >= n || text[i] == '>')
            return -1;
        return text[i++];
    };
    for (;;) {
        const int high = next();
        if (high < 0)
            break;
        const int low = next();
        // A missing low digit counts as zero: "4A7" gives 4A 70.
        buffer[o++] = uint8_t(DigitValue(uint8_t(high)) * 16 + (low < 0 ? 0 : DigitValue(uint8_t(low))));
        if (low < 0)
            break;
    }
    out = buffer;
    outLength = o;
    return true;
}

bool ASCIIHexEncode(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength)
{
    out = nullptr;
    outLength = 0;
    if (!data || length <= 0)
        return false;
    // Computed in 64 bits so that a doubled length beyond int32_t is refused here and the int32_t
    // indexes below cannot overflow.
    const int64_t capacity = int64_t(length) * 2 + 2;
    uint8_t* buffer = detail::NewEncodeOutput(capacity);
    if (!buffer)
        return false;
    for (int32_t i = 0; i < length; ++i) {
        buffer[2 * i] = uint8_t(kHexDigits[data[i] >> 4]);
        buffer[2 * i + 1] = uint8_t(kHexDigits[data[i] & 15]);
    }
    out = buffer;
    outLength = length * 2;
    return true;
}

} // namespace Core

// Strict UTF-8 <-> UTF-16. Malformed input (overlong forms, encoded
// surrogates, values above U+10FFFF, truncated or stray continuation bytes,
// lone UTF-16 surrogates) is refused rather than repaired, so that a round
// trip never changes text silently.
#include "Conversions.h"

namespace charsetkit {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one sequence starting at in[i]; returns its length or 0 when it is
// malformed. Lead-byte ranges and the second-byte bounds follow the table of
// well-formed UTF-8 byte sequences, which excludes overlongs and surrogates.
std::size_t DecodeOne(const unsigned char* in, std::size_t length, std::size_t i, char32_t* codePoint)
{
    const unsigned char lead = in[i];
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    std::size_t count = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;  // overlong below U+0800
        if (lead == 0xED) high = 0x9F; // U+D800..U+DFFF
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;  // overlong below U+10000
        if (lead == 0xF4) high = 0x8F; // above U+10FFFF
    } else {
        return 0; // stray continuation, C0/C1 overlong leads, F5..FF
    }
    if (length - i < count) return 0;
    const unsigned char second = in[i + 1];
    if (second < low || second > high) return 0;
    value = (value << 6) | (second & 0x3F);
    for (std::size_t k = 2; k < count; ++k) {
        if (!IsContinuation(in[i + k])) return 0;
        value = (value << 6) | (in[i + k] & 0x3F);
    }
    *codePoint = value;
    return count;
}

} // namespace

Status Utf8ToUtf16(const unsigned char* in, std::size_t length, char16_t* out, std::size_t* produced)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < length;) {
        char32_t cp = 0;
        const std::size_t used = DecodeOne(in, length, i, &cp);
        if (used == 0) return Status::InvalidInput;
        i += used;
        if (cp < 0x10000) {
            if (out) out[units] = static_cast<char16_t>(cp);
            ++units;
            continue;
        }
        cp -= 0x10000;
        if (out) {
            out[units] = static_cast<char16_t>(0xD800 + (cp >> 10));
            out[units + 1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
        units += 2;
    }
    *produced = units;
    return Status::Ok;
}

Status Utf16ToUtf8(const char16_t* in, std::size_t length, unsigned char* out, std::size_t* produced)
{
    std::size_t bytes = 0;
    auto put = [&](unsigned value) {
        if (out) out[bytes] = static_cast<unsigned char>(value);
        ++bytes;
    };
    for (std::size_t i = 0; i < length; ++i) {
        char32_t cp = in[i];
        if (cp >= 0xDC00 && cp <= 0xDFFF) return Status::InvalidInput; // lone low surrogate
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= length) return Status::InvalidInput;
            const char32_t low = in[i + 1];
            if (low < 0xDC00 || low > 0xDFFF) return Status::InvalidInput;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            put(cp);
        } else if (cp < 0x800) {
            put(0xC0 | (cp >> 6));
            put(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            put(0xE0 | (cp >> 12));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        } else {
            put(0xF0 | (cp >> 18));
            put(0x80 | ((cp >> 12) & 0x3F));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        }
    }
    *produced = bytes;
    return Status::Ok;
}

} // namespace charsetkit

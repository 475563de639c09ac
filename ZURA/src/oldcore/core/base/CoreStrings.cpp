/*
 * Converts text between UTF-8, UTF-16 and plain bytes by hand, one code point, unit or byte at a
 * time, and replaces malformed Unicode instead of failing. The UTF-8 decoder checks a sequence
 * byte by byte, gathers its bits into a code point and hands that to the UTF-16 writer; the
 * opposite direction joins surrogate pairs first and then writes bytes. The functions share no
 * state, and embedded NULs pass through like other characters.
 */
#include "base/CoreStrings.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cwchar>

namespace Core {

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

bool Continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return low <= byte && byte <= high;
}

// The code must not exceed 0x10FFFF. U+1F600 leaves 0xF600 after the subtraction; its upper ten
// bits give 0xD83D and its lower ten 0xDE00.
void AppendCodePoint(std::u16string& out, uint32_t code)
{
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
        return;
    }
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
}

// Does not check for surrogates: the three-byte branch would encode one as it stands, so the
// caller replaces them first. U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

} // namespace

// Each ill-formed part becomes one U+FFFD: a byte that starts no sequence,
// or the longest start of a sequence that cannot be completed (an overlong
// form, an encoded surrogate or a code point beyond U+10FFFF fails at its
// second byte), as the Unicode standard recommends and other decoders do.
std::u16string Utf8ToWString(const std::string& text)
{
    std::u16string result;
    // Enough for any input, since no sequence yields more units than it has bytes.
    result.reserve(text.size());
    const size_t size = text.size();
    size_t at = 0;
    while (at < size) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            result.push_back(lead);
            ++at;
            continue;
        }
        // The length of the sequence and the range its second byte must lie in.
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        uint32_t code = 0;
        // C0 and C1 could only start overlong forms of ASCII, and F5 upwards only codes beyond
        // U+10FFFF, so these fall to the last branch along with stray continuation bytes.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            // After E0, a second byte below A0 would encode less than 0x800; after ED, one above
            // 9F would encode a surrogate.
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            result.push_back(kReplacementCharacter);
            ++at;
            continue;
        }
        size_t taken = 1;
        for (; taken < length && at + taken < size; ++taken) {
            const auto byte = static_cast<unsigned char>(text[at + taken]);
            if (!(taken == 1 ? Continuation(byte, low, high) : Continuation(byte)))
                break;
            code = (code << 6) | (byte & 0x3F);
        }
        if (taken < length)
            result.push_back(kReplacementCharacter);
        else
            AppendCodePoint(result, code);
        // The byte that broke the sequence is not counted, so it is read again as a lead: E2 82 41
        // gives U+FFFD and then "A". At least the lead is taken, so the loop always advances.
        at += taken;
    }
    return result;
}

// A surrogate without its partner becomes U+FFFD.
std::string WStringToUtf8(const std::u16string& text)
{
    std::string result;
    result.reserve(text.size());
    const size_t size = text.size();
    for (size_t at = 0; at < size; ++at) {
        const uint32_t unit = text[at];
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < size && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
            AppendUtf8(result, 0x10000 + ((unit - 0xD800) << 10) + (text[at + 1] - 0xDC00u));
            // Skips the low surrogate, already used in the pair.
            ++at;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(result, kReplacementCharacter);
        } else {
            AppendUtf8(result, unit);
        }
    }
    return result;
}

std::u16string WidenString(const std::string& text, const std::locale& locale)
{
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(locale);
    std::u16string result;
    result.reserve(text.size());
    for (char c : text) {
        // Without the unsigned cast, a signed char such as 0xE9 would fall back to 0xFFE9.
        const auto byte = static_cast<unsigned char>(c);
        const wchar_t wide = ctype.widen(c);
        // A multi-byte locale (UTF-8) cannot widen a lone high byte.
        if (wide == static_cast<wchar_t>(WEOF) || static_cast<uint32_t>(wide) > 0xFFFF)
            result.push_back(static_cast<char16_t>(byte));
        else
            result.push_back(static_cast<char16_t>(wide));
    }
    return result;
}

// Units are copied unchecked: a byte order mark stays as U+FEFF, and lone surrogates remain. The
// bytes 00 41 20 give 0x0041 and 0x2000.
std::u16string Utf16BEToWString(const std::string& bytes)
{
    std::u16string result;
    result.reserve((bytes.size() + 1) / 2);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const auto high = static_cast<unsigned char>(bytes[i]);
        const auto low = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
        result.push_back(static_cast<char16_t>(high << 8 | low));
    }
    return result;
}

std::string Int64ToString(int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room. No NUL is written; the returned end pointer bounds the text.
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

} // namespace Core

/*
 * Converts passwords between UTF-16 text and the bytes that key derivation hashes, as UTF-8 or
 * Windows-1252. Encoding to UTF-8 accepts any input, while encoding to Windows-1252 can fail. In
 * the other direction UTF-8 decoding is strict and Windows-1252 accepts every byte, so a caller
 * can try UTF-8 first and fall back.
 */
#include "crypt/PasswordBytes.h"

#include <cstdint>

namespace {

// Unicode values of the Windows-1252 bytes 0x80 to 0x9F; the five bytes the
// code page leaves undefined stand for the C1 controls of the same value.
constexpr char16_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The lead byte carries the top bits and each following byte six more: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string PasswordUtf8Bytes(const std::u16string& password)
{
    std::string out;
    for (size_t i = 0; i < password.size(); ++i) {
        const uint32_t c = password[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < password.size() && password[i + 1] >= 0xDC00
            && password[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair into one code point: D83D DE00 gives 0xF400 + 0x200 + 0x10000
            // = U+1F600. The extra increment then skips the low half.
            AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (password[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form, so the replacement character
            // stands in and the conversion cannot fail.
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

bool PasswordWindows1252Bytes(const std::u16string& password, std::string& bytes)
{
    bytes.clear();
    for (char16_t c : password) {
        // In these ranges the code page and Unicode agree; other characters need the table, where
        // U+20AC at index 0 gives byte 0x80.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes += char(c);
            continue;
        }
        int found = -1;
        for (int k = 0; k < 32; ++k)
            if (kHighControls[k] == c)
                found = 0x80 + k;
        if (found < 0) {
            bytes.clear();
            return false;
        }
        bytes += char(found);
    }
    return true;
}

std::u16string PasswordFromWindows1252(const std::string& bytes)
{
    std::u16string password;
    for (char byte : bytes) {
        const auto c = uint8_t(byte);
        password += c >= 0x80 && c <= 0x9F ? kHighControls[c - 0x80] : char16_t(c);
    }
    return password;
}

// On failure `password` may hold the characters decoded so far, so it is usable only after true.
bool PasswordFromUtf8(const std::string& bytes, std::u16string& password)
{
    password.clear();
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t c = uint8_t(bytes[i]);
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0)
            return false;
        // The mask keeps the payload bits of the lead byte. For E2 82 AC, `extra` is 2 and the
        // mask 0x0F, so cp runs 0x2, 0x82, 0x20AC.
        uint32_t cp = extra == 0 ? c : c & (0x7F >> (extra + 1));
        for (int k = 1; k <= extra; ++k) {
            if (i + size_t(k) >= bytes.size())
                return false;
            const uint8_t next = uint8_t(bytes[i + size_t(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        i += size_t(extra) + 1;
        static const uint32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms (C0 80 decodes to 0, below the two-byte minimum 0x80), encoded
        // surrogates and values beyond Unicode.
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            password += char16_t(0xD800 + (cp >> 10));
            password += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            password += char16_t(cp);
        }
    }
    return true;
}

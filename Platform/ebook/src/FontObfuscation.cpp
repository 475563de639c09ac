#include "FontObfuscation.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace ebook {

namespace {

constexpr size_t kIdpfLength = 1040;
constexpr size_t kAdobeLength = 1024;

// Needs bits from 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit
// value.
uint32_t RotateLeft(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

} // namespace

std::string Sha1(const std::string& bytes)
{
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    // The message, a 1 bit, zeros up to 56 bytes modulo 64, and the length
    // in bits as a big-endian 64-bit number.
    std::string message = bytes;
    message += static_cast<char>(0x80);
    // Stopping at 56 leaves room for the eight length bytes. A 3-byte input gets 0x80 and 52
    // zeros; a 56-byte one stands at 57 after the 0x80 and runs on to 120, making two blocks.
    while (message.size() % 64 != 56)
        message += '\0';
    const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
    for (int shift = 56; shift >= 0; shift -= 8)
        message += static_cast<char>((bits >> shift) & 0xFF);
    for (size_t block = 0; block < message.size(); block += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            // Read as unsigned, or bytes from 0x80 up would be sign-extended and spoil the word's
            // higher bits.
            const auto* p = reinterpret_cast<const unsigned char*>(message.data() + block + 4 * static_cast<size_t>(i));
            w[i] = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16
                | static_cast<uint32_t>(p[2]) << 8 | p[3];
        }
        for (int i = 16; i < 80; ++i)
            w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            // Sums wrap modulo 2^32, as SHA-1 requires. This must come before the shifts below,
            // which overwrite a and e.
            const uint32_t next = RotateLeft(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = RotateLeft(b, 30);
            b = a;
            a = next;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    std::string digest;
    for (const uint32_t word : h)
        for (int shift = 24; shift >= 0; shift -= 8)
            digest += static_cast<char>((word >> shift) & 0xFF);
    return digest;
}

FontObfuscation IdpfObfuscation(const std::string& uniqueIdentifier)
{
    std::string plain;
    // White space goes from the middle too, not only the ends.
    for (const char c : uniqueIdentifier)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            plain += c;
    return {Sha1(plain), kIdpfLength};
}

std::optional<FontObfuscation> AdobeObfuscation(const std::string& identifier)
{
    const auto first = identifier.find_first_not_of(" \t\r\n");
    const auto last = identifier.find_last_not_of(" \t\r\n");
    std::string text = first == std::string::npos ? std::string() : identifier.substr(first, last - first + 1);
    const std::string prefix = "urn:uuid:";
    // The size test keeps the comparison inside text. Only text is lowered, so prefix must stay
    // lower-case; "URN:UUID:" matches too.
    if (text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
            return a == tolower(static_cast<unsigned char>(b));
        }))
        text.erase(0, prefix.size());
    std::string hex;
    for (const char c : text) {
        if (c == '-' || c == ':')
            continue;
        // Blanks inside the identifier end up here and reject it, since only the ends were
        // trimmed.
        if (!isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        hex += c;
    }
    if (hex.size() != 32)
        return std::nullopt;
    std::string key;
    // Two digits make one byte, so "1f" becomes 31. The checks above leave stoi nothing it could
    // throw on.
    for (size_t i = 0; i < hex.size(); i += 2)
        key += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return FontObfuscation{key, kAdobeLength};
}

void Deobfuscate(std::string& data, const FontObfuscation& obfuscation)
{
    // An empty key would make the modulo below divide by zero.
    if (obfuscation.key.empty())
        return;
    const size_t length = std::min(data.size(), obfuscation.length);
    for (size_t i = 0; i < length; ++i)
        data[i] = static_cast<char>(data[i] ^ obfuscation.key[i % obfuscation.key.size()]);
}

} // namespace ebook

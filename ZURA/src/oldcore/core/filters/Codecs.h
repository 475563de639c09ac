#pragma once
// The small codecs of the PDF filter set: RunLength, ASCII85 and ASCIIHex.
// Each takes (bytes, length) and returns a new array (freed by the caller with
// delete[]) and its length with a success flag; decoders return the bytes
// decoded so far even when they fail.
#include <cstdint>
#include <string>

namespace Core {

bool RunLengthDecode(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength);
bool RunLengthEncode(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength);

bool ASCII85Decode(const uint8_t* text, int32_t length, uint8_t*& out, int32_t& outLength);
bool ASCII85Encode(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength);

bool ASCIIHexDecode(const uint8_t* text, int32_t length, uint8_t*& out, int32_t& outLength);
bool ASCIIHexEncode(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength);

// The six bytes that text codecs skip between their characters, the same
// white space that PDF syntax knows: NUL, tab, line feed, form feed,
// carriage return and space.
constexpr bool IsWhiteSpaceByte(uint8_t c)
{
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// Two upper-case hexadecimal digits.
std::string ByteToHex(uint8_t byte);

} // namespace Core

// Internal conversion routines behind the exported SLConvert* functions.
// Each works in two passes over the same code: counting (out == nullptr) and
// writing, so the length query and the fill always agree.
#pragma once
#include <cstddef>
#include <cstdint>

namespace charsetkit {

// Outcome of one conversion pass.
enum class Status { Ok, InvalidInput };

// Decodes strict UTF-8 into UTF-16. Writes to out when it is not null.
// *produced receives the number of UTF-16 units.
Status Utf8ToUtf16(const unsigned char* in, std::size_t length, char16_t* out, std::size_t* produced);

// Encodes strict UTF-16 (pairs only, no lone surrogate) into UTF-8.
Status Utf16ToUtf8(const char16_t* in, std::size_t length, unsigned char* out, std::size_t* produced);

// Windows-1252 byte to its code point (every byte maps, see Windows1252.cpp).
char16_t Windows1252ToUnicode(unsigned char byte);

// A code point to its Windows-1252 byte; false when the code page has none.
bool UnicodeToWindows1252(char32_t codePoint, unsigned char* byte);

} // namespace charsetkit

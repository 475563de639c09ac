// Conversions between the byte strings of the PDF layer and the wide
// (UTF-16) strings of the document model.
//
// "ANSI" is the system's one-byte code page, Windows-1252 here; characters
// it cannot hold become '?'. UTF-8 input is converted leniently: malformed
// sequences become U+FFFD, never an error.
#pragma once

#include <cstdint>
#include <locale>
#include <string>

namespace Core {

// Both convert up to the first NUL: an embedded NUL cuts the text there.
std::u16string AnsiToWString(const std::string& text);
std::string WStringToAnsi(const std::u16string& text);

// Both convert the whole string, embedded NULs included.
std::u16string Utf8ToWString(const std::string& text);
std::string WStringToUtf8(const std::u16string& text);

// Strict forms for text that must not change on the way, such as paths:
// false, with the result untouched, for malformed input (bytes that are not
// UTF-8, a lone surrogate). These are the only functions here that fail.
bool Utf8ToWStringStrict(const std::string& text, std::u16string& result);
bool WStringToUtf8Strict(const std::u16string& text, std::string& result);

// Each byte (taken as unsigned) widened by the locale's wide character type;
// a byte the locale cannot widen keeps its own value (Latin-1).
std::u16string WidenString(const std::string& text, const std::locale& locale);

// Big-endian 16-bit units; an odd last byte is paired with a zero low byte.
std::u16string Utf16BEToWString(const std::string& bytes);

// Plain signed decimal text, independent of any locale.
std::string Int64ToString(int64_t value);

// Whether part occurs anywhere in text.
inline bool Contains(const std::u16string& text, const std::u16string& part)
{
    return text.find(part) != std::u16string::npos;
}

} // namespace Core

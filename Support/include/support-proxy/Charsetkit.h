// Conversions between 8-bit strings and UTF-16 strings through charsetkit.
// Each throws a ServiceObjectException with charsetkit's result as its code
// when the converter refuses the text.
#pragma once
#include <string>
#include <string_view>

namespace Charsetkit {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// The ANSI code page is Windows-1252 (every byte round-trips).
std::u16string AcpToWide(std::string_view ansi);
std::string WideToAcp(std::u16string_view wide);

} // namespace Charsetkit

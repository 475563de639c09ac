// A small formatter for the "%1%" message templates: positional arguments,
// numbers written in decimal without locale.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace SODetails {

// Replaces each "%N%" (N from 1) by the N-th argument; "%%" gives "%".
// A placeholder without an argument is left as it stands.
std::u16string FormatPositional(std::u16string_view pattern, std::initializer_list<std::u16string_view> args);

std::u16string DecimalText(int64_t value);
// Widens 8-bit text byte by byte; meant for ASCII names and messages.
std::u16string WidenAscii(std::string_view text);

} // namespace SODetails

#pragma once
#include <string>

namespace hubloader {

// "modules" beside the running program, or "../modules" from the program's
// folder when only that exists (programs in bin/, modules in modules/).
std::string DefaultModulesRoot();

// Conversions through charsetkit; false for text that is not valid.
bool ToUtf8(const char16_t* text, std::string* out);
bool ToUtf16(const std::string& text, std::u16string* out);
// UTF-8 -> ANSI code page (a character it cannot hold becomes '?').
bool ToAnsi(const std::string& text, std::string* out);

} // namespace hubloader

#pragma once
#include <string>

namespace hubloader {

// "modules" beside the running program, or "../modules" from the program's
// folder when only that exists (programs in bin/, modules in modules/).
std::string DefaultModulesRoot();

// UTF-16 <-> UTF-8 through charsetkit; false for text that is not valid.
bool ToUtf8(const char16_t* text, std::string* out);
bool ToUtf16(const std::string& text, std::u16string* out);

} // namespace hubloader

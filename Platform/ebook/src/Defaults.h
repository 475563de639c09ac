// The engine's built-in defaults: the element display rules under every
// sheet, and the declarations behind the "$name.all" style macros.
#pragma once

#include <string>

namespace ebook {

// The engine's own sheet, under the user style sheet.
const std::string& DefaultElementSheet();

// Replaces every "$name.all" macro of a sheet by the declarations kept under
// "styles.name."; an unknown macro is removed.
std::string ExpandStyleMacros(const std::string& css);

} // namespace ebook

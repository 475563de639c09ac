// Whether an optional component of the suite is installed: here a
// component is its desktop entry, installed when the entry is in an XDG
// applications folder ($XDG_DATA_HOME, then each of $XDG_DATA_DIRS).
#pragma once
#include <string>

namespace WinCommon {

// `desktopEntry` is a file name such as "zura-browserpeek.desktop"; an empty
// name, or one with a slash, is never installed.
bool IsComponentInstalled(const std::string& desktopEntry);

} // namespace WinCommon

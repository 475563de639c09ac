#pragma once

// Reading the Type 1 programs of the standard fonts from their files.

#include <string>
#include <string_view>

namespace Core {

// Overrides the folder of the standard programs (see DefaultStandardFontFolder).
inline constexpr const char* kStandardFontFolderVariable = "ZURA_STANDARD_FONTS_DIR";
// Where Debian's fonts-urw-base35 puts its programs in PFB form.
inline constexpr const char* kDebianStandardFontFolder = "/usr/share/fonts/X11/Type1";

// The whole file fileName of folder, checked to be a PFB file. Throws
// StandardFontError naming fontName, the file and the remedy.
std::string ReadStandardFontProgram(const std::string& folder, std::string_view fileName, std::string_view fontName);

// Empty when bytes are one whole PFB file: segments of type 1 (ASCII) or 2
// (binary), each 128, type, 32-bit little-endian length and that many bytes,
// an ASCII segment first, and the end marker 128 3 as the last two bytes.
// Otherwise what is wrong, in a few words.
std::string FindPfbLayoutFault(std::string_view bytes);

} // namespace Core

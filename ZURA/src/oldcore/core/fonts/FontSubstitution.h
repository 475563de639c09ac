// Where fonts meet installed fonts: the names a font is known by (without the
// subset tag PDF writers put in front of BaseFont names), the installed face
// that best replaces a font whose program is missing, and the installed face
// chosen for a character by its script.
#pragma once

#include "fonts/SystemFonts.h"

#include <array>
#include <set>
#include <string>
#include <vector>

namespace Core {

struct CIDSystemInfo;
struct FontDescription;
class FreeTypeFace;

// Each name that is a six-capital subset tag, '+' and more ("ABCDEF+Arial")
// enters the set without the tag; other names enter unchanged.
std::set<std::u16string> StripSubsetPrefixes(const std::vector<std::u16string>& names);
// The set of one name (tag stripped); empty for an empty name.
std::set<std::u16string> GetNameSet(const std::u16string& name);
// The names a font with a face is known by: the face's family (or the
// font's own name when the face has none), and the face's styled name.
std::set<std::u16string> GetFaceNameSet(const FreeTypeFace& face, const std::u16string& fontName);

// The styles tried, first to last, for a requested style (0 regular, 1 bold,
// 2 italic, 3 bold italic): the nearest style first.
const std::array<int, 4>& StyleFallbackOrder(int style);

// The installed face that replaces a font without a usable program, found
// by its name (UTF-8: the descriptor's FontName, or the BaseFont), its
// descriptor's family, weight and italic flag, and, for a CID font, the
// ordering of its character collection (may be null). False when nothing
// fits well enough. The process-wide catalogue must exist.
bool MatchSystemFont(const std::string& name, const FontDescription& descriptor, const CIDSystemInfo* ordering,
    SystemFonts::FontEntry& entry);

// The installed face for a character the current font cannot show, chosen
// by the character's Unicode block and whether the current font is a serif
// font: the family a Windows system would use, then the families Linux
// systems install for the same script. A face that has a glyph for the
// character is preferred. False when none is installed.
bool FindScriptFallbackFont(char16_t character, bool serif, SystemFonts::FontEntry& entry);

// The same over a given catalogue (tests give their own).
bool FindScriptFallbackFont(SystemFonts& fonts, char16_t character, bool serif, SystemFonts::FontEntry& entry);
bool MatchSystemFont(SystemFonts& fonts, const std::string& name, const FontDescription& descriptor,
    const CIDSystemInfo* ordering, SystemFonts::FontEntry& entry);

// The first face of an installed family, preferring TrueType outlines and
// then the regular style; list.end() when the family is not installed.
SystemFonts::FontList::const_iterator FindFamilyFace(const SystemFonts::FontList& list, const std::u16string& family);

} // namespace Core

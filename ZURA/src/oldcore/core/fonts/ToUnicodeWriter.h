// The ToUnicode stream of a Type 0 font made from an installed TrueType font:
// its codes are two-byte glyph indices (Identity-H), so the CMap maps each
// used two-byte code to one UTF-16 unit, so that text shown with the subset
// font can be extracted again.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace Core {

// The complete CMap text for the glyphs of glyphToUnicode whose two-byte code
// is in usedCodes, in glyph order, in bfchar blocks of at most 100 entries.
std::string WriteToUnicodeCMap(const std::map<std::uint16_t, std::uint16_t>& glyphToUnicode,
    const std::set<std::string>& usedCodes);

// The CMap text of a font made from an installed file, which maps every
// glyph of the face: the same blocks, in a spaced layout ("<0003> <0020>"),
// and an empty map gives one block of 0 entries.
std::string WriteIdentityToUnicodeCMap(const std::map<std::uint16_t, std::uint16_t>& glyphToUnicode);

} // namespace Core

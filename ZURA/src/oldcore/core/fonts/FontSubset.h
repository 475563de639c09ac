// Cutting a font program down to the glyphs a document uses, for embedding.
// Glyph indices stay as they were (the glyphs left out become empty), so
// codes that name glyphs directly (Identity-H without a CIDToGIDMap) keep
// naming the same glyphs.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace Core {

// The program of one face of program (a single font or a collection),
// holding the given glyphs, glyph 0 and the glyphs composite glyphs are made
// of, with their advances, and without layout tables (substitution,
// positioning, kerning: a PDF positions every glyph itself). The same input
// gives the same bytes. Empty when the program or the face cannot be read or
// the subset cannot be made; glyph indices the face lacks are passed over.
std::optional<std::string> SubsetFontProgram(const std::string& program, unsigned faceIndex,
    const std::set<std::uint32_t>& glyphs);

// One face of a program (a collection, usually) as a font of its own, with
// every glyph and character map entry and without layout tables. Empty when
// the program or the face cannot be read.
std::optional<std::string> ExtractFontFace(const std::string& program, unsigned faceIndex);

} // namespace Core

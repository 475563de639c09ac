#pragma once

// The glyph widths of the 14 standard fonts, generated at build time from
// Adobe's AFM files (generate_widths.py).

#include <cstddef>
#include <span>

namespace Core {

struct StandardGlyphWidth {
    const char* name;
    float width;
};

// The glyphs of table entry index in the order of its AFM file; empty for an
// index past the table.
std::span<const StandardGlyphWidth> StandardGlyphWidths(std::size_t index);

} // namespace Core

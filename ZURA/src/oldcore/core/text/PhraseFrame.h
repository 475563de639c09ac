// The frame the text model measures a phrase in: its upright frame, where
// the phrase's text runs left to right and its lines follow each other
// downwards. For text set horizontally that is the phrase's own rendering
// frame (CPhrase's measures are returned unchanged). Text in vertical
// writing runs down its column, and columns follow each other from right to
// left: its frame is the page turned back so that the column runs left to
// right, and the column to its left comes below it. A vertical phrase is
// measured there as a line: its length is the sum of the glyphs' vertical
// displacements (the font's vertical metrics with the spacings), it reaches
// half an em to each side of the column's middle (where a glyph's vertical
// origin lies), and that middle is its baseline.
#pragma once

#include "base/Matrix.h"
#include "base/Point.h"
#include "base/Rectangle.h"
#include "base/Tetragon.h"

#include <cstddef>

namespace Core {

class CPhrase;
class CSymbol;

// The phrase's font writes vertically.
bool IsVerticalPhrase(const CPhrase& phrase);

// From the phrase's line space to the page: the phrase's line matrix (its
// element matrix, flipped in y where the font flips its glyphs), or for
// vertical writing the element matrix turned a quarter so that line space's
// x axis runs down the column (line space's x is text space's -y, its y
// text space's x).
Math::Matrix LineSpaceToPage(const CPhrase& phrase);

// From the phrase's line space into its upright frame; its translation is
// the phrase's upright origin, the point the text model measures runs from.
Math::Matrix UprightFrame(const CPhrase& phrase);

inline Math::Point UprightOrigin(const CPhrase& phrase)
{
    const Math::Matrix r = UprightFrame(phrase);
    return {r.e, r.f};
}

// How far the symbol moves the pen along its line, in line space.
float LineAdvance(const CPhrase& phrase, const CSymbol& symbol);

// The phrase's extent above (ascent) and below (descent, negative) its
// baseline in line space: the font's ascent and descent, or half an em to
// each side of the column's middle.
float LineAscent(const CPhrase& phrase);
float LineDescent(const CPhrase& phrase);

// The upright length of the phrase's advances.
float UprightWidth(const CPhrase& phrase);
// The upright box of the phrase: its advances from its descent to its
// ascent.
Math::Rectangle UprightBox(const CPhrase& phrase);
// The upright box of one symbol; the index must lie below the symbol count.
Math::Rectangle UprightSymbolBox(const CPhrase& phrase, std::size_t index);
// The upright advance of one space (of the font, with the spacings); 0 when
// the font has no space.
float UprightSpaceWidth(const CPhrase& phrase);
// The upright advance of the phrase's widest symbol.
float UprightMaxSymbolWidth(const CPhrase& phrase);
// The quad of a symbol on the page, corners p0 to p3 at (start, ascent),
// (end, ascent), (start, descent) and (end, descent) of line space.
Math::Tetragon PageSymbolQuad(const CPhrase& phrase, std::size_t index);
// The box of the phrase on the page.
Math::Rectangle PageBox(const CPhrase& phrase);

// Moves the phrase so that its upright origin lies at the point; its turn,
// scale and mirroring stay.
void MoveUprightOriginTo(CPhrase& phrase, const Math::Point& origin);

} // namespace Core

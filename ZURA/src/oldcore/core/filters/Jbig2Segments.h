#pragma once
// A look at the segment headers of embedded JBIG2 data before the decoder
// runs: a page whose segments ask for more work than it can show is refused.
// The decoder's time grows with the sizes and counts the segments announce
// (region areas, glyph placements, symbols, halftone cells), which a few
// hundred bytes can set to billions; its memory is bounded elsewhere.
#include <cstdint>
#include <string>

namespace Core {

// False when the segments (globals and page data joined, no file header)
// announce a region larger than the page, a region, symbol or placement
// count beyond the page's area, or regions covering the page more than
// Limits::kMaxJbig2PageCoverage times over; also when no page is described.
// `pixelLimit` bounds the area of a page whose height is left open (striped).
// Segments that cannot be read end the look: the decoder stops there too.
bool Jbig2WorkFits(const uint8_t* data, int64_t length, int64_t pixelLimit);

// The segments (globals and page data joined, no file header) with their
// intermediate generic regions made immediate ones, which the installed
// decoder can do: it stops the page at the first intermediate one (it
// leaves that kind unimplemented), so that the page comes out white, or as
// noise where a later refinement refines what is not there. Each such
// region is put on the page in place of what lies there, and a refinement
// of it (or of a refinement of it) refines that part of the page instead,
// an intermediate refinement also put in place: the page then shows what a
// decoder of intermediate regions shows, unless other regions overlap
// theirs. Empty when the data has no intermediate generic region.
std::string Jbig2WithImmediateRegions(const uint8_t* data, int64_t length);

} // namespace Core

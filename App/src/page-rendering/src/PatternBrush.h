// Brushes of PDF patterns met as a fill or stroke colour: a shading
// pattern paints its shading's brush in pattern space; a tiling pattern's
// cell is drawn into a bitmap of its own and repeated by a bitmap brush
// (for an uncoloured pattern, the bitmap masks a brush of the colour).
#pragma once
#include "ElementDrawing.h"

namespace paintkit {

// A cell wider or taller than this many pattern-space units is drawn cell
// by cell over the visible area instead of once into a repeated bitmap.
constexpr float kLargeCell = 1024.0f;
// The largest side of a small pattern's cell bitmap, in pixels.
constexpr int32_t kMaxCellPixels = 2048;
// The most cells one large pattern draws: with a tiny step the grid is
// thinned (every second, fourth ... cell along the denser direction) to a
// bounded approximation.
constexpr double kMaxTileCells = 16384;

BrushPair MakeShadingPatternBrush(const DrawingState& state, PDEPattern pattern, int32_t intent, float alpha,
    const gfx::GMatrix& base);
BrushPair MakeTilingPatternBrush(const DrawingState& state, PDEPattern pattern, uint32_t underlying,
    const gfx::GMatrix& base);

// The grid of cell origins that covers `area` (x0, y0, x1, y1 in pattern
// space): the first origin, the spacing and the number of cells along each
// direction. No cells for a step of 0 or one that is not finite.
struct TileGrid {
    float x0 = 0;
    float y0 = 0;
    float stepX = 0;
    float stepY = 0;
    int64_t columns = 0;
    int64_t rows = 0;
};
TileGrid MakeTileGrid(float xStep, float yStep, const gfx::GRect& area);

// Draws every cell of the grid over `area` into the state's target, whose
// transform maps pattern space.
void TileCells(DrawingState& state, PDEContent content, float xStep, float yStep, const gfx::GRect& area,
    const RenderCancelCallback* cancel);

} // namespace paintkit

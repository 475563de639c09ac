// Brushes of PDF patterns met as a fill or stroke colour: a shading
// pattern paints its shading's brush in pattern space, within the shading's
// bounding box; a tiling pattern's period (one step by one step of the
// tiled plane) is drawn into a bitmap of its own at the device's resolution
// and repeated by a bitmap brush, so that the number of cells on the page
// costs nothing (for an uncoloured pattern, the bitmap masks a brush of the
// colour).
#pragma once
#include "ElementDrawing.h"

namespace paintkit {

// The largest side of a pattern's period bitmap, in pixels. A period larger
// than this on the device is drawn cell by cell over the visible area
// instead, when that takes at most kMaxTileCells cells (few cells of that
// size fit on a page); otherwise it is drawn more coarsely.
constexpr int32_t kMaxCellPixels = 2048;
constexpr double kMaxTileCells = 16384;
// The most cells along each axis drawn into a period bitmap. Cells larger
// than the step overlap, and every cell whose box reaches into the bitmap's
// periods is drawn there; past this many, those nearest its corner are.
constexpr int32_t kMaxPeriodCellsPerAxis = 48;
// An upright pattern's bitmap holds up to this many periods along each
// axis, so that together they span a whole number of device pixels (at
// 150 dpi a period of whole points takes up to 12).
constexpr int32_t kMaxAlignedPeriods = 16;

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

// The cells along one axis (multiples of `step`) whose box [low, high]
// reaches into [start, start + length): at most kMaxPeriodCellsPerAxis of
// them, those nearest `start` kept. `first` and `count` are the multiples.
struct PeriodCells {
    int64_t first = 0;
    int64_t count = 0;
};
PeriodCells CellsIntoSpan(double step, double low, double high, double start, double length);

// Draws every cell of the grid into the state's target, whose transform
// maps pattern space, each clipped to the cell's box.
void TileCells(DrawingState& state, PDEContent content, const TileGrid& grid, const gfx::GRect& box);

} // namespace paintkit

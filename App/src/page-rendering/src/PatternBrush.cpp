// Pattern brushes: shading patterns and tiling patterns.
#include "PatternBrush.h"

#include "PaintCalls.h"
#include "ShadingBrush.h"

#include <algorithm>
#include <cmath>

namespace paintkit {

namespace {

// Whole pixels for a side of `size` units, at least one and at most the
// largest bitmap side.
int32_t Pixels(float size)
{
    const double whole = std::ceil(double(std::fabs(size)));
    if (!(whole >= 1)) {
        return 1;
    }
    return int32_t(std::min(whole, double(graphics::kMaxBitmapSide)));
}

// Bitmap pixels per pattern-space unit along an axis that the pattern
// matrix maps to (dx, dy) on the device: the axis's device length, within
// what keeps a cell of `cell` units at most kMaxCellPixels wide.
float CellScale(float dx, float dy, float cell)
{
    const float device = std::hypot(dx, dy);
    const float bound = cell > 0 ? float(kMaxCellPixels) / cell : 1.0f;
    const float scale = std::min(device, bound);
    return std::isfinite(scale) && scale > 0 ? scale : 1.0f;
}

} // namespace

BrushPair MakePatternBrush(const DrawingState& state, PDEPattern pattern, int32_t intent, float alpha,
    uint32_t underlying, const gfx::GMatrix& patternMatrix)
{
    int32_t type = 0;
    PK_READ(PDEPatternGetType)(pattern, &type);
    switch (type) {
    case 1: return MakeTilingPatternBrush(state, pattern, underlying, patternMatrix);
    case 2: return MakeShadingPatternBrush(state, pattern, intent, alpha, patternMatrix);
    default: return BrushPair{gfx::CreateSolidBrush(state.Graphics(), 0xFF000000u), {}};
    }
}

BrushPair MakeShadingPatternBrush(const DrawingState& state, PDEPattern pattern, int32_t intent, float alpha,
    const gfx::GMatrix& base)
{
    ServiceObject* graphics = state.Graphics();
    paint::ShadingHandle shading;
    PK_READ(PDEShadingPatternGetShading)(pattern, shading.Out());
    if (!shading) {
        return BrushPair{gfx::CreateSolidBrush(graphics, 0xFF000000u), {}};
    }
    PDEMatrix p{1, 0, 0, 1, 0, 0};
    PK_READ(PDEShadingPatternGetMatrix)(pattern, &p);
    // The pattern's own graphics state is not applied.
    return BrushPair{MakeShadingBrush(graphics, intent, alpha, gfx::Concat(gfx::ToMatrix(p), base), shading.get()), {}};
}

BrushPair MakeTilingPatternBrush(const DrawingState& state, PDEPattern pattern, uint32_t underlying,
    const gfx::GMatrix& base)
{
    ServiceObject* graphics = state.Graphics();
    // A cell that paints with its own pattern would draw itself without
    // end: past the nesting bound a pattern paints nothing.
    if (state.depth >= kMaxNesting) {
        return BrushPair{gfx::CreateSolidBrush(graphics, 0x00000000u), {}};
    }
    SLRectF box{};
    float xStep = 0;
    float yStep = 0;
    PDEMatrix p{1, 0, 0, 1, 0, 0};
    PK_READ(PDETilingPatternGetBBox)(pattern, &box);
    PK_READ(PDETilingPatternGetXStep)(pattern, &xStep);
    PK_READ(PDETilingPatternGetYStep)(pattern, &yStep);
    PK_READ(PDETilingPatternGetMatrix)(pattern, &p);

    const float cellW = std::max(std::fabs(xStep), std::fabs(box.right - box.left));
    const float cellH = std::max(std::fabs(yStep), std::fabs(box.top - box.bottom));
    const bool large = cellW > kLargeCell || cellH > kLargeCell;
    const gfx::GRectI& vi = state.Rect();
    const gfx::GRect v{float(vi.x0), float(vi.y0), float(vi.x1), float(vi.y1)};
    // Pattern space to device space.
    const gfx::GMatrix m = gfx::Concat(gfx::ToMatrix(p), base);
    // A small cell is drawn at the device's resolution (as many pixels per
    // unit as one pattern-space unit spans on the device, within a bound),
    // with a whole number of pixels per cell, so that the bitmap repeats
    // exactly every cell and its edges stay as sharp as the page's.
    const int32_t width = large ? Pixels(v.x1 - v.x0) : Pixels(cellW * CellScale(m.a, m.b, cellW));
    const int32_t height = large ? Pixels(v.y1 - v.y0) : Pixels(cellH * CellScale(m.c, m.d, cellH));
    const float scaleX = large || !(cellW > 0) ? 1.0f : float(width) / cellW;
    const float scaleY = large || !(cellH > 0) ? 1.0f : float(height) / cellH;
    const gfx::GMatrix cellScale{scaleX, 0, 0, scaleY, 0, 0};

    const graphics::BitmapProps props{width, height, graphics::kFormatPargb32, 96.0f, 96.0f};
    ServiceObject* made = nullptr;
    gfx::service::CreateBitmap(graphics, &props, &made);
    const gfx::ObjectPtr bitmap(made);
    made = nullptr;
    gfx::service::CreateBitmapRenderTarget(graphics, bitmap.get(), int32_t(1), &made);
    const gfx::ObjectPtr cellTarget(made);
    gfx::target::BeginPaint(cellTarget.get());
    gfx::target::Clear(cellTarget.get(), uint32_t(0));

    // The visible rectangle brought back into pattern space.
    gfx::GMatrix inverse;
    InvertMatrix(m, &inverse);
    const gfx::GRect area = MapBox(inverse, SLRectF{v.x0, v.y1, v.x1, v.y0});

    const gfx::GRectI cellRect{0, 0, width, height};
    DrawingState cell(gfx::ObjectPtr::Share(graphics), cellTarget, &cellRect, state.ConfigHandle());
    cell.depth = state.depth + 1;
    ContentHandle content;
    PK_READ(PDETilingPatternGetContent)(pattern, content.Out());
    if (large) {
        gfx::target::SetTransform(cellTarget.get(), static_cast<const gfx::GMatrix*>(nullptr));
        gfx::target::TranslateTransform(cellTarget.get(), -v.x0, -v.y0);
        gfx::MultiplyTransform(cellTarget.get(), m);
        cell.patternMatrix = gfx::GetTransform(cellTarget.get());
        TileCells(cell, content.get(), xStep, yStep, area, nullptr);
    } else if (content) {
        // One cell at its pattern-space coordinates, scaled to the bitmap.
        gfx::SetTransform(cellTarget.get(), cellScale);
        cell.patternMatrix = cellScale;
        WalkContent(cell, content.get(), nullptr, nullptr);
    }
    gfx::target::EndPaint(cellTarget.get());

    const graphics::BitmapBrushProps brushProps{
        large ? graphics::kInterpolationNearest : graphics::kInterpolationLinear, graphics::kExtendWrap,
        graphics::kExtendWrap};
    const gfx::GMatrix brushMatrix =
        large ? gfx::GMatrix{1, 0, 0, 1, v.x0, v.y0} : gfx::Concat(gfx::GMatrix{1 / scaleX, 0, 0, 1 / scaleY, 0, 0}, m);
    made = nullptr;
    gfx::service::CreateBitmapBrush(graphics, bitmap.get(), 1.0f, &brushProps, &brushMatrix, &made);
    gfx::ObjectPtr brush(made);

    int32_t paintType = 0;
    PK_READ(PDETilingPatternGetPaintType)(pattern, &paintType);
    if (paintType == 2) {
        // Uncoloured: the cell's coverage masks the colour given with it.
        return BrushPair{gfx::CreateSolidBrush(graphics, underlying), std::move(brush)};
    }
    return BrushPair{std::move(brush), {}};
}

TileGrid MakeTileGrid(float xStep, float yStep, const gfx::GRect& area)
{
    TileGrid grid;
    const double sx = std::fabs(double(xStep));
    const double sy = std::fabs(double(yStep));
    if (!(sx > 0) || !(sy > 0) || !std::isfinite(sx) || !std::isfinite(sy)) {
        return grid;
    }
    const double x0 = std::floor(area.x0 / sx) * sx;
    const double y0 = std::floor(area.y0 / sy) * sy;
    double stepX = sx;
    double stepY = sy;
    double columns = std::ceil((area.x1 - x0) / stepX);
    double rows = std::ceil((area.y1 - y0) / stepY);
    if (!std::isfinite(columns) || !std::isfinite(rows) || !std::isfinite(x0) || !std::isfinite(y0) || columns <= 0
        || rows <= 0) {
        return grid;
    }
    // Too many cells: the denser direction keeps every second cell, until
    // the grid is within the bound. The origins stay on the pattern's grid.
    while (columns * rows > kMaxTileCells) {
        if (columns >= rows) {
            stepX *= 2;
            columns = std::ceil((area.x1 - x0) / stepX);
        } else {
            stepY *= 2;
            rows = std::ceil((area.y1 - y0) / stepY);
        }
    }
    grid.x0 = float(x0);
    grid.y0 = float(y0);
    grid.stepX = float(stepX);
    grid.stepY = float(stepY);
    grid.columns = int64_t(columns);
    grid.rows = int64_t(rows);
    return grid;
}

void TileCells(DrawingState& state, PDEContent content, float xStep, float yStep, const gfx::GRect& area,
    const RenderCancelCallback* cancel)
{
    if (content == nullptr) {
        return;
    }
    const TileGrid grid = MakeTileGrid(xStep, yStep, area);
    ServiceObject* target = state.Target();
    gfx::target::TranslateTransform(target, grid.x0, grid.y0);
    // Counted, not accumulated: a step below the precision of the
    // coordinates would otherwise never reach the end of the area.
    for (int64_t row = 0; row < grid.rows; ++row) {
        {
            ScopedRenderState scoped(target);
            for (int64_t column = 0; column < grid.columns; ++column) {
                WalkContent(state, content, nullptr, cancel);
                gfx::target::TranslateTransform(target, grid.stepX, 0.0f);
            }
        }
        gfx::target::TranslateTransform(target, 0.0f, grid.stepY);
    }
}

} // namespace paintkit

// Pattern brushes: shading patterns and tiling patterns.
#include "PatternBrush.h"

#include "PaintCalls.h"
#include "ShadingBrush.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace paintkit {

namespace {

// A bitmap of `width` by `height` transparent pixels and an open target
// drawing into it.
struct CellBitmap {
    gfx::ObjectPtr bitmap;
    gfx::ObjectPtr target;
};

CellBitmap MakeCellBitmap(ServiceObject* graphics, int32_t width, int32_t height)
{
    CellBitmap cell{gfx::CreateBitmap(graphics, width, height, graphics::kFormatPargb32), {}};
    ServiceObject* made = nullptr;
    gfx::service::CreateBitmapRenderTarget(graphics, cell.bitmap.get(), int32_t(1), &made);
    cell.target = gfx::ObjectPtr(made);
    gfx::target::BeginPaint(cell.target.get());
    gfx::target::Clear(cell.target.get(), uint32_t(0));
    return cell;
}

gfx::ObjectPtr MakeBitmapBrush(ServiceObject* graphics, ServiceObject* bitmap, int32_t interpolation, int32_t extend,
    const gfx::GMatrix& matrix)
{
    const graphics::BitmapBrushProps props{interpolation, extend, extend};
    ServiceObject* made = nullptr;
    gfx::service::CreateBitmapBrush(graphics, bitmap, 1.0f, &props, &matrix, &made);
    return gfx::ObjectPtr(made);
}

// Whole pixels for a side of `size` device pixels: at least one, at most
// kMaxCellPixels.
int32_t PeriodPixels(double size)
{
    const double whole = std::ceil(size);
    return whole >= 1 ? int32_t(std::min(whole, double(kMaxCellPixels))) : 1;
}

// A column of a brush matrix that maps a bitmap axis one pixel wide: the
// bitmap does not change along it, so only its direction matters. A column
// shorter than a device pixel is made one pixel long, which keeps the brush
// invertible however small the pattern is drawn; without a direction it is
// taken at a right angle to the other column.
void WidenColumn(float& x, float& y, float otherX, float otherY)
{
    double length = std::hypot(double(x), double(y));
    if (!(length > 0) || !std::isfinite(length)) {
        x = -otherY;
        y = otherX;
        length = std::hypot(double(x), double(y));
        if (!(length > 0) || !std::isfinite(length)) {
            x = 1;
            y = 0;
            return;
        }
    }
    if (length < 1) {
        x = float(x / length);
        y = float(y / length);
    }
}

// The device box of the shading's /BBox as a mask brush: opaque inside,
// transparent outside (a transparent border beyond the box's pixels, which
// the clamped brush repeats).
gfx::ObjectPtr BoxMask(const DrawingState& state, const SLRectF& box, const gfx::GMatrix& m)
{
    ServiceObject* graphics = state.Graphics();
    const gfx::GRect bounds = MapBox(m, box);
    const bool finite =
        std::isfinite(bounds.x0) && std::isfinite(bounds.y0) && std::isfinite(bounds.x1) && std::isfinite(bounds.y1);
    const gfx::GRectI area = finite ? IntersectRect(Widen(bounds), state.Rect()) : gfx::GRectI{};
    const int32_t width = area.x1 - area.x0;
    const int32_t height = area.y1 - area.y0;
    if (width <= 0 || height <= 0) {
        return gfx::CreateSolidBrush(graphics, 0x00000000u);
    }
    const CellBitmap mask = MakeCellBitmap(graphics, width + 2, height + 2);
    gfx::target::SetTransform(mask.target.get(), static_cast<const gfx::GMatrix*>(nullptr));
    gfx::target::TranslateTransform(mask.target.get(), float(1 - area.x0), float(1 - area.y0));
    gfx::MultiplyTransform(mask.target.get(), m);
    const gfx::GRect rect{box.left, box.bottom, box.right, box.top};
    gfx::ObjectPtr geometry = gfx::CreateGeometry(graphics);
    gfx::geometry::Rectangle(geometry.get(), &rect);
    const gfx::ObjectPtr opaque = gfx::CreateSolidBrush(graphics, 0xFFFFFFFFu);
    gfx::target::FillGeometry(mask.target.get(), geometry.get(), opaque.get());
    gfx::target::EndPaint(mask.target.get());
    return MakeBitmapBrush(graphics, mask.bitmap.get(), graphics::kInterpolationNearest, graphics::kExtendClamp,
        gfx::GMatrix{1, 0, 0, 1, float(area.x0 - 1), float(area.y0 - 1)});
}

// How one bitmap holds the tiled plane: `columns` by `rows` periods from
// the pattern-space corner (x0, y0), drawn with `content` (pattern space to
// bitmap pixels) and repeated by the brush with `brush` (bitmap pixels to
// device).
struct PeriodPlan {
    int32_t width = 1;
    int32_t height = 1;
    double x0 = 0;
    double y0 = 0;
    int32_t columns = 1;
    int32_t rows = 1;
    gfx::GMatrix content;
    gfx::GMatrix brush;
};

// The fewest periods (at most kMaxAlignedPeriods) whose length in device
// pixels is a whole number, within a hundredth of a pixel, else the number
// that comes nearest; and that length. The remainder is stretched over
// every repetition, so that it shifts the bitmap's pixels off the device's
// more the farther they are repeated.
std::pair<int32_t, int32_t> WholePixelPeriods(double period)
{
    int32_t best = 1;
    double bestError = 1;
    for (int32_t n = 1; n <= kMaxAlignedPeriods && n * period <= kMaxCellPixels && bestError > 0.01; ++n) {
        const double error = std::fabs(n * period - std::round(n * period));
        if (error < bestError) {
            best = n;
            bestError = error;
        }
    }
    return {best, int32_t(std::max(1.0, std::round(best * period)))};
}

// A pattern drawn upright (no rotation or skew) with periods of at least a
// pixel: the bitmap's pixels are the device's own. Its corner sits on a
// whole device pixel and it spans periods that come to a whole number of
// pixels (stretched by the remainder when none do), so that the brush
// repeats it by whole pixels and nothing is resampled.
bool PlanAligned(const gfx::GMatrix& m, double stepX, double stepY, PeriodPlan& plan)
{
    const double periodX = stepX * std::fabs(double(m.a));
    const double periodY = stepY * std::fabs(double(m.d));
    if (m.b != 0 || m.c != 0 || !(periodX >= 1) || !(periodY >= 1) || periodX > kMaxCellPixels
        || periodY > kMaxCellPixels || !std::isfinite(double(m.e)) || !std::isfinite(double(m.f))) {
        return false;
    }
    const auto [columns, width] = WholePixelPeriods(periodX);
    const auto [rows, height] = WholePixelPeriods(periodY);
    const double ox = std::floor(double(m.e));
    const double oy = std::floor(double(m.f));
    const double sx = width / (columns * periodX);
    const double sy = height / (rows * periodY);
    plan.width = width;
    plan.height = height;
    plan.columns = columns;
    plan.rows = rows;
    // The pattern-space corner of the device pixels [ox, ox + span).
    const double ax = (ox - m.e) / m.a;
    const double ay = (oy - m.f) / m.d;
    plan.x0 = m.a > 0 ? ax : ax - columns * stepX;
    plan.y0 = m.d > 0 ? ay : ay - rows * stepY;
    plan.content = gfx::Concat(m, gfx::GMatrix{float(sx), 0, 0, float(sy), float(-ox * sx), float(-oy * sy)});
    plan.brush = gfx::GMatrix{float(1 / sx), 0, 0, float(1 / sy), float(ox), float(oy)};
    return true;
}

// Any other pattern: one period at the device's resolution (a whole number
// of pixels, so that the bitmap repeats exactly every step), stretched onto
// the device. A period smaller than a pixel becomes one pixel: its cells'
// average.
PeriodPlan PlanStretched(const gfx::GMatrix& m, double stepX, double stepY, double periodX, double periodY)
{
    PeriodPlan plan;
    plan.width = PeriodPixels(periodX);
    plan.height = PeriodPixels(periodY);
    plan.content = gfx::GMatrix{float(plan.width / stepX), 0, 0, float(plan.height / stepY), 0, 0};
    plan.brush = gfx::Concat(gfx::GMatrix{float(stepX / plan.width), 0, 0, float(stepY / plan.height), 0, 0}, m);
    if (plan.width == 1) {
        WidenColumn(plan.brush.a, plan.brush.b, plan.brush.c, plan.brush.d);
    }
    if (plan.height == 1) {
        WidenColumn(plan.brush.c, plan.brush.d, plan.brush.a, plan.brush.b);
    }
    return plan;
}

// Every cell of a pattern whose box reaches into the plan's periods, drawn
// into a target whose transform maps pattern space.
void DrawPeriods(DrawingState& cell, PDEContent content, double stepX, double stepY, const gfx::GRect& box,
    const PeriodPlan& plan)
{
    const PeriodCells across = CellsIntoSpan(stepX, box.x0, box.x1, plan.x0, plan.columns * stepX);
    const PeriodCells down = CellsIntoSpan(stepY, box.y0, box.y1, plan.y0, plan.rows * stepY);
    ServiceObject* target = cell.Target();
    for (int64_t j = down.first; j < down.first + down.count; ++j) {
        for (int64_t i = across.first; i < across.first + across.count; ++i) {
            ScopedRenderState scoped(target);
            gfx::target::TranslateTransform(target, float(double(i) * stepX), float(double(j) * stepY));
            gfx::target::ClipRectangle(target, &box, int32_t(0));
            cell.patternMatrix = gfx::GetTransform(target);
            WalkContent(cell, content, nullptr, nullptr);
        }
    }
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
    // A pattern whose shading could not be read paints nothing, as the
    // shading itself would not.
    if (!shading) {
        return BrushPair{gfx::CreateSolidBrush(graphics, 0x00000000u), {}};
    }
    PDEMatrix p{1, 0, 0, 1, 0, 0};
    PK_READ(PDEShadingPatternGetMatrix)(pattern, &p);
    const gfx::GMatrix m = gfx::Concat(gfx::ToMatrix(p), base);
    // The pattern's own graphics state is not applied. The shading paints
    // only inside its bounding box, when it has one.
    BrushPair pair{MakeShadingBrush(graphics, intent, alpha, m, state.Rect(), shading.get()), {}};
    SLRectF box{};
    if (pair.brush && PK_READ(PDEShadingGetBBox)(shading.get(), &box) == PD_OK) {
        pair.mask = BoxMask(state, box, m);
    }
    return pair;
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
    SLRectF bbox{};
    float xStep = 0;
    float yStep = 0;
    PDEMatrix p{1, 0, 0, 1, 0, 0};
    PK_READ(PDETilingPatternGetBBox)(pattern, &bbox);
    PK_READ(PDETilingPatternGetXStep)(pattern, &xStep);
    PK_READ(PDETilingPatternGetYStep)(pattern, &yStep);
    PK_READ(PDETilingPatternGetMatrix)(pattern, &p);
    int32_t paintType = 0;
    PK_READ(PDETilingPatternGetPaintType)(pattern, &paintType);
    ContentHandle content;
    PK_READ(PDETilingPatternGetContent)(pattern, content.Out());

    const gfx::GRect box{std::min(bbox.left, bbox.right), std::min(bbox.bottom, bbox.top),
        std::max(bbox.left, bbox.right), std::max(bbox.bottom, bbox.top)};
    // The lattice of cells repeats every step; a step of 0 takes the box's
    // extent instead. Without either, nothing is tiled.
    const double stepX = std::fabs(double(xStep)) > 0 ? std::fabs(double(xStep)) : double(box.x1) - box.x0;
    const double stepY = std::fabs(double(yStep)) > 0 ? std::fabs(double(yStep)) : double(box.y1) - box.y0;
    // Pattern space to device space.
    const gfx::GMatrix m = gfx::Concat(gfx::ToMatrix(p), base);
    const double periodX = stepX * std::hypot(double(m.a), double(m.b));
    const double periodY = stepY * std::hypot(double(m.c), double(m.d));
    const bool tiled = stepX > 0 && stepY > 0 && std::isfinite(stepX) && std::isfinite(stepY) && std::isfinite(periodX)
        && std::isfinite(periodY) && content;

    BrushPair pair;
    const gfx::GRectI& vi = state.Rect();
    gfx::GMatrix inverse;
    TileGrid grid;
    if (tiled && (periodX > kMaxCellPixels || periodY > kMaxCellPixels) && InvertMatrix(m, &inverse)) {
        // The cell origins whose boxes meet the visible area.
        const gfx::GRect area = MapBox(inverse, SLRectF{float(vi.x0), float(vi.y1), float(vi.x1), float(vi.y0)});
        grid = MakeTileGrid(float(stepX), float(stepY),
            gfx::GRect{area.x0 - box.x1, area.y0 - box.y1, area.x1 - box.x0, area.y1 - box.y0});
    }
    const double cells = double(grid.columns) * double(grid.rows);
    if (cells > 0 && cells <= kMaxTileCells) {
        // Periods larger than the bitmap bound: the few visible cells drawn
        // one by one at full resolution into a bitmap of the visible area.
        const int32_t width = std::max(1, vi.x1 - vi.x0);
        const int32_t height = std::max(1, vi.y1 - vi.y0);
        const CellBitmap cell = MakeCellBitmap(graphics, width, height);
        gfx::target::SetTransform(cell.target.get(), static_cast<const gfx::GMatrix*>(nullptr));
        gfx::target::TranslateTransform(cell.target.get(), float(-vi.x0), float(-vi.y0));
        gfx::MultiplyTransform(cell.target.get(), m);
        const gfx::GRectI cellRect{0, 0, width, height};
        DrawingState drawing(gfx::ObjectPtr::Share(graphics), cell.target, &cellRect, state.ConfigHandle());
        drawing.depth = state.depth + 1;
        drawing.budget = state.budget;
        TileCells(drawing, content.get(), grid, box);
        gfx::target::EndPaint(cell.target.get());
        pair.brush = MakeBitmapBrush(graphics, cell.bitmap.get(), graphics::kInterpolationNearest,
            graphics::kExtendWrap, gfx::GMatrix{1, 0, 0, 1, float(vi.x0), float(vi.y0)});
    } else {
        // The periods of the tiled plane drawn once and repeated by the
        // brush, however many cells the page shows.
        PeriodPlan plan;
        if (tiled && !PlanAligned(m, stepX, stepY, plan)) {
            plan = PlanStretched(m, stepX, stepY, periodX, periodY);
        }
        const CellBitmap cell = MakeCellBitmap(graphics, plan.width, plan.height);
        if (tiled) {
            gfx::SetTransform(cell.target.get(), plan.content);
            const gfx::GRectI cellRect{0, 0, plan.width, plan.height};
            DrawingState drawing(gfx::ObjectPtr::Share(graphics), cell.target, &cellRect, state.ConfigHandle());
            drawing.depth = state.depth + 1;
            drawing.budget = state.budget;
            DrawPeriods(drawing, content.get(), stepX, stepY, box, plan);
        }
        gfx::target::EndPaint(cell.target.get());
        pair.brush = MakeBitmapBrush(graphics, cell.bitmap.get(), graphics::kInterpolationLinear, graphics::kExtendWrap,
            plan.brush);
    }
    if (paintType == 2) {
        // Uncoloured: the cell's coverage masks the colour given with it.
        return BrushPair{gfx::CreateSolidBrush(graphics, underlying), std::move(pair.brush)};
    }
    return pair;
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
    const double columns = std::ceil((area.x1 - x0) / sx);
    const double rows = std::ceil((area.y1 - y0) / sy);
    // Counts past 2^62 are not whole numbers of cells any more; such a grid
    // is never drawn cell by cell.
    constexpr double kHuge = 4.6e18;
    if (!std::isfinite(columns) || !std::isfinite(rows) || !std::isfinite(x0) || !std::isfinite(y0) || columns <= 0
        || rows <= 0) {
        return grid;
    }
    grid.x0 = float(x0);
    grid.y0 = float(y0);
    grid.stepX = float(sx);
    grid.stepY = float(sy);
    grid.columns = int64_t(std::min(columns, kHuge));
    grid.rows = int64_t(std::min(rows, kHuge));
    return grid;
}

PeriodCells CellsIntoSpan(double step, double low, double high, double start, double length)
{
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(low) || !std::isfinite(high) || high < low
        || !std::isfinite(start) || !(length > 0) || !std::isfinite(length)) {
        return {};
    }
    // Cell k covers [low + k step, high + k step]; it reaches into the span
    // when high + k step > start and low + k step < start + length.
    constexpr double kFar = 1e15;
    const double first = std::clamp(std::floor((start - high) / step) + 1, -kFar, kFar);
    const double last = std::clamp(std::ceil((start + length - low) / step) - 1, -kFar, kFar);
    if (last < first) {
        return {};
    }
    const double count = last - first + 1;
    if (count <= kMaxPeriodCellsPerAxis) {
        return {int64_t(first), int64_t(count)};
    }
    const double nearest = std::round(start / step) - double(kMaxPeriodCellsPerAxis / 2);
    const double begin = std::clamp(nearest, first, last - (kMaxPeriodCellsPerAxis - 1));
    return {int64_t(begin), kMaxPeriodCellsPerAxis};
}

void TileCells(DrawingState& state, PDEContent content, const TileGrid& grid, const gfx::GRect& box)
{
    if (content == nullptr) {
        return;
    }
    ServiceObject* target = state.Target();
    // Each cell placed from the grid's origin by whole steps, not by
    // accumulated translations, so that no rounding builds up.
    for (int64_t row = 0; row < grid.rows; ++row) {
        for (int64_t column = 0; column < grid.columns; ++column) {
            ScopedRenderState scoped(target);
            gfx::target::TranslateTransform(target, float(grid.x0 + double(column) * grid.stepX),
                float(grid.y0 + double(row) * grid.stepY));
            gfx::target::ClipRectangle(target, &box, int32_t(0));
            state.patternMatrix = gfx::GetTransform(target);
            WalkContent(state, content, nullptr, nullptr);
        }
    }
}

} // namespace paintkit

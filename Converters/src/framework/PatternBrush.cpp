/*
 * Turns a pattern into a brush for the target held in the render context. A tiling pattern is
 * painted into an off-screen bitmap that becomes a wrapping bitmap brush: with ordinary steps the
 * bitmap holds one cell, with large steps it covers the drawn area and TileCells repeats the
 * content inside it. Shadings go to the context's callback while the pattern's matrix is applied
 * to the target. A null result means that no brush could be made. An uncoloured tiling pattern
 * also changes the target, by setting a shape mask on it.
 */
#include "converter/PatternBrush.h"

#include "graphics/Pattern.h"

#include <graphics/Bitmap.h>
#include <graphics/Brush.h>
#include <graphics/MatrixMath.h>
#include <graphics/RenderTarget.h>

#include <algorithm>
#include <cmath>

namespace Converter {

namespace {

graphics::GMatrix ToGraphics(const Math::Matrix& m)
{
    return graphics::GMatrix{m.a, m.b, m.c, m.d, m.e, m.f};
}

// Points are treated as rows, as in MapBox, so the new offset is the old one negated and run
// through the inverted 2x2 part: scale 2 with offset 10 inverts to scale 0.5 with offset -5. The
// matrix is checked before the division and the result again after narrowing to float, so out may
// already be written when this returns false.
bool Inverse(const graphics::GMatrix& m, graphics::GMatrix& out)
{
    const double det = double(m.a) * m.d - double(m.b) * m.c;
    if (!graphics::MatrixMath::Invertible(m))
        return false;
    const double a = m.d / det, b = -m.b / det, c = -m.c / det, d = m.a / det;
    out = graphics::GMatrix{
        float(a), float(b), float(c), float(d), float(-(m.e * a + m.f * c)), float(-(m.e * b + m.f * d))};
    return graphics::MatrixMath::Invertible(out);
}

// The bounding box of the rectangle's corners under the matrix.
graphics::GRect MapBox(const graphics::GMatrix& m, float x0, float y0, float x1, float y1)
{
    graphics::GRect box{0, 0, 0, 0};
    bool first = true;
    for (const float x : {x0, x1})
        for (const float y : {y0, y1}) {
            const float px = m.a * x + m.c * y + m.e;
            const float py = m.b * x + m.d * y + m.f;
            // The first corner seeds the box; starting from the zeros would pull the origin into
            // every result.
            if (first) {
                box = {px, py, px, py};
                first = false;
            } else {
                box = {std::min(box.x0, px), std::min(box.y0, py), std::max(box.x1, px), std::max(box.y1, py)};
            }
        }
    return box;
}

// A negative step passes; only zero, infinity and NaN are refused.
bool UsableStep(float step)
{
    return std::isfinite(step) && step != 0;
}

// A side in whole pixels, 0 when it cannot be a bitmap's.
int32_t PixelSide(float extent)
{
    // The sign is ignored and part pixels round up: 12.2 and -12.2 both give 13.
    const double side = std::ceil(std::fabs(double(extent)));
    if (!std::isfinite(side) || side < 1 || side > graphics::kMaxBitmapSide)
        return 0;
    return static_cast<int32_t>(side);
}

std::shared_ptr<graphics::Brush> Solid(uint32_t color)
{
    std::shared_ptr<graphics::Brush> brush;
    graphics::Brush::CreateSolid(color, &brush);
    return brush;
}

} // namespace

// The colour matters only to tiling patterns, since a shading brings its own. A pattern of neither
// type gives null.
std::shared_ptr<graphics::Brush> PatternBrush(const Core::Pattern& pattern, uint32_t color, RenderContext& context)
{
    if (const auto* tiling = dynamic_cast<const Core::PatternTiling*>(&pattern))
        return TilingPatternBrush(*tiling, color, context);
    if (const auto* shading = dynamic_cast<const Core::PatternShading*>(&pattern))
        return ShadingPatternBrush(*shading, context);
    return nullptr;
}

std::shared_ptr<graphics::Brush> TilingPatternBrush(const Core::PatternTiling& pattern, uint32_t color,
    RenderContext& context)
{
    if (!context.target || !UsableStep(pattern.xStep) || !UsableStep(pattern.yStep))
        return nullptr;
    // One step above the limit is enough to switch both axes to the bitmap of the whole drawn
    // area.
    const bool large = pattern.xStep > kLargePatternStep || pattern.yStep > kLargePatternStep;
    const graphics::GMatrix transform = context.target->GetTransform();
    const Math::Rectangle& area = context.area;
    const graphics::GRect device = MapBox(transform, area.x1, area.y1, area.x2, area.y2);

    const Math::Rectangle& cell = pattern.bbox;
    // A step smaller than the cell's far edge cuts the cell: a box from 0 to 50 with step 40 gives
    // 40 pixels. The height is subtracted the other way round, which PixelSide evens out by
    // dropping the sign.
    const int32_t width = PixelSide(large ? device.x1 - device.x0 : std::min(pattern.xStep, cell.x2) - cell.x1);
    const int32_t height = PixelSide(large ? device.y1 - device.y0 : cell.y1 - std::min(pattern.yStep, cell.y2));
    // The product is taken in 64 bits so that it cannot overflow before it is compared with the
    // limit.
    if (width == 0 || height == 0 || int64_t(width) * height > kMaxCellPixels)
        return nullptr;
    std::shared_ptr<graphics::Bitmap> bitmap;
    std::shared_ptr<graphics::RenderTarget> cellTarget;
    if (graphics::Bitmap::Create(width, height, graphics::kFormatArgb32, &bitmap) != graphics::kOk
        || graphics::RenderTarget::CreateForBitmap(bitmap, &cellTarget) != graphics::kOk)
        return nullptr;
    cellTarget->BeginPaint();
    // Starts fully transparent, so places the content does not paint stay see-through in the brush
    // and in the mask made from it.
    cellTarget->Clear(0);

    // Pattern space to device space, and back.
    const graphics::GMatrix toDevice = graphics::MatrixMath::Multiply(ToGraphics(pattern.matrix), transform);
    graphics::GMatrix toPattern;
    const bool invertible = Inverse(toDevice, toPattern);
    // A single cell is drawn without the pattern's matrix, because the brush matrix applies
    // toDevice later. In the large case the matrix is applied while drawing; if it cannot be
    // inverted, the bitmap stays transparent.
    if (!large) {
        if (pattern.content && context.drawSequence)
            context.drawSequence(*pattern.content, *cellTarget);
    } else if (invertible) {
        // The shift puts the top left of the device box at pixel (0, 0) of the bitmap; brushMatrix
        // below moves it back by the same amount.
        const graphics::GMatrix cellTransform =
            graphics::MatrixMath::Multiply(toDevice, graphics::GMatrix{1, 0, 0, 1, -device.x0, -device.y0});
        cellTarget->SetTransform(&cellTransform);
        // The device box taken back into pattern space tells TileCells which range the cells must
        // cover.
        const graphics::GRect covered = MapBox(toPattern, device.x0, device.y0, device.x1, device.y1);
        TileCells(pattern, *cellTarget, context, covered.x0, covered.y0, covered.x1, covered.y1);
    }
    cellTarget->EndPaint();
    cellTarget.reset();

    const graphics::BitmapBrushProps props{graphics::kInterpolationGood, graphics::kExtendWrap, graphics::kExtendWrap};
    const graphics::GMatrix brushMatrix = large ? graphics::GMatrix{1, 0, 0, 1, device.x0, device.y0} : toDevice;
    std::shared_ptr<graphics::Brush> cellBrush;
    if (graphics::Brush::CreateBitmap(bitmap, 1, props, brushMatrix, &cellBrush) != graphics::kOk)
        return nullptr;
    if (pattern.paintType != 2)
        return cellBrush;
    // An uncoloured pattern paints the fill colour where its cells paint.
    context.target->SetShapeMask(graphics::kMaskAlpha, cellBrush);
    // Only the cells' alpha counts here, not their own colours. The mask is still set on the
    // target when this returns.
    return Solid(color);
}

// Repeats the content over the given range of pattern space, column by column. The target must
// already carry the transform from pattern space to its pixels.
void TileCells(const Core::PatternTiling& pattern, graphics::RenderTarget& target, RenderContext& context, float x0,
    float y0, float x1, float y1)
{
    const float xStep = std::fabs(pattern.xStep);
    const float yStep = std::fabs(pattern.yStep);
    if (!UsableStep(xStep) || !UsableStep(yStep) || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1)
        || !std::isfinite(y1))
        return;
    // The cell counts come first: a step far below the area's size would
    // make the loops below run without end.
    const double columns = std::ceil((double(x1) - std::min(0.0, double(x0))) / xStep) + 1;
    const double rows = std::ceil((double(y1) - std::min(0.0, double(y0))) / yStep) + 1;
    // Written as a negated comparison so that a NaN count is refused as well.
    if (!(columns * rows <= double(kMaxTiledCells)))
        return;
    float sx = 0;
    // Starts one whole step or less before the left edge: x0 -25 with step 10 gives -30, and x0 0
    // gives -10. A positive x0 leaves the start at the origin.
    if (x0 <= 0)
        sx = -xStep * static_cast<float>(std::floor(-double(x0) / xStep) + 1);
    float sy = 0;
    if (y0 <= 0)
        sy = -yStep * static_cast<float>(std::floor(-double(y0) / yStep) + 1);
    target.TranslateTransform(sx, sy);
    if (!pattern.content || !context.drawSequence)
        return;
    // Counted loops: a coordinate far larger than the step would not move
    // when the step is added.
    for (double column = 0; column < columns && sx < x1; ++column, sx += xStep) {
        // The saved state undoes the row moves, so the step to the next column starts from the
        // first row again.
        target.PushState();
        float y = sy;
        for (double row = 0; row < rows && y < y1; ++row, y += yStep) {
            context.drawSequence(*pattern.content, target);
            target.TranslateTransform(0, yStep);
        }
        target.PopState();
        target.TranslateTransform(xStep, 0);
    }
}

std::shared_ptr<graphics::Brush> ShadingPatternBrush(const Core::PatternShading& pattern, RenderContext& context)
{
    // A pattern without a shading yields a brush of colour 0 rather than null.
    if (!pattern.shading)
        return Solid(0);
    if (!context.target || !context.createShadingBrush)
        return nullptr;
    // The pattern's matrix must be in effect only while the callback runs; the pop restores the
    // target whether or not a brush came back.
    context.target->PushState();
    context.target->MultiplyTransform(ToGraphics(pattern.matrix));
    std::shared_ptr<graphics::Brush> brush = context.createShadingBrush(*pattern.shading, context);
    context.target->PopState();
    return brush;
}

} // namespace Converter

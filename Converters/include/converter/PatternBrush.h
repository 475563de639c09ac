// Pattern colours as brushes of the graphics library, for the region
// renderer that draws page content onto render targets: a tiling pattern's
// cell drawn once into a bitmap that the brush repeats (or, for steps too
// large for one cell bitmap, every cell drawn over the painted area), and a
// shading pattern as the shading's brush under the pattern matrix.
#pragma once

#include "base/Rectangle.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Core {
class PageElementSequence;
class Pattern;
class PatternShading;
class PatternTiling;
class Shading;
} // namespace Core

namespace graphics {
class Brush;
class RenderTarget;
} // namespace graphics

namespace Converter {

// What pattern drawing needs of the renderer: the target being painted, the
// area painted (in the target's current space), and the renderer's own
// drawing of a sequence onto a target and of a shading into a brush (drawn
// under the target's current transform).
struct RenderContext {
    std::shared_ptr<graphics::RenderTarget> target;
    Math::Rectangle area;
    std::function<void(const Core::PageElementSequence& sequence, graphics::RenderTarget& target)> drawSequence;
    std::function<std::shared_ptr<graphics::Brush>(const Core::Shading& shading, RenderContext& context)>
        createShadingBrush;
};

// Steps above this are drawn cell by cell over the painted area instead of
// once into a cell bitmap the brush repeats.
constexpr float kLargePatternStep = 1024;

// A tiling or shading pattern's brush; empty for any other pattern, and for
// a pattern whose cells cannot be drawn (no target, a cell of no size or
// too large for a bitmap, a step of zero or not finite). `color` is the
// fill colour (0xAARRGGBB) an uncoloured tiling pattern paints with.
std::shared_ptr<graphics::Brush> PatternBrush(const Core::Pattern& pattern, uint32_t color, RenderContext& context);
std::shared_ptr<graphics::Brush> TilingPatternBrush(const Core::PatternTiling& pattern, uint32_t color,
    RenderContext& context);
// Draws the pattern's content at every step from the cell at or below
// (x0, y0) up to (x1, y1), pattern space, onto `target`; nothing for steps
// of zero or not finite, and at most kMaxTiledCells cells.
void TileCells(const Core::PatternTiling& pattern, graphics::RenderTarget& target, RenderContext& context, float x0,
    float y0, float x1, float y1);
std::shared_ptr<graphics::Brush> ShadingPatternBrush(const Core::PatternShading& pattern, RenderContext& context);

// The most cells TileCells draws: a pattern matrix that shrinks the steps
// to nothing must not make the renderer draw without end.
constexpr int64_t kMaxTiledCells = 1 << 16;
// The largest cell bitmap, in pixels (64 MiB of colour with alpha).
constexpr int64_t kMaxCellPixels = int64_t(1) << 24;

} // namespace Converter

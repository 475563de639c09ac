// Brushes made from a graphics state's paint, and fill and stroke with them.
#include "ElementDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace paintkit {

BrushPair MakeBrush(const DrawingState& state, PDEColor color, int32_t intent, float alpha,
    const gfx::GMatrix& patternMatrix)
{
    BrushPair pair;
    if (color != nullptr) {
        uint32_t packed = 0;
        PK_READ(PDEColorGetPackedRGB)(color, intent, &packed);
        PatternHandle pattern;
        PK_READ(PDEColorGetPattern)(color, pattern.Out());
        if (pattern) {
            pair = MakePatternBrush(state, pattern.get(), intent, alpha, packed, patternMatrix);
        } else {
            // Truncated toward zero: alpha 0.5 gives 127. Out-of-range
            // alphas are held to 0..1 first.
            const float a = std::clamp(alpha, 0.0f, 1.0f);
            const uint32_t byte = static_cast<uint32_t>(a * 255);
            pair.brush = gfx::CreateSolidBrush(state.Graphics(), (packed & 0x00FFFFFFu) | (byte << 24));
        }
    }
    if (!pair.brush) {
        pair.brush = gfx::CreateSolidBrush(state.Graphics(), 0xFF000000u);
    }
    return pair;
}

namespace {

BrushPair MakePaintBrush(const DrawingState& state, PDEGState gs, bool fill)
{
    ColorHandle color;
    float alpha = 1.0f;
    int32_t intent = 0;
    if (fill) {
        PK_READ(PDEGStateGetFillColor)(gs, color.Out());
        PK_READ(PDEGStateGetFillAlpha)(gs, &alpha);
    } else {
        PK_READ(PDEGStateGetStrokeColor)(gs, color.Out());
        PK_READ(PDEGStateGetStrokeAlpha)(gs, &alpha);
    }
    PK_READ(PDEGStateGetRenderingIntent)(gs, &intent);
    if (!color && state.textColours != nullptr) {
        // A glyph without colours of its own is a shape that the text's fill
        // colour paints, its strokes included.
        PK_READ(PDEGStateGetFillColor)(state.textColours, color.Out());
    }
    return MakeBrush(state, color.get(), intent, alpha, state.patternMatrix);
}

} // namespace

BrushPair MakeFillBrush(const DrawingState& state, PDEGState gs)
{
    return MakePaintBrush(state, gs, true);
}

BrushPair MakeStrokeBrush(const DrawingState& state, PDEGState gs)
{
    return MakePaintBrush(state, gs, false);
}

graphics::StrokeParameters MakeStrokeParameters(PDEGState gs)
{
    graphics::StrokeParameters p{};
    p.miterLimit = 10;
    PK_READ(PDEGStateGetLineCap)(gs, &p.lineCap);
    PK_READ(PDEGStateGetLineJoin)(gs, &p.lineJoin);
    PK_READ(PDEGStateGetMiterLimit)(gs, &p.miterLimit);
    PDEDashRec dash{};
    if (PK_READ(PDEGStateGetDashArray)(gs, &dash) == PD_OK) {
        // The record holds eleven values; a longer array keeps its first
        // eleven.
        const int32_t count = std::clamp(dash.count, 0, 11);
        p.dashPhase = dash.phase;
        p.dashCount = count;
        std::copy(dash.values, dash.values + count, p.dashes);
    }
    return p;
}

void FillWithState(const DrawingState& state, ServiceObject* geometry, PDEGState gs)
{
    const BrushPair pair = MakeFillBrush(state, gs);
    if (pair.mask) {
        ScopedRenderState scoped(state.Target());
        gfx::target::SetShapeMask(state.Target(), int32_t(0), pair.mask.get());
        gfx::target::FillGeometry(state.Target(), geometry, pair.brush.get());
    } else {
        gfx::target::FillGeometry(state.Target(), geometry, pair.brush.get());
    }
}

void StrokeWithState(const DrawingState& state, ServiceObject* geometry, PDEGState gs)
{
    float width = 0;
    PK_READ(PDEGStateGetLineWidth)(gs, &width);
    // A line thinner than a device pixel (width 0 included) is drawn one
    // pixel wide and smoothed, as viewers do, rather than as a faint smear.
    const gfx::GMatrix t = gfx::GetTransform(state.Target());
    const float scale = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
    if (scale > 0 && width * scale < 1.0f) {
        width = 1.0f / scale;
    }
    const graphics::StrokeParameters parameters = MakeStrokeParameters(gs);
    const BrushPair pair = MakeStrokeBrush(state, gs);
    const graphics::StrokeParameters* p = &parameters;
    if (pair.mask) {
        ScopedRenderState scoped(state.Target());
        gfx::target::SetShapeMask(state.Target(), int32_t(0), pair.mask.get());
        gfx::target::StrokeGeometry(state.Target(), geometry, pair.brush.get(), width, p);
    } else {
        gfx::target::StrokeGeometry(state.Target(), geometry, pair.brush.get(), width, p);
    }
}

void FillAndStrokeWithState(const DrawingState& state, ServiceObject* geometry, PDEGState gs)
{
    FillWithState(state, geometry, gs);
    StrokeWithState(state, geometry, gs);
}

} // namespace paintkit

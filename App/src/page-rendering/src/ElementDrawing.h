// Drawing of each kind of element: paths, clips and graphics states, text,
// XObjects and forms, with the geometry and brushes they are made of.
#pragma once
#include "DrawingState.h"

namespace paintkit {

// Geometry: path points stay in the element's space, glyph outlines are
// placed in the text's user space. The results carry one reference.
gfx::ObjectPtr ConvertPath(gfx::ObjectPtr graphics, PDEElement path);
// With `device` (the transform the glyphs will be drawn under), each
// glyph's origin is moved onto the nearest device pixel, where glyphs drawn
// by the 2-D library's own text path land, so that drawn text lines up
// with other renderers' pixels. With `visible` as well (a device-space
// rectangle that bounds what the glyphs can paint), glyphs whose outlines lie
// wholly outside it are left out.
gfx::ObjectPtr ConvertTextItem(gfx::ObjectPtr graphics, PDETextState textState, PDEFont font,
    const RenderCancelCallback* cancel, PDETextItem item, const gfx::GMatrix* device = nullptr,
    const gfx::GRect* visible = nullptr);
gfx::ObjectPtr ConvertText(gfx::ObjectPtr graphics, PDEElement text);
// Moves the glyph matrix's origin so that it maps to a whole device pixel;
// `inverse` is the inverse of `device`.
void SnapOrigin(gfx::GMatrix& glyph, const gfx::GMatrix& device, const gfx::GMatrix& inverse);
graphics::GeometrySinkCallbacks MakeGeometrySinkCallbacks(ServiceObject* target);

// Brushes and painting with a graphics state.
struct BrushPair {
    gfx::ObjectPtr brush;
    gfx::ObjectPtr mask;
};
BrushPair MakeBrush(const DrawingState& state, PDEColor color, int32_t intent, float alpha,
    const gfx::GMatrix& patternMatrix);
BrushPair MakeFillBrush(const DrawingState& state, PDEGState gs);
BrushPair MakeStrokeBrush(const DrawingState& state, PDEGState gs);
graphics::StrokeParameters MakeStrokeParameters(PDEGState gs);
void FillWithState(const DrawingState& state, ServiceObject* geometry, PDEGState gs);
void StrokeWithState(const DrawingState& state, ServiceObject* geometry, PDEGState gs);
void FillAndStrokeWithState(const DrawingState& state, ServiceObject* geometry, PDEGState gs);

void DrawPathElement(DrawingState& state, PDEElement element, const RenderCancelCallback* cancel);
void ApplyClip(DrawingState& state, PDEClip clip);
// The blend mode of `gs`; Normal gives way to the one a form drawn
// without a group of its own passes on to its content.
int32_t EffectiveBlendMode(const DrawingState& state, PDEGState gs);
void ApplyGraphicsState(DrawingState& state, PDEGState gs);
void DrawTextElement(DrawingState& state, PDEElement element, ImagesCache* images, const RenderCancelCallback* cancel);
void DrawTextItem(DrawingState& state, PDETextItem item, ImagesCache* images, const RenderCancelCallback* cancel);
void DrawXObjectElement(DrawingState& state, PDEElement element, ImagesCache* images,
    const RenderCancelCallback* cancel);
void DrawFormElement(DrawingState& state, PDEXObject form, PDEGState gs, ImagesCache* images,
    const RenderCancelCallback* cancel);
void DrawForm(DrawingState& state, PDEXObject form, float opacity, ImagesCache* images,
    const RenderCancelCallback* cancel);
// Whether the form is already being drawn around this state (as a form or
// as a soft mask's group): a form that draws itself, directly or through
// others, is drawn once.
bool DrawingAlready(const DrawingState& state, PDEXObject form);

// Images, shadings, pattern brushes and soft masks: reached by the walk,
// drawn by their own routines (none yet: they draw nothing).
void DrawInlineImageElement(DrawingState& state, PDEElement element, ImagesCache* images,
    const RenderCancelCallback* cancel);
void DrawImageXObject(DrawingState& state, PDEXObject image, PDEGState gs, ImagesCache* images,
    const RenderCancelCallback* cancel);
void DrawShadingElement(DrawingState& state, PDEElement element, const RenderCancelCallback* cancel);
BrushPair MakePatternBrush(const DrawingState& state, PDEPattern pattern, int32_t intent, float alpha,
    uint32_t underlying, const gfx::GMatrix& patternMatrix);
void ApplySoftMask(DrawingState& state, PDESoftMask mask, PDEGState gs);

} // namespace paintkit

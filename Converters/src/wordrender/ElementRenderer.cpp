// The walk over a tree of page elements: what is culled, the order in which
// each element's clip, blend mode, soft mask and transform go on the
// target, text as glyph outlines or Type 3 glyph procedures.
#include "wordrender/PageRenderer.h"

#include "base/Tetragon.h"
#include "content/GraphicsObject.h"
#include "content/InlineImageElement.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/Phrase.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "fonts/Type3FontResource.h"
#include "graphics/Clip_Object.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/Graphics_State.h"
#include "graphics/XObject.h"

#include <graphics/Brush.h>
#include <graphics/Geometry.h>
#include <graphics/RenderTarget.h>

#include <algorithm>
#include <cmath>

namespace Converter::Preprocessing {

namespace {

// Sides shorter than this count as zero. A zero-sized area or box is read as "extent unknown or
// flat" by the culling code, so it leads to painting, not to skipping.
constexpr float kDegenerate = 1e-4f;

// One short side is enough: the box (0, 0, 100, 0) of a horizontal line is degenerate. The
// absolute differences make the corner order irrelevant.
bool Degenerate(const Math::Rectangle& r)
{
    return std::fabs(r.x2 - r.x1) < kDegenerate || std::fabs(r.y2 - r.y1) < kDegenerate;
}

// Sorts the corners so that x1 <= x2 and y1 <= y2 before rectangles are intersected. The flags are
// copied by hand because the new rectangle is built from coordinates alone.
Math::Rectangle Ascending(const Math::Rectangle& r)
{
    Math::Rectangle out(std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2));
    out.flag1 = r.flag1;
    out.flag2 = r.flag2;
    return out;
}

// The intersection of the clip objects' boxes; false for an empty list.
bool ClipBounds(const Core::CClipping& clipping, Math::Rectangle& bounds)
{
    // True says only that at least one non-null clip was found, not that the boxes overlap. On
    // false, bounds is left as the caller passed it.
    bool any = false;
    for (const auto& clip : clipping.GetObjects()) {
        if (!clip)
            continue;
        const Math::Rectangle box = Ascending(clip->GetBBox());
        if (!any) {
            bounds = box;
            any = true;
        } else {
            bounds.Intersect(box);
        }
    }
    return any;
}

// The products are taken in double so that tiny scales survive: 1e-23 * 1e-23 would underflow to 0
// in float. The finite test is needed as well, because NaN also compares unequal to 0.
bool Invertible(const Math::Matrix& m)
{
    const double det = double(m.a) * m.d - double(m.b) * m.c;
    return det != 0 && std::isfinite(det);
}

// Ties one PushState to one PopState on every way out of a scope, early returns included. Nested
// guards unwind in reverse order. The target must outlive the guard, and copying is barred because
// a copy would pop a second time.
class StateGuard {
public:
    explicit StateGuard(graphics::RenderTarget& target) : target_(target) { target_.PushState(); }
    ~StateGuard() { target_.PopState(); }
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;

private:
    graphics::RenderTarget& target_;
};

} // namespace

// Dispatches on the element's own type tag, then casts. Marked-content elements are walked like
// plain sequences, and types not listed paint nothing. The context goes on unchanged, so its area
// must be in the coordinates the children's boxes use.
void RenderElement(RenderContext& context, const std::shared_ptr<Core::PageElement>& element)
{
    if (!element || !context.target)
        return;
    switch (element->GetType()) {
    case Core::PageElementType::Sequence:
    case Core::PageElementType::BMC:
    case Core::PageElementType::BDC:
        if (const auto sequence = CastToSequence(element))
            RenderChildren(context, *sequence);
        break;
    case Core::PageElementType::Phrase: RenderPhrase(context, std::dynamic_pointer_cast<Core::CPhrase>(element)); break;
    case Core::PageElementType::TextObject:
        if (const auto text = std::dynamic_pointer_cast<Core::TextObject>(element))
            RenderTextObject(context, *text);
        break;
    case Core::PageElementType::VectorImage:
    case Core::PageElementType::InlineImage:
    case Core::PageElementType::RasterImage:
    case Core::PageElementType::ShadingImage:
        RenderGraphicsObject(context, std::dynamic_pointer_cast<Core::GraphicsObject>(element));
        break;
    default: break;
    }
}

// Child order is paint order: later children land on top of earlier ones. Together with
// RenderElement this recurses as deep as the sequences nest.
void RenderChildren(RenderContext& context, const Core::PageElementSequence& sequence)
{
    for (const auto& child : sequence.GetChildren())
        RenderElement(context, child);
}

// Culls first, then sets the element's state on the target and paints with a context whose area
// has been moved into the element's own space. The guard takes all of that state off again before
// the next sibling.
void RenderGraphicsObject(RenderContext& context, const std::shared_ptr<Core::GraphicsObject>& element)
{
    if (!element || !context.target)
        return;
    const Core::CElement_Graphics_State state = element->GetFullGraphicsState();
    Math::Rectangle w = context.area;
    const bool clipped = state.clip && !state.clip->IsEmpty();
    if (clipped) {
        Math::Rectangle bounds;
        if (ClipBounds(*state.clip, bounds)) {
            // Works on a copy, so a failed intersection leaves w as it was. With a real area, no
            // overlap means nothing can show and the element is skipped. With a degenerate area
            // the miss proves nothing, and painting goes on.
            Math::Rectangle meet = Ascending(w);
            if (meet.Intersect(bounds))
                w = meet;
            else if (!Degenerate(context.area))
                return;
        }
    }
    if (!IsElementVisible(element, w))
        return;
    graphics::RenderTarget& target = *context.target;
    StateGuard guard(target);
    target.SetBlendMode(MapBlendMode(state.blendMode));
    if (clipped)
        ApplyClipping(context, state.clip);
    // The clip and the soft mask have to be set before the element's matrix is multiplied in.
    // PlaceSoftMask reads the target's current transform to put the mask on the device, so doing
    // this later would move the mask by the element's matrix too.
    if (state.softMask)
        SetSoftMask(context, state.softMask, state);
    target.MultiplyTransform(ToGraphics(state.matrix));
    // The box is compared with w in the outer space, before the inverse below. A flat box, such as
    // that of a straight line, would leave no area and is therefore not used to narrow it.
    const Math::Rectangle box = element->GetBBox();
    if (!Degenerate(box)) {
        Math::Rectangle meet = Ascending(w);
        meet.Intersect(Ascending(box));
        w = meet;
    }
    // Maps the visible area back through the element's matrix: at a scale of 2, (0, 0, 100, 100)
    // becomes (0, 0, 50, 50). A matrix without an inverse leaves the default rectangle, and the
    // element is still painted.
    Math::Rectangle local;
    if (Invertible(state.matrix))
        local = TransformRectFast(state.matrix.GetInverse(), w);
    RenderContext derived = context.Derived(local);
    PaintGraphicsObject(element, derived);
}

// Errs towards painting: a degenerate area or box gives true, since a line with no height can
// still have a visible stroke. Only two real rectangles that miss each other give false.
bool IsElementVisible(const std::shared_ptr<Core::PageElement>& element, const Math::Rectangle& area)
{
    if (!element)
        return false;
    Math::Rectangle r = Ascending(area);
    const Math::Rectangle box = Ascending(element->GetBBox());
    if (Degenerate(r) || Degenerate(box))
        return true;
    return r.Intersect(box);
}

// Expects clip, blend mode, masks and transform to be on the target already. The inline image
// painter multiplies the transform and may set a shape mask without a push of its own, so the
// caller must hold a StateGuard.
void PaintGraphicsObject(const std::shared_ptr<Core::GraphicsObject>& element, RenderContext& context)
{
    if (!element)
        return;
    switch (element->GetType()) {
    case Core::PageElementType::VectorImage: DrawPath(context, CastToPath(element)); break;
    case Core::PageElementType::InlineImage: DrawInlineImage(context, CastToInlineImage(element)); break;
    case Core::PageElementType::RasterImage:
        if (const auto raster = CastToRasterImage(element); raster && raster->GetXObject())
            DrawXObject(context, raster->GetXObject(), raster->GetFullGraphicsState());
        break;
    case Core::PageElementType::ShadingImage:
        if (const auto shading = CastToShadingImage(element))
            DrawShading(context, shading->GetShading());
        break;
    default: break;
    }
}

// The text object's clip covers all its phrases and is popped with the guard. Children that are
// not phrases are passed over.
void RenderTextObject(RenderContext& context, const Core::TextObject& text)
{
    if (!context.target)
        return;
    StateGuard guard(*context.target);
    if (text.GetClip() && !text.GetClip()->IsEmpty())
        ApplyClipping(context, text.GetClip());
    for (const auto& child : text.GetChildren())
        if (auto phrase = std::dynamic_pointer_cast<Core::CPhrase>(child))
            RenderPhrase(context, phrase);
}

void RenderPhrase(RenderContext& context, const std::shared_ptr<Core::CPhrase>& phrase)
{
    if (!phrase)
        return;
    // Modes 4 to 7 paint as 0 to 3 do, so 5 strokes like 1, and 7 is invisible like 3. Adding 4
    // keeps negative input in range: -1 % 4 is -1, which becomes 3.
    const int32_t mode = ((phrase->GetTextState().renderMode % 4) + 4) % 4;
    if (mode == 3)
        return;
    // A missing font also fails the cast and takes the outline path.
    if (const auto type3 = CastToType3Font(phrase->GetTextState().font.font))
        RenderType3Phrase(context, type3, phrase);
    else
        RenderPhraseOutline(context, phrase);
}

// Paints the phrase as one geometry, filled, stroked or both. Nothing is pushed until the geometry
// and the inverse of the text matrix are known to exist.
void RenderPhraseOutline(RenderContext& context, const std::shared_ptr<Core::CPhrase>& phrase)
{
    if (!phrase || !context.target)
        return;
    const std::shared_ptr<graphics::Geometry> geometry = BuildTextGeometry(phrase);
    if (!geometry)
        return;
    const Core::CText_State& text = phrase->GetTextState();
    const Core::CElement_Graphics_State state = phrase->GetFullGraphicsState();
    if (!Invertible(phrase->GetTextMatrix()))
        return;
    StateGuard guard(*context.target);
    // The left factor applies first, so points lose the text matrix before state.matrix acts. If
    // the two shift x by 10 and 15, the net shift is 5.
    context.target->MultiplyTransform(ToGraphics(phrase->GetTextMatrix().GetInverse() * state.matrix));
    const int32_t mode = ((text.renderMode % 4) + 4) % 4;
    // In mode 2 the fill comes first, so the stroke lies over its edge. A phrase with no colour of
    // its own falls back on the context's glyph colours, which RenderType3Phrase sets for text
    // inside a glyph procedure.
    if (mode == 0 || mode == 2) {
        const auto brush = CreateBrush(state.fillColor ? state.fillColor : context.glyphFill, state.fillAlpha,
            phrase->GetTextMatrix(), state.matrix, context);
        if (brush)
            context.target->FillGeometry(*geometry, *brush);
    }
    if (mode == 1 || mode == 2) {
        const auto brush = CreateBrush(state.strokeColor ? state.strokeColor : context.glyphStroke, state.strokeAlpha,
            phrase->GetTextMatrix(), state.matrix, context);
        if (brush) {
            // Reads the target's transform, so it must come after the MultiplyTransform above.
            const graphics::StrokeParameters parameters = MakeStrokeParameters(state, context.target->GetTransform());
            context.target->StrokeGeometry(*geometry, *brush, state.lineWidth, &parameters);
        }
    }
}

// Runs each glyph's procedure as ordinary page content under a matrix for that glyph, while a
// running matrix keeps the pen position.
void RenderType3Phrase(RenderContext& context, const std::shared_ptr<Core::Type3FontResource>& font,
    const std::shared_ptr<Core::CPhrase>& phrase)
{
    if (!font || !phrase || !context.target)
        return;
    const Core::CText_State& text = phrase->GetTextState();
    const Math::Matrix& T = phrase->GetTextMatrix();
    if (!Invertible(T))
        return;
    graphics::RenderTarget& target = *context.target;
    StateGuard whole(target);
    const float size = text.font.size;
    // Glyph space to text space. With a font matrix scale of 0.001, size 12 and horizontal scale
    // 50, a glyph x of 500 becomes 0.5 and then 3. The rise is added after scaling.
    const Math::Matrix G =
        font->GetFontMatrix() * Math::Matrix(size * text.horizontalScale / 100, 0, 0, size, 0, text.rise);
    // Cancels the starting text matrix. For the first glyph running equals T, so G * T * Q comes
    // to G times the phrase's matrix; later glyphs add only their advance.
    const Math::Matrix Q = T.GetInverse() * phrase->GetMatrix();
    Math::Matrix running = T;
    const auto& procedures = font->GetGlyphProcedures();
    for (const auto& symbol : phrase->GetSymbols()) {
        // Pops each glyph's transform before the next, since placed is a full matrix and not a
        // step from the previous glyph.
        StateGuard glyph(target);
        const Math::Matrix placed = G * running * Q;
        target.MultiplyTransform(ToGraphics(placed));
        // The procedure at the glyph's place among the names in key order.
        if (symbol.glyphIndex >= 0 && size_t(symbol.glyphIndex) < procedures.size()) {
            auto it = procedures.begin();
            std::advance(it, symbol.glyphIndex);
            if (it->second && Invertible(placed)) {
                // The area is moved into glyph space, so culling inside the procedure compares
                // like with like. The phrase's colours go along for content that sets none.
                RenderContext derived = context.Derived(TransformRectFast(placed.GetInverse(), context.area));
                derived.glyphFill = phrase->GetGraphicsState().fillColor;
                derived.glyphStroke = phrase->GetGraphicsState().strokeColor;
                RenderChildren(derived, *it->second);
            }
        }
        // Done even when no procedure was painted, so a bad index leaves a gap and does not shift
        // later glyphs. With running.a = 2 and an advance of 5, e grows by 10; the advance must
        // already include the font size.
        running.e += running.a * symbol.xAdvance;
        running.f += running.b * symbol.xAdvance;
    }
}

// Values from 0 to 15 pass unchanged, so the target must number its modes the same way; -1 or 16
// becomes 0.
int32_t MapBlendMode(int32_t mode)
{
    return mode >= 0 && mode <= 15 ? mode : 0;
}

// Gives the bounds of the four moved corners. A quarter turn with b = 1, c = -1 takes (0, 0, 10,
// 20) to (-20, 0, 0, 10). Under a slanted turn the bounds are larger than the shape, which is
// harmless for culling.
Math::Rectangle TransformRectFast(const Math::Matrix& m, const Math::Rectangle& rect)
{
    // The shortcut keeps the corner order of the input, whereas the path below returns sorted
    // corners.
    if (m.IsIdentity())
        return rect;
    const Math::Point corners[4] = {m.Transform({rect.x1, rect.y1}), m.Transform({rect.x2, rect.y1}),
        m.Transform({rect.x2, rect.y2}), m.Transform({rect.x1, rect.y2})};
    Math::Rectangle out(corners[0].x, corners[0].y, corners[0].x, corners[0].y);
    for (const Math::Point& p : corners) {
        out.x1 = std::min(out.x1, p.x);
        out.y1 = std::min(out.y1, p.y);
        out.x2 = std::max(out.x2, p.x);
        out.y2 = std::max(out.y2, p.y);
    }
    out.flag1 = rect.flag1;
    out.flag2 = rect.flag2;
    return out;
}

// Widens an ascending rectangle to whole device pixels and returns it in its own space. At scale
// 0.5, (1, 0, 5, 4) is (0.5, 0, 2.5, 2) on the device, snaps to (0, 0, 3, 2) and comes back as (0,
// 0, 6, 4). DrawImageXObject stretches its bitmap over the result.
Math::Rectangle SnapRectToPixels(const Math::Rectangle& rect, const Math::Matrix& m)
{
    // Only pure scales and quarter turns keep edges parallel to the pixel rows. A matrix that
    // mixes both kinds of terms, or has no inverse, returns the rectangle untouched.
    const bool scales = m.a != 0 || m.d != 0;
    const bool turns = m.b != 0 || m.c != 0;
    if ((scales && turns) || !Invertible(m))
        return rect;
    Math::Rectangle device = TransformRectFast(m, rect);
    device.x1 = std::floor(device.x1);
    device.y1 = std::floor(device.y1);
    device.x2 = std::ceil(device.x2);
    device.y2 = std::ceil(device.y2);
    Math::Rectangle back = TransformRectFast(m.GetInverse(), device);
    // Back in the rectangle's own orientation.
    if (rect.x1 > rect.x2)
        std::swap(back.x1, back.x2);
    if (rect.y1 > rect.y2)
        std::swap(back.y1, back.y2);
    return back;
}

// This and the casts below return null for a null pointer or another type, so callers test the
// result. A successful cast shares ownership with the original pointer.
std::shared_ptr<Core::PageElementSequence> CastToSequence(const std::shared_ptr<Core::PageElement>& element)
{
    return std::dynamic_pointer_cast<Core::PageElementSequence>(element);
}
std::shared_ptr<Core::Type3FontResource> CastToType3Font(const std::shared_ptr<Core::FontResource>& font)
{
    return std::dynamic_pointer_cast<Core::Type3FontResource>(font);
}
std::shared_ptr<Core::VectorImage> CastToPath(const std::shared_ptr<Core::GraphicsObject>& element)
{
    return std::dynamic_pointer_cast<Core::VectorImage>(element);
}
std::shared_ptr<Core::InlineImage> CastToInlineImage(const std::shared_ptr<Core::GraphicsObject>& element)
{
    return std::dynamic_pointer_cast<Core::InlineImage>(element);
}
std::shared_ptr<Core::RasterImage> CastToRasterImage(const std::shared_ptr<Core::GraphicsObject>& element)
{
    return std::dynamic_pointer_cast<Core::RasterImage>(element);
}
std::shared_ptr<Core::ShadingImage> CastToShadingImage(const std::shared_ptr<Core::GraphicsObject>& element)
{
    return std::dynamic_pointer_cast<Core::ShadingImage>(element);
}
std::shared_ptr<Core::XObjectForm> CastToForm(const std::shared_ptr<Core::XObject>& xobject)
{
    return std::dynamic_pointer_cast<Core::XObjectForm>(xobject);
}
std::shared_ptr<Core::XObjectPostScript> CastToPostScript(const std::shared_ptr<Core::XObject>& xobject)
{
    return std::dynamic_pointer_cast<Core::XObjectPostScript>(xobject);
}

} // namespace Converter::Preprocessing

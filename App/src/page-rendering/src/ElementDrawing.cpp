// Path, text and XObject elements, clips and graphics states, and forms.
#include "ElementDrawing.h"
#include "SoftMask.h"
#include "StrokeAdjust.h"

namespace paintkit {

// The paint operation picks the branch: 1 strokes, 2 and 4 fill, 3 and 5 do both. ConvertPath has
// already set the geometry's fill rule from the same operation, so the two kinds of fill can share
// a branch here. Where both are painted the stroke comes second, because its inner half would
// otherwise be covered by the fill.
void DrawPathElement(DrawingState& state, PDEElement element, const RenderCancelCallback* cancel)
{
    gfx::ObjectPtr geometry = ConvertPath(gfx::ObjectPtr::Share(state.Graphics()), element);
    if (ShouldStop(cancel) || !geometry) {
        return;
    }
    GStateHandle gs;
    PK_READ(PDEElementGetGState)(element, gs.Out());
    uint8_t op = 0;
    PK_READ(PDEPathGetPaintOp)(element, &op);
    switch (op) {
    case 1: StrokePathWithState(state, geometry.get(), gs.get()); break;
    case 2:
    case 4: FillWithState(state, geometry.get(), gs.get()); break;
    case 3:
    case 5:
        FillWithState(state, geometry.get(), gs.get());
        StrokePathWithState(state, geometry.get(), gs.get());
        break;
    default: break;
    }
}

namespace {

// Declared ahead of its definition because ClipToGlyphs draws Type 3 glyphs into its mask.
void DrawType3Glyphs(DrawingState& state, PDETextItem item, PDETextState ts, PDEFont font, PDEGState textState,
    ImagesCache* images, const RenderCancelCallback* cancel);

// The text state and font of a text item; false without a font.
bool ItemFont(PDETextItem item, TextStateHandle& ts, FontHandle& font)
{
    PK_READ(PDETextItemGetTextState)(item, ts.Out());
    // The order of the tests matters: the font is asked for only once there is a text state, and a
    // call that succeeds without giving a font still counts as failure.
    return ts && PK_READ(PDETextStateGetFont)(ts.get(), font.Out()) == PD_OK && font;
}

// One Type 3 item is enough to send the whole text down the mask route, since ClipToGlyphs also
// paints the outline glyphs of the other items. Items that cannot be read, or have no font, are
// passed over.
bool ShowsType3Glyphs(PDEElement text)
{
    int32_t n = 0;
    PK_READ(PDETextGetNumItems)(text, &n);
    for (int32_t i = 0; i < n; ++i) {
        TextItemHandle item;
        TextStateHandle ts;
        FontHandle font;
        int32_t kind = 0;
        if (PK_READ(PDETextGetItem)(text, uint32_t(i), item.Out()) == PD_OK && item && ItemFont(item.get(), ts, font)
            && PK_READ(PDEFontGetKind)(font.get(), &kind) == PD_OK && kind == 3) {
            return true;
        }
    }
    return false;
}

// Text that shows Type 3 glyphs clips to what their procedures paint (and
// to the outlines of its other glyphs): the glyphs are drawn into a mask
// over the device pixels of the text's box. `outer` is the transform the
// text's box is given in.
void ClipToGlyphs(DrawingState& state, PDEElement text, const gfx::GMatrix& outer)
{
    SLRectF box{};
    PK_READ(PDEElementGetBBox)(text, &box);
    int32_t width = 0;
    int32_t height = 0;
    gfx::target::GetSize(state.Target(), &width, &height);
    // A pixel to spare all round: the mask's edge pixels reach out past it,
    // so they must hold nothing.
    gfx::GRectI rect = Widen(MapBox(outer, box));
    // A box that maps to 10.2..20.5 widens to 10..21 and grows to 9..22 before it is cut to the
    // target's pixels.
    rect = IntersectRect(gfx::GRectI{rect.x0 - 1, rect.y0 - 1, rect.x1 + 1, rect.y1 + 1},
        gfx::GRectI{0, 0, width, height});
    // The glyphs must be drawn through `inside`, whose target is the mask; drawing through `state`
    // would paint them on the page.
    ClipToDrawing(state, rect, [text](DrawingState& inside) {
        int32_t n = 0;
        PK_READ(PDETextGetNumItems)(text, &n);
        // Only the shape matters for a clip, so outline glyphs are filled with one opaque brush
        // and not with the text's own colour.
        const gfx::ObjectPtr black = gfx::CreateSolidBrush(inside.Graphics(), 0xFF000000u);
        for (int32_t i = 0; i < n; ++i) {
            TextItemHandle item;
            TextStateHandle ts;
            FontHandle font;
            if (PK_READ(PDETextGetItem)(text, uint32_t(i), item.Out()) != PD_OK || !item
                || !ItemFont(item.get(), ts, font)) {
                continue;
            }
            int32_t kind = 0;
            PK_READ(PDEFontGetKind)(font.get(), &kind);
            GStateHandle gs;
            PK_READ(PDETextItemGetGState)(item.get(), gs.Out());
            if (kind == 3) {
                // Both nulls travel on through DrawType3Glyphs into WalkContent, so whatever a
                // glyph procedure draws has to cope without an images cache or a cancel callback.
                DrawType3Glyphs(inside, item.get(), ts.get(), font.get(), gs.get(), nullptr, nullptr);
                continue;
            }
            // With no `device` and no `visible`, the outlines are neither snapped to pixels nor
            // left out, which matches what ConvertText gives for text without Type 3 glyphs.
            const gfx::ObjectPtr glyphs =
                ConvertTextItem(gfx::ObjectPtr::Share(inside.Graphics()), ts.get(), font.get(), nullptr, item.get());
            if (glyphs) {
                gfx::target::FillGeometry(inside.Target(), glyphs.get(), black.get());
            }
        }
    });
}

} // namespace

// Narrows the target's clip by one element after another and does not undo it: the caller has to
// push the target's state first, as DrawTextElement does. A null clip changes nothing.
void ApplyClip(DrawingState& state, PDEClip clip)
{
    if (clip == nullptr) {
        return;
    }
    ServiceObject* target = state.Target();
    int32_t n = 0;
    PK_READ(PDEClipGetNumElems)(clip, &n);
    for (int32_t i = 0; i < n; ++i) {
        ElementHandle element;
        PK_READ(PDEClipGetElem)(clip, i, element.Out());
        if (!element) {
            continue;
        }
        // Each clip element has its own matrix relative to the transform found here, so that
        // transform is put back after each one. If two elements were each moved by 10 and it were
        // not, the second would land at 20.
        const gfx::GMatrix saved = gfx::GetTransform(target);
        PDEMatrix m{1, 0, 0, 1, 0, 0};
        PK_READ(PDEElementGetMatrix)(element.get(), &m);
        gfx::MultiplyTransform(target, gfx::ToMatrix(m));
        int32_t kind = 0;
        PK_READ(PDEElementGetType)(element.get(), &kind);
        gfx::ObjectPtr geometry;
        if (kind == PDE_ELEMENT_PATH) {
            geometry = ConvertPath(gfx::ObjectPtr::Share(state.Graphics()), element.get());
        } else if (kind == PDE_ELEMENT_TEXT && ShowsType3Glyphs(element.get())) {
            // The text's box is given outside the element's matrix, so the saved transform is
            // passed and not the one just multiplied. `geometry` stays empty on this route, as
            // ClipToGlyphs does the clipping itself.
            ClipToGlyphs(state, element.get(), saved);
        } else if (kind == PDE_ELEMENT_TEXT) {
            geometry = ConvertText(gfx::ObjectPtr::Share(state.Graphics()), element.get());
        }
        if (geometry) {
            gfx::target::ClipGeometry(target, geometry.get(), int32_t(0));
        }
        gfx::SetTransform(target, saved);
    }
}

int32_t EffectiveBlendMode(const DrawingState& state, PDEGState gs)
{
    int32_t mode = 0;
    PK_READ(PDEGStateGetBlendMode)(gs, &mode);
    // If a form drawn with mode 1 passes that mode on, an element with mode 0 blends with 1, while
    // an element with mode 2 keeps 2.
    return mode != 0 ? mode : state.inheritedBlendMode;
}

// Puts on the target what holds for the whole item, the blend mode and the soft mask. Colours are
// left to the fill and stroke routines, which are handed the same graphics state.
void ApplyGraphicsState(DrawingState& state, PDEGState gs)
{
    ServiceObject* target = state.Target();
    const int32_t mode = EffectiveBlendMode(state, gs);
    gfx::target::SetBlendMode(target, mode);
    SoftMaskHandle mask;
    PK_READ_SLOT(GStateGetSoftMask, PDEGStateGetSoftMask)(gs, mask.Out());
    if (mask) {
        ApplySoftMask(state, mask.get(), gs);
    }
    // Recorded now, so that transforms multiplied into the target later do not shift it. The value
    // stays in the caller's state after this returns.
    state.patternMatrix = gfx::GetTransform(target);
}

// Tests the text's box against the state's rectangle, cut down by the clip's box, before touching
// the target, so text that cannot show costs neither a state push nor a clip. Both boxes are
// mapped through the transform found on entry, so the test has to come before the element's own
// matrix is multiplied in.
void DrawTextElement(DrawingState& state, PDEElement element, ImagesCache* images, const RenderCancelCallback* cancel)
{
    const gfx::GRectI& r = state.Rect();
    gfx::GRect v{float(r.x0), float(r.y0), float(r.x1), float(r.y1)};
    ServiceObject* target = state.Target();
    const gfx::GMatrix t = gfx::GetTransform(target);
    ClipHandle clip;
    PK_READ(PDEElementGetClip)(element, clip.Out());
    if (clip) {
        SLRectF box{};
        PK_READ(PDEClipGetBBox)(clip.get(), &box);
        v = IntersectRect(v, MapBox(t, box));
    }
    SLRectF bbox{};
    PK_READ(PDEElementGetBBox)(element, &bbox);
    if (!Overlaps(v, MapBox(t, bbox))) {
        return;
    }
    ScopedRenderState scoped(target);
    // The clip goes on before the element's matrix, because its elements carry matrices of their
    // own relative to the outer transform. Without a clip the handle gives null, which ApplyClip
    // accepts.
    ApplyClip(state, clip.get());
    PDEMatrix m{1, 0, 0, 1, 0, 0};
    PK_READ(PDEElementGetMatrix)(element, &m);
    gfx::MultiplyTransform(target, gfx::ToMatrix(m));
    int32_t n = 0;
    PK_READ(PDETextGetNumItems)(element, &n);
    for (int32_t j = 0; j < n; ++j) {
        // Asked before each item, so a long text can stop part of the way; `scoped` still restores
        // the target.
        if (ShouldStop(cancel)) {
            return;
        }
        TextItemHandle item;
        PK_READ(PDETextGetItem)(element, uint32_t(j), item.Out());
        if (item) {
            DrawTextItem(state, item.get(), images, cancel);
        }
    }
    // Reached only when the items have been gone through to the end, not by text found invisible
    // or stopped.
    ElementDone(cancel);
}

namespace {

// Type 3 glyphs: each glyph's procedure drawn under its glyph matrix; what a
// glyph leaves without a colour ("d1" glyphs) is painted in the text's fill
// colour.
void DrawType3Glyphs(DrawingState& state, PDETextItem item, PDETextState ts, PDEFont font, PDEGState textState,
    ImagesCache* images, const RenderCancelCallback* cancel)
{
    ServiceObject* target = state.Target();
    float tfs = 0;
    float tz = 100;
    float ts_ = 0;
    PK_READ(PDETextStateGetFontSize)(ts, &tfs);
    PK_READ(PDETextStateGetHorizontalScale)(ts, &tz);
    PK_READ(PDETextStateGetRise)(ts, &ts_);
    PDEMatrix fm{1, 0, 0, 1, 0, 0};
    PK_READ(PDEFontGetMatrix)(font, &fm);
    // The horizontal scale is a percentage: size 12 at 50 gives 6 across, while the height keeps
    // the full 12.
    const float th = tfs * tz / 100;
    // The font matrix followed by scaling and rise. With 0.001 for fm.a and fm.d, size 12, scale
    // 50 and rise 2, a is 0.006, d is 0.012 and f is 2. ConvertTextItem builds the same matrix for
    // outline glyphs, and the two must agree or mixed text would not line up.
    const gfx::GMatrix g{th * fm.a, tfs * fm.b, th * fm.c, tfs * fm.d, th * fm.e, tfs * fm.f + ts_};
    PDEMatrix tmRaw{1, 0, 0, 1, 0, 0};
    PK_READ(PDETextItemGetMatrix)(item, &tmRaw);
    gfx::GMatrix tm = gfx::ToMatrix(tmRaw);
    int32_t vertical = 0;
    PK_READ(PDEFontIsVertical)(font, &vertical);
    int32_t count = 0;
    PK_READ(PDETextItemGetNumChars)(item, &count);
    // A glyph procedure is content of its own: it counts as one level of
    // nesting, so a glyph that shows its own font ends at the bound.
    if (state.depth >= kMaxNesting || state.budget->Exhausted()) {
        return;
    }
    // The caller's own state is changed here, not a child's, so the change has to be undone on the
    // way out.
    ++state.depth;
    // Puts the nesting depth and text colours back on every way out, exceptions included. `saved`
    // takes its copy before textColours is overwritten below, so the guard has to be built first.
    struct Restore {
        int32_t& depth;
        PDEGState& colours;
        PDEGState saved;
        ~Restore()
        {
            --depth;
            colours = saved;
        }
    } restore{state.depth, state.textColours, state.textColours};
    // Type 3 text shown inside a glyph replaces this with its own graphics state, and its guard
    // brings this one back for the rest of the outer glyph.
    state.textColours = textState;
    // Each glyph starts on a whole device pixel, as outline glyphs do: other
    // renderers draw a Type 3 glyph once into their glyph cache and place
    // that image at whole pixels.
    const gfx::GMatrix device = gfx::GetTransform(target);
    gfx::GMatrix inverse;
    // A singular transform has no inverse to carry the correction back, so its glyphs are placed
    // without snapping. One reading of the transform serves the whole loop, since each glyph
    // restores the target.
    const bool snap = InvertMatrix(device, &inverse);
    for (int32_t i = 0; i < count; ++i) {
        if (ShouldStop(cancel)) {
            break;
        }
        float advance[2] = {0, 0};
        PK_READ(PDETextItemGetCharAdvance)(item, uint32_t(i), advance);
        gfx::GMatrix gi = g;
        float ax = advance[0];
        float ay = 0;
        if (vertical == 1) {
            float metrics[3] = {0, 0, 0};
            PK_READ_SLOT(TextItemGetCharVerticalMetrics, PDETextItemGetCharVerticalMetrics)(item, uint32_t(i), metrics);
            // In vertical writing the glyph hangs from another origin: metrics[1] and metrics[2]
            // give the offset in glyph space, which is mapped through `g` and taken off. With g.a
            // 0.01, g.c 0 and metrics[1] 500, the glyph moves left by 5. The pen then moves by the
            // second advance only.
            gi.e = g.e - metrics[1] * g.a - metrics[2] * g.c;
            gi.f = g.f - metrics[1] * g.b - metrics[2] * g.d;
            ax = 0;
            ay = advance[1];
        }
        ContentHandle procedure;
        if (PK_READ_SLOT(TextItemGetCharProc, PDETextItemGetCharProc)(item, uint32_t(i), procedure.Out()) == PD_OK
            && procedure) {
            // Each glyph procedure costs as much of the budget as a form. Once the bound is passed
            // the remaining glyphs would be refused too, so the loop ends.
            if (!state.budget->SpendForm()) {
                break;
            }
            // One push for each glyph, so neither its placement nor what its procedure sets on the
            // target reaches the next glyph.
            ScopedRenderState glyph(target);
            // Snapping alters this copy and not `tm`, so the rounding of one glyph does not add up
            // along the line.
            gfx::GMatrix placed = gfx::Concat(gi, tm);
            if (snap) {
                SnapOrigin(placed, device, inverse);
            }
            gfx::MultiplyTransform(target, placed);
            // The procedure is walked with the same state, which is how it sees the raised depth
            // and the text colours set above.
            WalkContent(state, procedure.get(), images, cancel);
        }
        // The advance is measured along the text matrix's axes: with tm.a 2 and ax 5, e grows by
        // 10. It stands outside the test above, so a glyph without a procedure still takes up its
        // width.
        tm.e += tm.a * ax + tm.c * ay;
        tm.f += tm.b * ax + tm.d * ay;
    }
}

} // namespace

// An item takes one of three ways: modes 3 and 7 paint nothing, Type 3 glyphs run their
// procedures, and other glyphs become a single geometry that is painted by mode. The target's
// state is pushed before anything is set for the item, and the graphics state goes on before the
// glyphs are converted or drawn.
void DrawTextItem(DrawingState& state, PDETextItem item, ImagesCache* images, const RenderCancelCallback* cancel)
{
    ServiceObject* target = state.Target();
    ScopedRenderState scoped(target);
    gfx::target::SetRenderOption(target, int32_t(0));
    GStateHandle gs;
    PK_READ(PDETextItemGetGState)(item, gs.Out());
    ApplyGraphicsState(state, gs.get());
    TextStateHandle ts;
    PK_READ(PDETextItemGetTextState)(item, ts.Out());
    FontHandle font;
    if (!ts || PK_READ(PDETextStateGetFont)(ts.get(), font.Out()) != PD_OK || !font) {
        return;
    }
    // Modes 3 and 7 paint nothing, whatever the font (7 only adds to the
    // clip, which the element's clip carries).
    int32_t mode = 0;
    PK_READ(PDETextStateGetRenderMode)(ts.get(), &mode);
    // Clearing the bit worth 4 removes the "add to clip" part of the mode: 7 becomes 3, and 4, 5
    // and 6 become 0, 1 and 2.
    if ((mode & ~4) == 3) {
        return;
    }
    int32_t kind = 0;
    PK_READ(PDEFontGetKind)(font.get(), &kind);
    if (kind == 3) {
        // Past the test for invisible text the render mode plays no part for Type 3 glyphs, as
        // their procedures say what is filled or stroked.
        DrawType3Glyphs(state, item, ts.get(), font.get(), gs.get(), images, cancel);
        return;
    }
    // The glyphs are snapped and left out by this transform, so it must not change between here
    // and the painting below.
    const gfx::GMatrix device = gfx::GetTransform(target);
    // Filled glyphs paint inside their outlines only: those wholly outside
    // the target (with a pixel to spare for smoothing) are left out.
    int32_t width = 0;
    int32_t height = 0;
    gfx::target::GetSize(target, &width, &height);
    // For a target of 100 by 50 this is -1..101 by -1..51.
    const gfx::GRect visible{-1.0f, -1.0f, float(width) + 1.0f, float(height) + 1.0f};
    // Stroked text is not cut down, because the line's width can reach into view from an outline
    // that lies outside. A target without a size gives no rectangle to test against, so nothing is
    // left out then either.
    const bool fillOnly = (mode & ~4) == 0 && width > 0 && height > 0;
    gfx::ObjectPtr geometry = ConvertTextItem(gfx::ObjectPtr::Share(state.Graphics()), ts.get(), font.get(), cancel,
        item, &device, fillOnly ? &visible : nullptr);
    // A cancelled conversion still returns the glyphs made so far; asking again here keeps half an
    // item from being painted.
    if (!geometry || ShouldStop(cancel)) {
        return;
    }
    switch (mode & ~4) {
    case 0: FillWithState(state, geometry.get(), gs.get()); break;
    case 1: StrokeWithState(state, geometry.get(), gs.get()); break;
    case 2: FillAndStrokeWithState(state, geometry.get(), gs.get()); break;
    default: break;
    }
}

void DrawXObjectElement(DrawingState& state, PDEElement element, ImagesCache* images,
    const RenderCancelCallback* cancel)
{
    XObjectHandle xobject;
    PK_READ(PDEImageGetXObject)(element, xobject.Out());
    if (ShouldStop(cancel) || !xobject) {
        return;
    }
    GStateHandle gs;
    PK_READ(PDEElementGetGState)(element, gs.Out());
    // Starts as a kind that neither branch takes, so an object whose subtype cannot be read draws
    // nothing.
    int32_t subtype = PDE_XOBJECT_OTHER;
    PK_READ(PDEXObjectGetSubtype)(xobject.get(), &subtype);
    if (subtype == PDE_XOBJECT_FORM) {
        DrawFormElement(state, xobject.get(), gs.get(), images, cancel);
    } else if (subtype == PDE_XOBJECT_IMAGE) {
        DrawImageXObject(state, xobject.get(), gs.get(), images, cancel);
    }
}

void DrawFormElement(DrawingState& state, PDEXObject form, PDEGState gs, ImagesCache* images,
    const RenderCancelCallback* cancel)
{
    float opacity = 1.0f;
    PK_READ(PDEGStateGetFillAlpha)(gs, &opacity);
    // Read and written in one step, so a mode passes down through forms: a form with mode Normal
    // hands on the mode it was itself given. DrawForm resets it in the child wherever it opens a
    // layer.
    state.inheritedBlendMode = EffectiveBlendMode(state, gs);
    DrawForm(state, form, opacity, images, cancel);
}

namespace {

// Pairs BeginLayer with EndLayer. If BeginLayer throws, the object was never built and EndLayer is
// not called. In DrawForm it is declared after the ScopedRenderState, so the layer ends before the
// target's state is popped.
class ScopedLayer {
public:
    ScopedLayer(ServiceObject* target, const graphics::LayerParameters& parameters)
        : target_(gfx::ObjectPtr::Share(target))
    {
        gfx::target::BeginLayer(target_.get(), &parameters);
    }
    ~ScopedLayer()
    {
        // Destructors must not throw: a failure leaving this one would end the process, so it is
        // dropped.
        try {
            gfx::target::EndLayer(target_.get());
        } catch (...) {
        }
    }
    ScopedLayer(const ScopedLayer&) = delete;
    ScopedLayer& operator=(const ScopedLayer&) = delete;

private:
    gfx::ObjectPtr target_;
};

} // namespace

bool DrawingAlready(const DrawingState& state, PDEXObject form)
{
    // The model's own comparison is used, with 0 for equal, so recognising a form does not depend
    // on two handles having the same pointer value.
    const auto compare = ZURA::EntryAt<HFTHandleCompareProc>(ModuleTables::Read(), ZURA::Slot::PDEXObjectCompare);
    for (const DrawingState* s = &state; s != nullptr; s = s->parent) {
        if (s->form != nullptr && compare(s->form, form) == 0) {
            return true;
        }
    }
    return false;
}

// Draws a form in one of three ways: a group in a layer with its flags, a nearly opaque form
// straight into the target, any other in a plain layer. The tests that can refuse the form come
// before the target is touched, and the caller must have set the state's inherited blend mode.
void DrawForm(DrawingState& state, PDEXObject form, float opacity, ImagesCache* images,
    const RenderCancelCallback* cancel)
{
    if (form == nullptr) {
        return;
    }
    // Without a configuration, optional content is not looked at and the form counts as visible.
    // With one, `visible` starts at 1, so a form without a membership is drawn.
    if (state.Config() != nullptr) {
        OCMDHandle membership;
        PK_READ_SLOT(FormGetOCMD, PDEFormGetOCMD)(form, membership.Out());
        PDBool visible = 1;
        if (membership) {
            PK_DOCGRAPH_SLOT(OCMDIsVisible, PDOCMDIsVisible)(membership.get(), state.Config(), &visible);
        }
        if (visible == 0) {
            return;
        }
    }
    // The budget is asked last, so forms refused for depth or for drawing themselves are not
    // charged. At depth 23 a form is still drawn and its content runs at 24, where further forms
    // and Type 3 glyphs are refused.
    if (state.depth >= kMaxNesting || DrawingAlready(state, form) || !state.budget->SpendForm()) {
        return;
    }
    ServiceObject* target = state.Target();
    ScopedRenderState scoped(target);
    PDEMatrix m{1, 0, 0, 1, 0, 0};
    PK_READ(PDEFormGetMatrix)(form, &m);
    gfx::MultiplyTransform(target, gfx::ToMatrix(m));
    SLRectF b{};
    PK_READ(PDEFormGetBBox)(form, &b);
    // A box without width or height encloses nothing to paint. Only equality is tested, so a box
    // with its corners swapped goes on.
    if (b.left == b.right || b.top == b.bottom) {
        return;
    }
    const gfx::GMatrix t = gfx::GetTransform(target);
    // The child sees only whole pixels that both the form's box and the parent's rectangle cover:
    // a side mapped to 10.3..20.6 becomes 10..21 before the cut.
    DrawingState child(state, IntersectRect(Widen(MapBox(t, b)), state.Rect()));
    child.depth = state.depth + 1;
    // Recorded so that DrawingAlready finds this form from anywhere inside its content.
    child.form = form;
    ContentHandle content;
    PK_READ(PDEFormGetContent)(form, content.Out());
    if (ShouldStop(cancel) || !content) {
        return;
    }
    XGroupHandle group;
    PK_READ_SLOT(FormGetGroup, PDEFormGetGroup)(form, group.Out());
    const gfx::GRect bounds{b.left, b.top, b.right, b.bottom};
    if (group) {
        uint8_t flags = 0;
        PK_READ_SLOT(XGroupGetFlags, PDEXGroupGetFlags)(group.get(), &flags);
        // The two lowest flag bits are handed over as separate 0 or 1 values: flags 2 gives 0 and
        // 1, flags 3 gives 1 and 1.
        ScopedLayer layer(target,
            graphics::LayerParameters{bounds, opacity, uint8_t(flags & 1), uint8_t((flags >> 1) & 1)});
        // The layer is composited with the form's blend mode; inside it
        // drawing starts from Normal.
        child.inheritedBlendMode = 0;
        WalkContent(child, content.get(), images, cancel);
    } else if (opacity > 0.92f) {
        // With no layer to carry the bounds, a clip holds the content to the form's box. The
        // child's inherited blend mode is left alone here, as nothing composites the form as a
        // whole.
        gfx::target::ClipRectangle(target, &bounds, int32_t(0));
        WalkContent(child, content.get(), images, cancel);
    } else {
        // The layer fades the finished form as one picture; fading its elements one by one would
        // let overlapping ones show through each other.
        ScopedLayer layer(target, graphics::LayerParameters{bounds, opacity, 0, 0});
        child.inheritedBlendMode = 0;
        WalkContent(child, content.get(), images, cancel);
    }
}

} // namespace paintkit

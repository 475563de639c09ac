// Paths, brushes, clips and XObjects onto a render target.
#include "wordrender/PageRenderer.h"

#include "converter/GeometryConversion.h"

#include "content/Clip_Objects.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "graphics/Clip_Object.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/Pattern.h"
#include "graphics/XObject.h"
#include "optcontent/OCG.h"

#include <graphics/Brush.h>
#include <graphics/Geometry.h>
#include <graphics/RenderTarget.h>

#include <algorithm>
#include <cmath>

namespace Converter::Preprocessing {

namespace {

// The alpha comes back in the top byte with the lower 24 bits zero, so that CreateBrush can OR a
// colour into it. A value that is not finite counts as opaque, and one outside 0 to 1 is clamped
// first.
uint32_t AlphaByte(float alpha)
{
    // Truncated toward zero, as the colour's alpha is everywhere else.
    const float clamped = std::clamp(std::isfinite(alpha) ? alpha : 1.0f, 0.0f, 1.0f);
    // 0.5 * 255 is 127.5, which is cut to 127 and gives 0x7F000000; 1.0 gives 0xFF000000.
    return uint32_t(int(clamped * 255)) << 24;
}

std::shared_ptr<graphics::Brush> Solid(uint32_t argb)
{
    std::shared_ptr<graphics::Brush> brush;
    graphics::Brush::CreateSolid(argb, &brush);
    return brush;
}

// Fill and FillEvenOdd count as closing, since filling treats an open subpath as closed anyway.
// Stroke, FillStroke and FillStrokeEvenOdd are not in the list: closing there would add a stroked
// segment that the path does not have.
bool ClosesPath(int32_t paint)
{
    return paint == Core::VectorImage::CloseStroke || paint == Core::VectorImage::Fill
        || paint == Core::VectorImage::FillEvenOdd || paint == Core::VectorImage::CloseFillStroke
        || paint == Core::VectorImage::CloseFillStrokeEvenOdd;
}

bool FillsEvenOdd(int32_t paint)
{
    return paint == Core::VectorImage::FillEvenOdd || paint == Core::VectorImage::FillStrokeEvenOdd
        || paint == Core::VectorImage::CloseFillStrokeEvenOdd;
}

// A non-owning shared pointer, for a target the framework's pattern code
// hands over by reference.
std::shared_ptr<graphics::RenderTarget> Borrowed(graphics::RenderTarget& target)
{
    // The aliasing constructor with an empty owner stores the address without a control block, so
    // dropping the last copy deletes nothing. The target has to outlive the contexts that hold
    // this pointer.
    return std::shared_ptr<graphics::RenderTarget>(std::shared_ptr<void>(), &target);
}

// The colour comes from the path's full graphics state, or from the context's glyphFill when the
// state has none. The state's matrix is passed on as the element matrix, which CreateBrush uses
// for pattern colours only.
void Fill(RenderContext& context, const Core::VectorImage& path, const graphics::Geometry& geometry)
{
    const Core::CElement_Graphics_State state = path.GetFullGraphicsState();
    const auto& color = state.fillColor ? state.fillColor : context.glyphFill;
    const auto brush = CreateBrush(color, state.fillAlpha, Math::Matrix(), state.matrix, context);
    if (brush)
        context.target->FillGeometry(geometry, *brush);
}

void Stroke(RenderContext& context, const Core::VectorImage& path, const graphics::Geometry& geometry)
{
    const Core::CElement_Graphics_State state = path.GetFullGraphicsState();
    const auto& color = state.strokeColor ? state.strokeColor : context.glyphStroke;
    const auto brush = CreateBrush(color, state.strokeAlpha, Math::Matrix(), state.matrix, context);
    if (!brush)
        return;
    // The target's transform is read at this point because the dash test measures dashes in device
    // pixels. The line width is passed on unscaled, in the units of the path.
    const graphics::StrokeParameters parameters = MakeStrokeParameters(state, context.target->GetTransform());
    context.target->StrokeGeometry(geometry, *brush, state.lineWidth, &parameters);
}

} // namespace

graphics::GMatrix ToGraphics(const Math::Matrix& m)
{
    return graphics::GMatrix{m.a, m.b, m.c, m.d, m.e, m.f};
}

Math::Matrix FromGraphics(const graphics::GMatrix& m)
{
    return Math::Matrix(m.a, m.b, m.c, m.d, m.e, m.f);
}

// A new context starts with a default area whose two flags are set, and with hooks that build a
// context of their own on each call. Code that needs flag, the glyph colours or forms in the new
// context has to copy them, as Derived does.
RenderContext::RenderContext(std::shared_ptr<graphics::RenderTarget> on)
{
    target = std::move(on);
    area = Math::Rectangle();
    area.flag1 = true;
    area.flag2 = true;
    // Contexts are copied by value: the hooks hold nothing of this one.
    drawSequence = [](const Core::PageElementSequence& sequence, graphics::RenderTarget& cell) {
        RenderContext nested(Borrowed(cell));
        RenderChildren(nested, sequence);
    };
    createShadingBrush = [](const Core::Shading& shading, Converter::RenderContext& outer) {
        // The fresh context takes over the target and the area of the outer one and nothing else.
        // The shading pointer made below owns nothing, so the shading has to outlive whatever
        // keeps that pointer.
        RenderContext nested(outer.target);
        nested.area = outer.area;
        return CreateShadingBrush(std::shared_ptr<Core::Shading>(std::shared_ptr<void>(),
                                      const_cast<Core::Shading*>(&shading)),
            nested);
    };
}

// The new context draws on the same target and differs in its area. The hooks are the ones the
// constructor sets, not copies of this context's.
RenderContext RenderContext::Derived(const Math::Rectangle& newArea) const
{
    RenderContext derived(target);
    derived.area = newArea;
    derived.flag = flag;
    derived.glyphFill = glyphFill;
    derived.glyphStroke = glyphStroke;
    derived.forms = forms;
    return derived;
}

// --- clips ---------------------------------------------------------------------

void ApplyClipping(RenderContext& context, const std::shared_ptr<Core::CClipping>& clipping)
{
    if (!clipping)
        return;
    // The clips go onto the target one after another and stay there: neither this method nor the
    // two it calls pushes or pops the target's state. Null entries and other kinds of clip are
    // passed over.
    for (const std::shared_ptr<Core::CClip_Object>& clip : clipping->GetObjects()) {
        if (!clip)
            continue;
        if (clip->GetKind() == Core::CClip_Object::Path)
            ClipByPath(context, *clip);
        else if (clip->GetKind() == Core::CClip_Object::Text)
            ClipByText(context, *clip);
    }
}

void ClipByPath(RenderContext& context, const Core::CClip_Object& clip)
{
    const auto path = std::dynamic_pointer_cast<Core::VectorImage>(clip.GetElement());
    if (!path)
        return;
    const graphics::GMatrix remembered = context.target->GetTransform();
    // The path is written in its own units, so its matrix has to be on the target while
    // ClipGeometry runs. Afterwards the transform is set back, while the clip remains.
    context.target->MultiplyTransform(ToGraphics(path->GetMatrix()));
    auto geometry = std::make_shared<graphics::Geometry>();
    // A clip bounds an area, so the subpaths are written closed whatever the paint operator is. A
    // path without a subpath leaves the geometry empty, and that empty geometry still goes to
    // ClipGeometry.
    if (const Core::CPE_Subpath* subpath = path->GetPath())
        WritePathToGeometry(*geometry, *subpath, true);
    geometry->SetFillRule(path->evenOdd ? graphics::kFillEvenOdd : graphics::kFillNonZero);
    context.target->ClipGeometry(*geometry, 0);
    context.target->SetTransform(&remembered);
}

// The outlines of all phrases are gathered into one geometry and clipped with once. Clipping
// phrase by phrase would keep only what the phrases have in common, which for two words side by
// side is nothing. Without any phrase the clip is left as it was; phrases that yield no outline
// still lead to a clip with an empty geometry.
void ClipByText(RenderContext& context, const Core::CClip_Object& clip)
{
    const auto text = std::dynamic_pointer_cast<Core::TextObject>(clip.GetElement());
    std::vector<std::shared_ptr<Core::CPhrase>> phrases;
    if (text) {
        for (const auto& child : text->GetChildren())
            if (auto phrase = std::dynamic_pointer_cast<Core::CPhrase>(child))
                phrases.push_back(std::move(phrase));
    }
    if (phrases.empty())
        return;
    graphics::Geometry united;
    for (const auto& phrase : phrases) {
        const std::shared_ptr<graphics::Geometry> glyphs = BuildTextGeometry(phrase);
        if (!glyphs)
            continue;
        // From the text matrix's space to the phrase's user space, then on
        // to the page under the element matrix.
        const Math::Matrix& tm = phrase->GetTextMatrix();
        // GetInverse below needs a text matrix that can be inverted. A phrase whose matrix has
        // collapsed, for instance with a and b both 0, adds nothing to the clip, and the others
        // still count.
        const double det = double(tm.a) * tm.d - double(tm.b) * tm.c;
        if (det == 0 || !std::isfinite(det))
            continue;
        // The left factor applies first: the inverse takes the text matrix out, then the phrase's
        // matrix places the outline.
        const Math::Matrix placement = tm.GetInverse() * phrase->GetMatrix();
        graphics::Geometry moved;
        glyphs->SendToSink(moved);
        if (moved.Transform(ToGraphics(placement)) == graphics::kOk)
            moved.SendToSink(united);
    }
    context.target->ClipGeometry(united, 0);
}

// A null result tells ClipByText to skip the phrase. Type 3 glyphs are small content streams
// rather than outlines, so there is no contour to build from them.
std::shared_ptr<graphics::Geometry> BuildTextGeometry(const std::shared_ptr<Core::CPhrase>& phrase)
{
    if (!phrase)
        return nullptr;
    const std::shared_ptr<Core::FontResource>& font = phrase->GetTextState().font.font;
    if (!font || font->IsType3())
        return nullptr;
    return BuildPhraseGeometry(*phrase);
}

// --- brushes and strokes -------------------------------------------------------

std::shared_ptr<graphics::Brush> CreateBrush(const std::shared_ptr<Core::Color>& color, float alpha,
    const Math::Matrix& baseMatrix, const Math::Matrix& elementMatrix, RenderContext& context)
{
    const uint32_t a = AlphaByte(alpha);
    // A missing colour or colour space is painted black at the requested alpha, so the caller
    // still gets a brush.
    if (!color || !color->GetColorSpace())
        return Solid(a);
    const std::shared_ptr<Core::ColorSpace>& space = color->GetColorSpace();
    // The mask removes the top byte of ToRgb's result, so that the alpha comes from the state
    // alone: an alpha of 0.5 with red gives 0x7FFF0000.
    if (space->GetFamily() != Core::ColorSpace::Pattern)
        return Solid(a | (space->ToRgb(color->GetComponents(), 0) & 0xFFFFFFu));
    // An uncoloured tiling pattern carries no colour in its cell, so its underlying colour is
    // handed to PatternBrush. Other patterns get black at the given alpha as the base.
    uint32_t base = a;
    if (color->IsUncolouredTilingPattern()) {
        const std::shared_ptr<Core::Color> under = color->GetUnderlyingColor();
        if (under && under->GetColorSpace())
            base = a | (under->GetColorSpace()->ToRgb(under->GetComponents(), 0) & 0xFFFFFFu);
    }
    std::shared_ptr<graphics::Brush> brush;
    if (color->GetPattern() && context.target) {
        // Fill and Stroke pass an identity base matrix, so there m is simply the element matrix.
        // With another base, its inverse is applied first and the element matrix after it.
        Math::Matrix m = elementMatrix;
        if (!baseMatrix.IsIdentity())
            m = baseMatrix.GetInverse() * m;
        // Back to the space the pattern's matrix starts from; the transform
        // is then set back as it was, not multiplied back, so that no
        // rounding is left on it.
        const graphics::GMatrix remembered = context.target->GetTransform();
        context.target->MultiplyTransform(ToGraphics(m.GetInverse()));
        const Math::Rectangle oldArea = context.area;
        // The area is mapped by the same matrix for the time of the call. The context belongs to
        // the caller, which goes on drawing with it, so area and transform both have to be put
        // back before returning.
        context.area = TransformRectFast(m, context.area);
        brush = Converter::PatternBrush(*color->GetPattern(), base, context);
        context.area = oldArea;
        context.target->SetTransform(&remembered);
    }
    // When there is no pattern, no target or no brush from PatternBrush, the result is black at
    // the given alpha, not the colour in base.
    return brush ? brush : Solid(a);
}

graphics::StrokeParameters MakeStrokeParameters(const Core::CElement_Graphics_State& state)
{
    graphics::StrokeParameters parameters{};
    parameters.lineJoin = state.lineJoin;
    parameters.lineCap = state.lineCap;
    parameters.miterLimit = state.miterLimit;
    parameters.dashPhase = state.dashPhase;
    const std::vector<float>& dashes = state.dashArray;
    const size_t n = dashes.size();
    // An odd pattern is written out twice, because on and off swap roles at each repeat: 3 1 2
    // becomes 3 1 2 3 1 2, that is on 3, off 1, on 2, off 3, on 1, off 2.
    const size_t count = n % 2 == 1 ? 2 * n : n;
    const size_t room = sizeof parameters.dashes / sizeof parameters.dashes[0];
    // The layer holds a fixed number of entries; a longer pattern keeps its
    // first whole pairs.
    const size_t kept = std::min(count, room - room % 2);
    // The index wraps at n to repeat an odd pattern. With no dashes kept is 0, so the loop does
    // not run and the division by n never happens.
    for (size_t i = 0; i < kept; ++i)
        parameters.dashes[i] = dashes[i % n];
    parameters.dashCount = int32_t(kept);
    return parameters;
}

// Adds one decision to the plain overload: a pattern too fine to be seen on the device is dropped,
// and the line is stroked solid. fabs is needed below because a transform that flips the page has
// a negative determinant.
graphics::StrokeParameters MakeStrokeParameters(const Core::CElement_Graphics_State& state,
    const graphics::GMatrix& deviceTransform)
{
    graphics::StrokeParameters parameters = MakeStrokeParameters(state);
    // The geometric mean of the transform's stretches: device pixels per
    // unit of user space.
    const double scale = std::sqrt(std::fabs(double(deviceTransform.a) * deviceTransform.d
        - double(deviceTransform.b) * deviceTransform.c));
    if (parameters.dashCount == 0 || !std::isfinite(scale))
        return parameters;
    // The pattern goes only if every entry is shorter than one device pixel. At a scale of 0.5,
    // dashes 1 1 measure 0.5 each and are dropped, while 1 4 stays because 4 measures 2.
    bool belowPixel = true;
    for (int32_t i = 0; i < parameters.dashCount && belowPixel; ++i)
        belowPixel = double(std::fabs(parameters.dashes[i])) * scale < 1;
    if (belowPixel)
        parameters.dashCount = 0;
    return parameters;
}

// The result is never null; a null path gives an empty geometry. Only the even-odd rule is set
// here, and DrawPath sets the rule explicitly in its filling cases.
std::shared_ptr<graphics::Geometry> BuildPathGeometry(const std::shared_ptr<Core::VectorImage>& path)
{
    auto geometry = std::make_shared<graphics::Geometry>();
    if (!path)
        return geometry;
    if (const Core::CPE_Subpath* subpath = path->GetPath())
        WritePathToGeometry(*geometry, *subpath, ClosesPath(path->paintOperator));
    if (FillsEvenOdd(path->paintOperator))
        geometry->SetFillRule(graphics::kFillEvenOdd);
    return geometry;
}

void DrawPath(RenderContext& context, const std::shared_ptr<Core::VectorImage>& path)
{
    if (!path || !context.target)
        return;
    const std::shared_ptr<graphics::Geometry> geometry = BuildPathGeometry(path);
    switch (path->paintOperator) {
    case Core::VectorImage::Stroke:
    // Both cases stroke alike, because BuildPathGeometry has already closed the subpaths for
    // CloseStroke.
    case Core::VectorImage::CloseStroke: Stroke(context, *path, *geometry); break;
    case Core::VectorImage::Fill:
    case Core::VectorImage::FillEvenOdd:
        geometry->SetFillRule(path->paintOperator == Core::VectorImage::Fill ? graphics::kFillNonZero
                                                                             : graphics::kFillEvenOdd);
        Fill(context, *path, *geometry);
        break;
    case Core::VectorImage::FillStroke:
    case Core::VectorImage::FillStrokeEvenOdd:
    case Core::VectorImage::CloseFillStroke:
    case Core::VectorImage::CloseFillStrokeEvenOdd:
        geometry->SetFillRule(FillsEvenOdd(path->paintOperator) ? graphics::kFillEvenOdd : graphics::kFillNonZero);
        // The fill comes first so that the stroke lies over its edge. The pushed state keeps what
        // Fill may change on the target away from Stroke.
        context.target->PushState();
        Fill(context, *path, *geometry);
        context.target->PopState();
        Stroke(context, *path, *geometry);
        break;
    default: break;
    }
}

// --- XObjects ------------------------------------------------------------------

void DrawXObject(RenderContext& context, const std::shared_ptr<Core::XObject>& xobject,
    const Core::CElement_Graphics_State& state)
{
    if (!xobject)
        return;
    switch (xobject->GetXObjectKind()) {
    case Core::XObject::Form: DrawForm(context, CastToForm(xobject), state); break;
    case Core::XObject::Image:
        DrawImageXObject(context, std::dynamic_pointer_cast<Core::XObjectImage>(xobject), state);
        break;
    default: break;
    }
}

// The checks run before the target is touched, so a form that is hidden, empty or refused leaves
// no trace on it. After them come the pushed state, the form's matrix, the layer and the content,
// undone in the reverse order.
void DrawForm(RenderContext& context, const std::shared_ptr<Core::XObjectForm>& form,
    const Core::CElement_Graphics_State& state)
{
    if (!form || !context.target)
        return;
    if (const auto membership = form->GetOptionalContent(); membership && !membership->IsVisible(nullptr))
        return;
    const std::shared_ptr<Core::PageElementSequence>& content = form->GetContent();
    if (!content || content->GetChildren().empty())
        return;
    if (!context.forms)
        return;
    // The scope stays open until the method returns, so it also covers the forms that
    // RenderChildren draws from inside this one. They reach the same budget through nested.forms.
    const Core::FormBudget::Scope open(*context.forms, form.get());
    if (!open.Entered())
        return;
    // The destructor pops the state on every way out, including an exception thrown while the
    // content is drawn.
    struct Restore {
        graphics::RenderTarget& target;
        ~Restore() { target.PopState(); }
    };
    context.target->PushState();
    Restore restore{*context.target};
    context.target->MultiplyTransform(ToGraphics(form->GetMatrix()));
    // Unlike Derived, the context for the content takes over flag and forms only; area and glyph
    // colours start as the constructor leaves them.
    RenderContext nested(context.target);
    nested.flag = context.flag;
    nested.forms = context.forms;
    const Math::Rectangle& box = form->GetFormBBox();
    graphics::LayerParameters layer{};
    // The bounds are in the form's own space, so the form's matrix must already be on the target
    // when the layer begins. The box's y2 is passed before its y1.
    layer.bounds = graphics::GRect{box.x1, box.y2, box.x2, box.y1};
    // The fill alpha applies to the layer as a whole. Two overlapping shapes inside a form at 0.5
    // are therefore composed first and faded together, instead of showing through each other.
    layer.opacity = std::clamp(std::isfinite(state.fillAlpha) ? state.fillAlpha : 1.0f, 0.0f, 1.0f);
    if (const auto& group = form->GetTransparencyGroup()) {
        layer.isolated = group->isolated ? 1 : 0;
        layer.knockout = group->knockout ? 1 : 0;
    }
    context.target->BeginLayer(layer);
    RenderChildren(nested, *content);
    context.target->EndLayer();
}

} // namespace Converter::Preprocessing

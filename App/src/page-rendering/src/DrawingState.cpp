/*
 * Walks the elements of a page or of nested content and sends each one to the drawing routine for
 * its kind, under limits on total work and nesting. WalkPage and WalkContent feed DrawElement,
 * which goes back into WalkContent for marked content and hands other kinds to DrawGraphicElement
 * or DrawTextElement. A graphic element is first culled by its box, then drawn through a child
 * DrawingState inside a pushed target state. Child states share the budget of the state they were
 * made from, so nested drawing counts against the same limits. The rectangle helpers at the end
 * serve the culling and give the child its bounds.
 */
#include "DrawingState.h"

#include "ElementDrawing.h"

#include <support-proxy/LoggerClient.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace paintkit {

bool ShouldStop(const RenderCancelCallback* cancel)
{
    // Only the low byte of the callback's answer counts: 0x100 means go on, 0x01 means stop.
    return cancel != nullptr && cancel->shouldStop != nullptr && (cancel->shouldStop(cancel->userData) & 0xFF) != 0;
}

void ElementDone(const RenderCancelCallback* cancel)
{
    if (cancel != nullptr && cancel->elementDone != nullptr) {
        cancel->elementDone(cancel->userData);
    }
}

DrawingBudget::~DrawingBudget()
{
    // Report keeps counting past its cap without logging, so the surplus is known here and is
    // summed up in one line. The catch is needed because an exception leaving a destructor ends
    // the process.
    if (reported_ > kMaxDiagnosticsPerDrawing) {
        try {
            LoggerClient::Instance().LogNarrow("paintkit: " + std::to_string(reported_ - kMaxDiagnosticsPerDrawing)
                    + " more diagnostics of this drawing",
                LoggerClient::kError, __FILE__, __LINE__, __func__);
        } catch (...) {
        }
    }
}

bool DrawingBudget::SpendForm()
{
    // The form numbered kMaxFormsPerDrawing still passes and the next one sets exhausted_. That
    // flag is shared with SpendElement, so passing either limit refuses both forms and elements
    // from then on. Testing it first also keeps the message from being logged twice.
    if (!exhausted_ && ++forms_ > kMaxFormsPerDrawing) {
        exhausted_ = true;
        Report("the drawing stopped after " + std::to_string(kMaxFormsPerDrawing)
            + " forms and glyph procedures: the page draws more than a page can show");
    }
    return !exhausted_;
}

bool DrawingBudget::SpendElement()
{
    if (!exhausted_ && ++elements_ > kMaxElementsPerDrawing) {
        exhausted_ = true;
        Report("the drawing stopped after " + std::to_string(kMaxElementsPerDrawing) + " elements");
    }
    return !exhausted_;
}

bool DrawingBudget::EnterMarkedContent()
{
    // A refusal leaves the depth unchanged, so LeaveMarkedContent may be called only after a true
    // result.
    if (markedDepth_ >= kMaxMarkedContentNesting) {
        return false;
    }
    ++markedDepth_;
    return true;
}

void DrawingBudget::Report(const std::string& text)
{
    // The counter moves even when nothing is logged, since the destructor works out the number of
    // dropped messages from it.
    if (++reported_ <= kMaxDiagnosticsPerDrawing) {
        LoggerClient::Instance().LogNarrow("paintkit: " + text, LoggerClient::kError, __FILE__, __LINE__, __func__);
    }
}

DrawingState::DrawingState(gfx::ObjectPtr graphics, gfx::ObjectPtr target, const gfx::GRectI* rect,
    OCConfigHandle config)
    : budget(std::make_shared<DrawingBudget>()),
      graphics_(std::move(graphics)),
      target_(std::move(target)),
      config_(std::move(config))
{
    if (rect != nullptr) {
        rect_ = *rect;
    } else {
        int32_t width = 0;
        int32_t height = 0;
        // Reads the member target_, because the parameter of the same name has already been moved
        // from.
        gfx::target::GetSize(target_.get(), &width, &height);
        rect_ = {0, 0, width, height};
    }
}

// The child keeps a plain pointer to its parent, so the parent has to outlive it;
// DrawGraphicElement makes its child as a local for this reason. The depth is taken over as it is,
// not raised.
DrawingState::DrawingState(const DrawingState& parentState, const gfx::GRectI& rect)
    : depth(parentState.depth),
      parent(&parentState),
      textColours(parentState.textColours),
      budget(parentState.budget),
      inheritedBlendMode(parentState.inheritedBlendMode),
      graphics_(parentState.graphics_),
      target_(parentState.target_),
      rect_(rect),
      config_(parentState.config_)
{
}

ScopedRenderState::ScopedRenderState(ServiceObject* target) : target_(gfx::ObjectPtr::Share(target))
{
    // If the push throws, the object was never constructed and its destructor does not run, so no
    // pop happens without a matching push.
    gfx::target::PushState(target_.get());
}

ScopedRenderState::~ScopedRenderState()
{
    // A failing pop cannot be raised from here; the target's own check
    // reports an unbalanced state on its next use.
    try {
        gfx::target::PopState(target_.get());
    } catch (...) {
    }
}

void WalkContent(DrawingState& state, PDEContent content, ImagesCache* images, const RenderCancelCallback* cancel)
{
    int32_t count = 0;
    PK_READ(PDEContentGetNumElems)(content, &count);
    for (int32_t i = 0; i < count; ++i) {
        // The element is paid for before it is fetched, so entries that cannot be read use up
        // budget too.
        if (ShouldStop(cancel) || !state.budget->SpendElement()) {
            return;
        }
        ElementHandle element;
        if (PK_READ(PDEContentGetElem)(content, i, element.Out()) == PD_OK && element) {
            DrawElement(state, element.get(), images, cancel);
        }
    }
}

namespace {

// Carries the arguments of WalkPage through the untyped data pointer of the enumeration callback.
struct PageWalk {
    DrawingState& state;
    ImagesCache* images;
    const RenderCancelCallback* cancel;
    // What a drawing raised, raised again once the walk is back here rather
    // than through the tables.
    std::exception_ptr failure;
};

PDBool ZURA_STDCALL DrawWalkedElement(PDEElement element, void* data)
{
    PageWalk& walk = *static_cast<PageWalk*>(data);
    if (ShouldStop(walk.cancel) || !walk.state.budget->SpendElement()) {
        return 0;
    }
    try {
        if (element != nullptr) {
            DrawElement(walk.state, element, walk.images, walk.cancel);
        }
    } catch (...) {
        // DrawAlone already absorbs the failure of a single drawing, so what arrives here was
        // raised outside its guarded call. It is stored because it must not unwind through the
        // enumerating code, and WalkPage rethrows it.
        walk.failure = std::current_exception();
        return 0;
    }
    return 1;
}

} // namespace

void WalkPage(DrawingState& state, PDPage page, ImagesCache* images, const RenderCancelCallback* cancel)
{
    PageWalk walk{state, images, cancel, nullptr};
    PK_READ(PDPageEnumReadOnlyContent)(page, &DrawWalkedElement, &walk);
    if (walk.failure) {
        std::rethrow_exception(walk.failure);
    }
}

namespace {

// One element drawn; one that fails is left out with a diagnostic, and the
// rest of the content is drawn. The states it pushed are popped on the way
// out.
template <class Draw>
void DrawAlone(DrawingState& state, Draw draw)
{
    try {
        draw();
    } catch (const std::exception& error) {
        state.budget->Report(std::string("an element was left out: ") + error.what());
    } catch (...) {
        state.budget->Report("an element was left out");
    }
}

} // namespace

namespace {

bool ElementVisible(const DrawingState& state, PDEElement element)
{
    // Starts as visible, so without a configuration every element is shown.
    PDBool visible = 1;
    if (state.Config() != nullptr) {
        PK_READ_SLOT(ElementIsVisible, PDEElementIsVisible)(state.Config(), element, &visible);
    }
    return visible != 0;
}

} // namespace

namespace {

// The content of marked-content sections nested past the bound of the
// recursive walk, walked with a stack of its own: every level costs a few
// bytes of the stack here rather than frames of the thread's stack.
void WalkDeepMarkedContent(DrawingState& state, ContentHandle content, ImagesCache* images,
    const RenderCancelCallback* cancel)
{
    struct Level {
        ContentHandle content;
        int32_t next = 0;
        int32_t count = 0;
    };
    // The innermost section is at the back. Each level remembers its next index, so the outer
    // section resumes where it left off: A, M[B, C], D is drawn as A, B, C, D, and M itself also
    // spends one element.
    std::vector<Level> levels;
    const auto enter = [&](ContentHandle inner) {
        int32_t count = 0;
        PK_READ(PDEContentGetNumElems)(inner.get(), &count);
        levels.push_back(Level{std::move(inner), 0, count});
    };
    enter(std::move(content));
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next >= level.count) {
            levels.pop_back();
            continue;
        }
        if (ShouldStop(cancel) || !state.budget->SpendElement()) {
            return;
        }
        ElementHandle element;
        // The index advances before the result is checked; otherwise an unreadable element would
        // be fetched again on every pass.
        if (PK_READ(PDEContentGetElem)(level.content.get(), level.next++, element.Out()) != PD_OK || !element) {
            continue;
        }
        int32_t kind = PDE_ELEMENT_OTHER;
        PK_READ(PDEElementGetType)(element.get(), &kind);
        if (kind != PDE_ELEMENT_MARKED_CONTENT) {
            DrawElement(state, element.get(), images, cancel);
            continue;
        }
        if (!ElementVisible(state, element.get())) {
            continue;
        }
        ContentHandle inner;
        PK_READ(PDEMarkedContentGetContent)(element.get(), inner.Out());
        if (inner) {
            // The push may reallocate the vector and leave the reference level dangling, so it
            // must not be used after this call. The loop takes a new one on its next pass.
            enter(std::move(inner));
        }
    }
}

} // namespace

void DrawElement(DrawingState& state, PDEElement element, ImagesCache* images, const RenderCancelCallback* cancel)
{
    int32_t kind = PDE_ELEMENT_OTHER;
    PK_READ(PDEElementGetType)(element, &kind);
    switch (kind) {
    case PDE_ELEMENT_MARKED_CONTENT:
        if (ElementVisible(state, element)) {
            ContentHandle inner;
            PK_READ(PDEMarkedContentGetContent)(element, inner.Out());
            if (!inner) {
                break;
            }
            // Past the nesting bound the section is still drawn, but by the loop with its own
            // stack instead of by further recursion.
            if (!state.budget->EnterMarkedContent()) {
                WalkDeepMarkedContent(state, std::move(inner), images, cancel);
                break;
            }
            // Gives the nesting level back even when the walk throws; without it the depth shared
            // by the whole drawing would stay too high.
            struct Leave {
                DrawingBudget& budget;
                ~Leave() { budget.LeaveMarkedContent(); }
            } leave{*state.budget};
            WalkContent(state, inner.get(), images, cancel);
        }
        break;
    case PDE_ELEMENT_PATH:
    case PDE_ELEMENT_INLINE_IMAGE:
    case PDE_ELEMENT_SHADING: DrawAlone(state, [&] { DrawGraphicElement(state, element, images, cancel); }); break;
    case PDE_ELEMENT_TEXT: DrawAlone(state, [&] { DrawTextElement(state, element, images, cancel); }); break;
    case PDE_ELEMENT_IMAGE:
        // Here the visibility test is made for image elements and marked content only; the other
        // kinds go straight to their drawing routine.
        if (ElementVisible(state, element)) {
            DrawAlone(state, [&] { DrawGraphicElement(state, element, images, cancel); });
        }
        break;
    default: break;
    }
}

void DrawGraphicElement(DrawingState& state, PDEElement element, ImagesCache* images,
    const RenderCancelCallback* cancel)
{
    const gfx::GRectI& r = state.Rect();
    // v is the visible area in target coordinates. It starts as the state's rectangle and is
    // narrowed by the clip's box, mapped with the transform in force before the element's own
    // matrix is applied.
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
    const gfx::GRect e = MapBox(t, bbox);
    // A horizontal or vertical line has a box without area. Intersecting x 10 to 50, y 20 to 20
    // with v would give the child an empty rectangle, so flat elements skip the culling and get
    // the whole of v.
    const bool flat = e.x1 - e.x0 == 0 || e.y1 - e.y0 == 0;
    if (!flat && !Overlaps(v, e)) {
        return;
    }
    if (ShouldStop(cancel)) {
        return;
    }
    // Must come before the clip, graphics state and matrix are applied, so that each way out of
    // the function, exceptions included, takes them off the target again.
    ScopedRenderState scoped(target);
    const gfx::GRectI childRect = flat ? Widen(v) : Widen(IntersectRect(v, e));
    DrawingState child(state, childRect);
    // Applied before the element's matrix is multiplied in, because the clip is in the coordinates
    // of the surrounding content, as its box above was.
    ApplyClip(child, clip.get());
    GStateHandle gs;
    PK_READ(PDEElementGetGState)(element, gs.Out());
    ApplyGraphicsState(child, gs.get());
    PDEMatrix m{1, 0, 0, 1, 0, 0};
    PK_READ(PDEElementGetMatrix)(element, &m);
    gfx::MultiplyTransform(target, gfx::ToMatrix(m));
    if (ShouldStop(cancel)) {
        return;
    }
    int32_t kind = PDE_ELEMENT_OTHER;
    PK_READ(PDEElementGetType)(element, &kind);
    switch (kind) {
    case PDE_ELEMENT_PATH: DrawPathElement(child, element, cancel); break;
    case PDE_ELEMENT_INLINE_IMAGE: DrawInlineImageElement(child, element, images, cancel); break;
    case PDE_ELEMENT_IMAGE: DrawXObjectElement(child, element, images, cancel); break;
    case PDE_ELEMENT_SHADING: DrawShadingElement(child, element, cancel); break;
    default: break;
    }
    // Not reached for elements that were culled, stopped before drawing or left by an exception,
    // so those are not counted as done.
    ElementDone(cancel);
}

bool InvertMatrix(const gfx::GMatrix& m, gfx::GMatrix* out)
{
    const float det = m.a * m.d - m.b * m.c;
    // 2^-23, about 1.2e-7. A uniform scale of 0.0003 has a determinant of 9e-8 and is refused as
    // not invertible, with out left untouched.
    const float tiny = std::ldexp(1.0f, -23);
    if (det > -tiny && det < tiny) {
        return false;
    }
    // A null out just asks whether an inverse exists. Worked case: scale 2 with offset (10, 20)
    // has determinant 4 and gives scale 0.5 with offset (-5, -10). The new matrix is complete
    // before it is assigned, so out may point to m.
    if (out != nullptr) {
        *out = gfx::GMatrix{
            m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.f - m.d * m.e) / det, (m.b * m.e - m.a * m.f) / det};
    }
    return true;
}

namespace {

template <class R>
bool RectsOverlap(const R& v, const R& b)
{
    // Corners may come in either order. The comparisons are strict, so rectangles that only share
    // an edge do not overlap, while a zero-width one lying inside b does.
    return std::min(v.x0, v.x1) < std::max(b.x0, b.x1) && std::min(v.y0, v.y1) < std::max(b.y0, b.y1)
        && std::max(v.x0, v.x1) > std::min(b.x0, b.x1) && std::max(v.y0, v.y1) > std::min(b.y0, b.y1);
}

// v with its bounds moved inside b, each keeping its position in v.
template <class R>
R Clamp(const R& v, const R& b)
{
    R out = v;
    // The references pick the lower and upper bound in out, so a reversed rectangle stays
    // reversed: x 30 to 10 against 0 to 20 becomes 20 to 10. Callers check for overlap first, as
    // otherwise the bounds could cross.
    auto& lowX = v.x0 <= v.x1 ? out.x0 : out.x1;
    auto& highX = v.x0 <= v.x1 ? out.x1 : out.x0;
    auto& lowY = v.y0 <= v.y1 ? out.y0 : out.y1;
    auto& highY = v.y0 <= v.y1 ? out.y1 : out.y0;
    lowX = std::max(lowX, std::min(b.x0, b.x1));
    highX = std::min(highX, std::max(b.x0, b.x1));
    lowY = std::max(lowY, std::min(b.y0, b.y1));
    highY = std::min(highY, std::max(b.y0, b.y1));
    return out;
}

} // namespace

gfx::GRect IntersectRect(const gfx::GRect& v, const gfx::GRect& b)
{
    return RectsOverlap(v, b) ? Clamp(v, b) : gfx::GRect{0, 0, 0, 0};
}

gfx::GRectI IntersectRect(const gfx::GRectI& v, const gfx::GRectI& b)
{
    if (!RectsOverlap(v, b)) {
        return {0, 0, 0, 0};
    }
    // An overlapping rectangle without area is returned whole, not clamped: x 5 to 5, y -10 to 50
    // against 0 to 20 keeps its y range.
    if (v.x0 == v.x1 || v.y0 == v.y1) {
        return v;
    }
    if (b.x0 == b.x1 || b.y0 == b.y1) {
        return b;
    }
    return Clamp(v, b);
}

gfx::GRect MapBox(const gfx::GMatrix& m, const SLRectF& r)
{
    // All four corners are mapped because a rotation or skew can make any of them the extreme one;
    // a quarter turn takes a box 10 wide and 4 high to one 4 wide and 10 high. The result is
    // ordered, which Overlaps needs of its second argument.
    const gfx::GPoint p[4] = {gfx::Map(m, r.left, r.bottom), gfx::Map(m, r.right, r.bottom),
        gfx::Map(m, r.right, r.top), gfx::Map(m, r.left, r.top)};
    gfx::GRect out{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const gfx::GPoint& q : p) {
        out.x0 = std::min(out.x0, q.x);
        out.y0 = std::min(out.y0, q.y);
        out.x1 = std::max(out.x1, q.x);
        out.y1 = std::max(out.y1, q.y);
    }
    return out;
}

gfx::GRectI Widen(const gfx::GRect& r)
{
    // Clamped so that a huge box does not overflow the integers.
    const auto to = [](double value) { return static_cast<int32_t>(std::clamp(value, -1.0e9, 1.0e9)); };
    // Rounds outward so that partly covered pixels are kept: 1.2 to 3.1 becomes 1 to 4. This holds
    // for ordered bounds only, since a reversed pair would be rounded inward.
    return {to(std::floor(r.x0)), to(std::floor(r.y0)), to(std::ceil(r.x1)), to(std::ceil(r.y1))};
}

bool Overlaps(const gfx::GRect& v, const gfx::GRect& e)
{
    // Only v may have its corners reversed; e is taken as ordered, the way MapBox returns it.
    // Touching edges do not count as overlap.
    return std::min(v.x0, v.x1) < e.x1 && std::min(v.y0, v.y1) < e.y1 && std::max(v.x0, v.x1) > e.x0
        && std::max(v.y0, v.y1) > e.y0;
}

} // namespace paintkit

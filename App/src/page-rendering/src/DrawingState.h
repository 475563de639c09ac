// The state every drawing routine receives, the walk over content and the
// frame each graphic element passes through.
#pragma once
#include "GraphicsCalls.h"
#include "Handle.h"

#include <paintkit/PaintkitSlots.h>

#include <cstdint>
#include <memory>
#include <string>

namespace pdview {
class ImagesCache;
}

namespace paintkit {

using pdview::ImagesCache;

using PaintkitApi::RenderCancelCallback;

bool ShouldStop(const RenderCancelCallback* cancel);
void ElementDone(const RenderCancelCallback* cancel);

// How deep forms in forms and Type 3 glyphs in glyphs may nest.
constexpr int32_t kMaxNesting = 24;
// How deep marked-content sections are walked by recursion in one drawing,
// forms and glyphs included: real content nests them far deeper than forms
// (tagged structure inside optional-content layers: device drawings reach
// about 50). Deeper sections are walked with a stack of their own, so that
// a stream of a million "BDC" still draws and does not exhaust the stack.
constexpr int32_t kMaxMarkedContentNesting = 512;
// What one drawing may spend. Nesting alone does not bound the work: a form
// that draws the next one twice, 24 deep, is drawn 2^24 times from a few
// kilobytes. Real pages draw some thousands of forms and glyph procedures
// and some millions of elements; past either bound the drawing stops.
constexpr int64_t kMaxFormsPerDrawing = 100000;
constexpr int64_t kMaxElementsPerDrawing = 20000000;
// Lines of diagnostics one drawing writes; the rest are only counted.
constexpr int32_t kMaxDiagnosticsPerDrawing = 20;

// The work a drawing has done and what went wrong in it, shared by every
// state of the drawing (forms, glyphs, soft-mask groups). Diagnostics go to
// the module's logger as errors survived.
class DrawingBudget {
public:
    DrawingBudget() = default;
    DrawingBudget(const DrawingBudget&) = delete;
    DrawingBudget& operator=(const DrawingBudget&) = delete;
    ~DrawingBudget();

    // False, once the bound is passed: the drawing stops.
    bool SpendForm();
    bool SpendElement();
    bool Exhausted() const { return exhausted_; }
    // Marked-content sections open around the element being drawn; false
    // past kMaxMarkedContentNesting (the section is walked without recursion).
    bool EnterMarkedContent();
    void LeaveMarkedContent() { --markedDepth_; }
    void Report(const std::string& text);
    int32_t Reported() const { return reported_; }

private:
    int64_t forms_ = 0;
    int64_t elements_ = 0;
    int32_t markedDepth_ = 0;
    bool exhausted_ = false;
    int32_t reported_ = 0;
};

class DrawingState {
public:
    // `rect` null: the target's whole pixel size.
    DrawingState(gfx::ObjectPtr graphics, gfx::ObjectPtr target, const gfx::GRectI* rect, OCConfigHandle config);
    // A child for an element or a form: the parent's objects, configuration
    // and nesting, the given rectangle.
    DrawingState(const DrawingState& parent, const gfx::GRectI& rect);
    DrawingState& operator=(const DrawingState&) = delete;

    ServiceObject* Graphics() const { return graphics_.get(); }
    ServiceObject* Target() const { return target_.get(); }
    const gfx::GRectI& Rect() const { return rect_; }
    PDOCConfig Config() const { return config_.get(); }
    const OCConfigHandle& ConfigHandle() const { return config_; }
    gfx::GMatrix patternMatrix;

    // The forms being drawn around this state, innermost last, and the
    // depth of nested content (forms and glyph procedures).
    int32_t depth = 0;
    const DrawingState* parent = nullptr;
    PDEXObject form = nullptr;
    // While a Type 3 glyph is drawn: the graphics state of the text showing
    // it, whose fill colour paints what the glyph leaves without a colour.
    PDEGState textColours = nullptr;
    // Shared by every state of one drawing.
    std::shared_ptr<DrawingBudget> budget;
    // Inside a form drawn straight into the target (no group, no layer of
    // its own): the blend mode of the graphics state that drew the form.
    // The form's content starts from that state, so its elements that keep
    // the blend mode Normal blend with this one. Normal (0) elsewhere.
    int32_t inheritedBlendMode = 0;

private:
    gfx::ObjectPtr graphics_;
    gfx::ObjectPtr target_;
    gfx::GRectI rect_{};
    OCConfigHandle config_;
};

// PushState on the target now, PopState at the end of the scope.
class ScopedRenderState {
public:
    explicit ScopedRenderState(ServiceObject* target);
    ~ScopedRenderState();
    ScopedRenderState(const ScopedRenderState&) = delete;
    ScopedRenderState& operator=(const ScopedRenderState&) = delete;

private:
    gfx::ObjectPtr target_;
};

void WalkContent(DrawingState& state, PDEContent content, ImagesCache* images, const RenderCancelCallback* cancel);
// As WalkContent over a page's content, each element drawn as the content is
// read (a page not loaded is never held whole).
void WalkPage(DrawingState& state, PDPage page, ImagesCache* images, const RenderCancelCallback* cancel);
void DrawElement(DrawingState& state, PDEElement element, ImagesCache* images, const RenderCancelCallback* cancel);
void DrawGraphicElement(DrawingState& state, PDEElement element, ImagesCache* images,
    const RenderCancelCallback* cancel);

// False for a singular matrix (the output is then untouched); `out` may be
// the matrix itself or null.
bool InvertMatrix(const gfx::GMatrix& matrix, gfx::GMatrix* out);

// Rectangles with corners in any order.
gfx::GRect IntersectRect(const gfx::GRect& v, const gfx::GRect& b);
gfx::GRectI IntersectRect(const gfx::GRectI& v, const gfx::GRectI& b);
// The bounding box of a rectangle's four corners mapped by `m`.
gfx::GRect MapBox(const gfx::GMatrix& m, const SLRectF& r);
// Floor of the lower corner, ceiling of the upper one.
gfx::GRectI Widen(const gfx::GRect& r);
// Whether the device box `e` overlaps the visible rectangle `v` (strictly).
bool Overlaps(const gfx::GRect& v, const gfx::GRect& e);

} // namespace paintkit

// Path and glyph geometry of the graphics service made from elements.
#include "ElementDrawing.h"

#include <graphics/Curves.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <vector>

namespace paintkit {

namespace {

using gfx::GPoint;

GPoint P(const float* p)
{
    return GPoint{p[0], p[1]};
}

// The callbacks are C functions called from inside the document model: a
// failure raised in them is kept and raised again once the model returns.
struct PathContext {
    // Not owned: ConvertPath holds the reference for as long as the callbacks run.
    ServiceObject* geometry;
    std::exception_ptr failure;
};

// After a first failure the remaining segments are ignored, so that failure is the one ConvertPath
// raises again. Catching everything here keeps an exception from unwinding through the model's C
// frames.
template <class Body>
void ForPath(void* data, Body&& body)
{
    PathContext& c = *static_cast<PathContext*>(data);
    if (c.failure) {
        return;
    }
    try {
        body(c.geometry);
    } catch (...) {
        c.failure = std::current_exception();
    }
}

// The path callbacks forward each segment unchanged to the geometry.
void ZURA_STDCALL PathMoveTo(void* data, const float* p)
{
    ForPath(data, [&](ServiceObject* g) { gfx::geometry::BeginFigure(g, P(p)); });
}
void ZURA_STDCALL PathLineTo(void* data, const float* p)
{
    ForPath(data, [&](ServiceObject* g) { gfx::geometry::LineTo(g, P(p)); });
}
void ZURA_STDCALL PathCurveTo(void* data, const float* p1, const float* p2, const float* p3)
{
    ForPath(data, [&](ServiceObject* g) { gfx::geometry::CurveTo(g, P(p1), P(p2), P(p3)); });
}
void ZURA_STDCALL PathCurveToV(void* data, const float* p2, const float* p3)
{
    // This form of curve leaves out the first control point, which is the current point; the
    // geometry knows it, so it need not be tracked here.
    ForPath(data, [&](ServiceObject* g) { gfx::geometry::CurveToFromCurrent(g, P(p2), P(p3)); });
}
void ZURA_STDCALL PathCurveToY(void* data, const float* p1, const float* p3)
{
    // The second control point coincides with the end point, which is why p3 is passed twice.
    ForPath(data, [&](ServiceObject* g) { gfx::geometry::CurveTo(g, P(p1), P(p3), P(p3)); });
}
void ZURA_STDCALL PathRect(void* data, const float* r)
{
    // The four numbers are taken as two corners, not as an origin with a size.
    const gfx::GRect rect{r[0], r[1], r[2], r[3]};
    ForPath(data, [&](ServiceObject* g) { gfx::geometry::Rectangle(g, &rect); });
}
void ZURA_STDCALL PathClose(void* data)
{
    ForPath(data, [&](ServiceObject* g) { gfx::geometry::EndFigureClose(g); });
}

// A glyph segment kept back until the glyph is known to reach the visible
// area: 0 begin figure, 1 line, 3 cubic, 4 close figure.
struct HeldSegment {
    int kind;
    // Filled from the front: one point for kinds 0 and 1, three for 3, none for 4.
    GPoint points[3];
};

// What the outline callbacks share while one glyph is read. ConvertTextItem builds a new one for
// each glyph, so an open figure does not carry over to the next.
struct GlyphOutlineContext {
    ServiceObject* geometry;
    bool open;
    // Takes glyph space to the text's user space. It must be final, snapping included, before the
    // outline is read, because the callbacks map each point as it arrives.
    gfx::GMatrix glyph;
    std::exception_ptr failure;
    // The end of the last segment, mapped: where a quadratic segment starts.
    GPoint current{0, 0};
    // Set when glyphs outside a visible area are left out: the glyph's
    // segments are held here, with the box of their points, instead of
    // going to the geometry.
    std::vector<HeldSegment>* held = nullptr;
    // Means something only once a point has been held; until then the zeros are placeholders.
    gfx::GRect box{0, 0, 0, 0};
};

// Keeps a segment and grows the box by its points, control points included. A cubic stays within
// the hull of its points, so the box may be larger than the curve but not smaller, and testing it
// cannot lose a visible glyph.
void Hold(GlyphOutlineContext& c, int kind, std::initializer_list<GPoint> points)
{
    HeldSegment segment{kind, {}};
    int i = 0;
    const bool first = c.held->empty();
    for (const GPoint& p : points) {
        // The first point sets the box instead of growing it. Points (5,5) and (8,9) give 5,5,8,9;
        // grown from the initial zeros, the box would wrongly reach back to the origin.
        if (first && i == 0) {
            c.box = {p.x, p.y, p.x, p.y};
        } else {
            c.box.x0 = std::min(c.box.x0, p.x);
            c.box.y0 = std::min(c.box.y0, p.y);
            c.box.x1 = std::max(c.box.x1, p.x);
            c.box.y1 = std::max(c.box.y1, p.y);
        }
        segment.points[i++] = p;
    }
    c.held->push_back(segment);
}

// The figure operations of the glyph callbacks, held or sent on.
void BeginFigure(GlyphOutlineContext& c, GPoint p)
{
    if (c.held != nullptr) {
        Hold(c, 0, {p});
    } else {
        gfx::geometry::BeginFigure(c.geometry, p);
    }
}

void LineTo(GlyphOutlineContext& c, GPoint p)
{
    if (c.held != nullptr) {
        Hold(c, 1, {p});
    } else {
        gfx::geometry::LineTo(c.geometry, p);
    }
}

void CurveTo(GlyphOutlineContext& c, GPoint p1, GPoint p2, GPoint p3)
{
    if (c.held != nullptr) {
        Hold(c, 3, {p1, p2, p3});
    } else {
        gfx::geometry::CurveTo(c.geometry, p1, p2, p3);
    }
}

void CloseFigure(GlyphOutlineContext& c)
{
    if (c.held != nullptr) {
        // Closing adds no point, so the box is left alone and Hold is not needed.
        c.held->push_back({4, {}});
    } else {
        gfx::geometry::EndFigureClose(c.geometry);
    }
}

// Sends the held segments to the geometry.
void Release(GlyphOutlineContext& c)
{
    // Replays the segments in the order they came. The list is not emptied here; ConvertTextItem
    // clears it before the next glyph.
    for (const HeldSegment& segment : *c.held) {
        switch (segment.kind) {
        case 0: gfx::geometry::BeginFigure(c.geometry, segment.points[0]); break;
        case 1: gfx::geometry::LineTo(c.geometry, segment.points[0]); break;
        case 3: gfx::geometry::CurveTo(c.geometry, segment.points[0], segment.points[1], segment.points[2]); break;
        default: gfx::geometry::EndFigureClose(c.geometry); break;
        }
    }
}

// Whether the user-space box, mapped through `device`, meets the device
// rectangle.
bool Meets(const gfx::GRect& box, const gfx::GMatrix& device, const gfx::GRect& visible)
{
    // All four corners are needed because `device` may rotate: turned by 45 degrees, (0,0) and
    // (10,10) alone would span a box of no width.
    const GPoint corners[4] = {gfx::Map(device, box.x0, box.y0), gfx::Map(device, box.x1, box.y0),
        gfx::Map(device, box.x0, box.y1), gfx::Map(device, box.x1, box.y1)};
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const GPoint& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    // A box of points that are not numbers is kept: it cannot be placed.
    if (std::isnan(x0) || std::isnan(x1) || std::isnan(y0) || std::isnan(y1)) {
        return true;
    }
    // Boxes that only touch the rectangle's edge count as meeting it, so in doubt a glyph is kept.
    return x1 >= visible.x0 && x0 <= visible.x1 && y1 >= visible.y0 && y0 <= visible.y1;
}

GlyphOutlineContext& Glyph(void* data)
{
    return *static_cast<GlyphOutlineContext*>(data);
}

// Does for glyph outlines what ForPath does for paths: the first failure is kept, later callbacks
// do nothing, and ConvertTextItem raises it again.
template <class Body>
void Guarded(GlyphOutlineContext& c, Body&& body)
{
    if (c.failure) {
        return;
    }
    try {
        body();
    } catch (...) {
        c.failure = std::current_exception();
    }
}

GPoint MapGlyph(const GlyphOutlineContext& c, const float* p)
{
    return gfx::Map(c.glyph, p[0], p[1]);
}

// The outline callbacks have no close among them, so a new figure closes the one before it. The
// last figure of a glyph has no successor and is closed by ConvertTextItem.
void ZURA_STDCALL GlyphMoveTo(void* data, const float* p)
{
    GlyphOutlineContext& c = Glyph(data);
    Guarded(c, [&] {
        if (c.open) {
            CloseFigure(c);
        }
        c.current = MapGlyph(c, p);
        BeginFigure(c, c.current);
        c.open = true;
    });
}
void ZURA_STDCALL GlyphLineTo(void* data, const float* p)
{
    GlyphOutlineContext& c = Glyph(data);
    Guarded(c, [&] {
        c.current = MapGlyph(c, p);
        LineTo(c, c.current);
    });
}
void ZURA_STDCALL GlyphConicTo(void* data, const float* control, const float* end)
{
    GlyphOutlineContext& c = Glyph(data);
    Guarded(c, [&] {
        // The glyph matrix is affine, so the curve converts as well after
        // mapping as before.
        const GPoint e = MapGlyph(c, end);
        // The geometry is given cubics only. From (0,0) with control (3,3) to (6,0), the standard
        // conversion gives the controls (2,2) and (4,2).
        const graphics::CubicControls cubic = graphics::QuadraticToCubic(c.current, MapGlyph(c, control), e);
        CurveTo(c, cubic.first, cubic.second, e);
        // Moved on only after the conversion, which needs the old value as the curve's start.
        c.current = e;
    });
}
void ZURA_STDCALL GlyphCubicTo(void* data, const float* p1, const float* p2, const float* p3)
{
    GlyphOutlineContext& c = Glyph(data);
    Guarded(c, [&] {
        // The end point is mapped first and kept, so that a quadratic segment that follows starts
        // in the right place.
        c.current = MapGlyph(c, p3);
        CurveTo(c, MapGlyph(c, p1), MapGlyph(c, p2), c.current);
    });
}

// The sink callbacks append another geometry's figures to the target.
int32_t SinkSetFillRule(ServiceObject* target, int32_t rule)
{
    return gfx::geometry::SetFillRule(target, rule);
}
int32_t SinkBeginFigure(ServiceObject* target, GPoint p)
{
    return gfx::geometry::BeginFigure(target, p);
}
int32_t SinkEndFigure(ServiceObject* target)
{
    return gfx::geometry::EndFigure(target);
}
int32_t SinkEndFigureClosed(ServiceObject* target)
{
    return gfx::geometry::EndFigureClose(target);
}
int32_t SinkLineTo(ServiceObject* target, GPoint p)
{
    return gfx::geometry::LineTo(target, p);
}
int32_t SinkCubicTo(ServiceObject* target, GPoint c1, GPoint c2, GPoint end)
{
    return gfx::geometry::CurveTo(target, c1, c2, end);
}

} // namespace

// Maps the origin to the device, rounds it, and carries the difference back. With a device scale
// of 2, an origin at 5.2 maps to 10.4, which rounds to 10; the -0.4 becomes -0.2 and the origin
// 5.0. Only the origin moves, so the glyph keeps its shape and size.
void SnapOrigin(gfx::GMatrix& glyph, const gfx::GMatrix& device, const gfx::GMatrix& inverse)
{
    const GPoint at = gfx::Map(device, glyph.e, glyph.f);
    const float dx = std::round(at.x) - at.x;
    const float dy = std::round(at.y) - at.y;
    // The correction is a distance and not a point, so the inverse's translation is left out.
    glyph.e += inverse.a * dx + inverse.c * dy;
    glyph.f += inverse.b * dx + inverse.d * dy;
}

// The target goes in as a plain pointer and is handed to each callback, so the caller keeps it
// alive while the sink is in use, as ConvertText does with its result.
graphics::GeometrySinkCallbacks MakeGeometrySinkCallbacks(ServiceObject* target)
{
    return graphics::GeometrySinkCallbacks{
        target, &SinkSetFillRule, &SinkBeginFigure, &SinkEndFigure, &SinkEndFigureClosed, &SinkLineTo, &SinkCubicTo};
}

// Returns an empty pointer for a null path or when no geometry can be created, which callers have
// to test for. A failure inside a callback comes out as an exception instead.
gfx::ObjectPtr ConvertPath(gfx::ObjectPtr graphics, PDEElement path)
{
    if (path == nullptr) {
        return {};
    }
    gfx::ObjectPtr g = gfx::CreateGeometry(graphics.get());
    if (!g) {
        return {};
    }
    static const PDEPathCallbacks callbacks{
        &PathMoveTo, &PathLineTo, &PathCurveTo, &PathCurveToV, &PathCurveToY, &PathRect, &PathClose};
    PathContext context{g.get(), nullptr};
    PK_READ(PDEPathEnum)(path, &callbacks, &context);
    if (context.failure) {
        // By now the model has returned, so raising the failure crosses none of its frames.
        std::rethrow_exception(context.failure);
    }
    // A last subpath that was not closed is ended open, so a stroke draws no line back to its
    // start.
    gfx::geometry::EndFigure(g.get());
    uint8_t op = 0;
    PK_READ(PDEPathGetPaintOp)(path, &op);
    // The rule is stored in the geometry, so DrawPathElement can fill without looking at the
    // even-odd bit again.
    gfx::geometry::SetFillRule(g.get(), int32_t((op & PDE_PAINT_EOFILL) != 0 ? 1 : 0));
    return g;
}

// Gathers all glyphs of an item in one geometry, moving the text matrix on by each advance. Type 3
// fonts give an empty pointer, since their glyphs are procedures and not outlines; DrawType3Glyphs
// handles those.
gfx::ObjectPtr ConvertTextItem(gfx::ObjectPtr graphics, PDETextState textState, PDEFont font,
    const RenderCancelCallback* cancel, PDETextItem item, const gfx::GMatrix* device, const gfx::GRect* visible)
{
    int32_t kind = 0;
    PK_READ(PDEFontGetKind)(font, &kind);
    if (kind == 3) {
        return {};
    }
    gfx::ObjectPtr g = gfx::CreateGeometry(graphics.get());
    if (!g) {
        return {};
    }
    float fs = 0;
    float hz = 100;
    float rise = 0;
    PK_READ(PDETextStateGetFontSize)(textState, &fs);
    PK_READ(PDETextStateGetHorizontalScale)(textState, &hz);
    PK_READ(PDETextStateGetRise)(textState, &rise);
    PDEMatrix fm{1, 0, 0, 1, 0, 0};
    PK_READ(PDEFontGetMatrix)(font, &fm);
    int32_t vertical = 0;
    PK_READ(PDEFontIsVertical)(font, &vertical);
    PDEMatrix tmRaw{1, 0, 0, 1, 0, 0};
    PK_READ(PDETextItemGetMatrix)(item, &tmRaw);
    gfx::GMatrix tm = gfx::ToMatrix(tmRaw);
    int32_t n = 0;
    PK_READ(PDETextItemGetNumChars)(item, &n);

    gfx::GMatrix inverse;
    // Without a device transform, or with a singular one, glyphs stay exactly where the text
    // matrix puts them.
    const bool snap = device != nullptr && InvertMatrix(*device, &inverse);
    const float sh = fs * hz / 100;
    // With 0.001 for fm.a and fm.d, size 10 and horizontal scale 80, `sh` is 8, so a is 0.008 and
    // d is 0.01. The rise is added last, unscaled, as it is already in text units.
    const gfx::GMatrix m{fm.a * sh, fm.b * fs, fm.c * sh, fm.d * fs, fm.e * sh, fm.f * fs + rise};
    static const PDEGlyphOutlineCallbacks callbacks{&GlyphMoveTo, &GlyphLineTo, &GlyphConicTo, &GlyphCubicTo};
    // `visible` is in device space, so it can be used only together with the transform that leads
    // there.
    const bool cull = device != nullptr && visible != nullptr;
    // Kept from item to item: most items are a few glyphs.
    thread_local std::vector<HeldSegment> held;
    for (int32_t i = 0; i < n; ++i) {
        if (ShouldStop(cancel)) {
            // What has been converted so far is still returned, so a caller that passes `cancel`
            // must ask again before painting.
            break;
        }
        float advance[2] = {0, 0};
        PK_READ(PDETextItemGetCharAdvance)(item, uint32_t(i), advance);
        gfx::GMatrix mi = m;
        float ax = advance[0];
        float ay = 0;
        if (vertical == 1) {
            float metrics[3] = {0, 0, 0};
            PK_READ_SLOT(TextItemGetCharVerticalMetrics, PDETextItemGetCharVerticalMetrics)(item, uint32_t(i), metrics);
            // Moves the glyph from its horizontal origin to its vertical one; the offset is in
            // glyph space, hence the products with m's linear part.
            mi.e = m.e - m.a * metrics[1] - m.c * metrics[2];
            mi.f = m.f - m.b * metrics[1] - m.d * metrics[2];
            ax = 0;
            ay = advance[1];
        }
        GlyphOutlineContext context{g.get(), false, gfx::Concat(mi, tm), nullptr, {0, 0}};
        if (cull) {
            // Each glyph is judged on its own segments and box. Clearing also drops anything left
            // behind by an earlier call that ended in an exception, and keeps the memory for
            // reuse.
            held.clear();
            context.held = &held;
        }
        if (snap) {
            // Done before the outline is read, as the callbacks map points on the spot. `tm` is
            // not touched, so rounding does not build up from glyph to glyph.
            SnapOrigin(context.glyph, *device, inverse);
        }
        PK_READ(PDETextItemGetCharOutline)(item, uint32_t(i), &callbacks, &context);
        if (context.failure) {
            std::rethrow_exception(context.failure);
        }
        if (context.open) {
            // Comes before the visibility test, because while segments are being held the closing
            // is held too and has to be released with them.
            CloseFigure(context);
        }
        // A glyph whose outline lies wholly outside the visible area paints
        // no pixel: its segments are dropped rather than filled.
        if (cull && !held.empty() && Meets(context.box, *device, *visible)) {
            Release(context);
        }
        // Glyphs left out above still move the pen, or the visible ones after them would shift.
        tm.e += tm.a * ax + tm.c * ay;
        tm.f += tm.b * ax + tm.d * ay;
    }
    return g;
}

// Joins the outlines of all items into one geometry, which ApplyClip uses as a clip. Items without
// a readable text state or font are skipped and the rest still count.
gfx::ObjectPtr ConvertText(gfx::ObjectPtr graphics, PDEElement text)
{
    gfx::ObjectPtr result = gfx::CreateGeometry(graphics.get());
    if (!result) {
        return {};
    }
    const graphics::GeometrySinkCallbacks sink = MakeGeometrySinkCallbacks(result.get());
    int32_t n = 0;
    PK_READ(PDETextGetNumItems)(text, &n);
    for (int32_t i = 0; i < n; ++i) {
        TextItemHandle item;
        if (PK_READ(PDETextGetItem)(text, uint32_t(i), item.Out()) != PD_OK || !item) {
            continue;
        }
        TextStateHandle textState;
        PK_READ(PDETextItemGetTextState)(item.get(), textState.Out());
        FontHandle font;
        if (!textState || PK_READ(PDETextStateGetFont)(textState.get(), font.Out()) != PD_OK || !font) {
            continue;
        }
        // No device transform is given, so the outlines are not snapped and none are left out, and
        // without a cancel callback the conversion is not cut short by the caller.
        gfx::ObjectPtr glyphs = ConvertTextItem(graphics, textState.get(), font.get(), nullptr, item.get());
        if (glyphs) {
            // Appends the item's figures to `result` through the sink. A Type 3 item gave no
            // geometry and adds nothing here.
            gfx::geometry::SendToSink(glyphs.get(), &sink);
        }
    }
    return result;
}

} // namespace paintkit

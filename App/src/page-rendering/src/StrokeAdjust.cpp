/*
 * Moves thin strokes onto the device pixel grid. StrokePathWithState works out how wide the line
 * is on the device and, when it is thin enough, strokes a copy of the geometry made by
 * AlignHairline. That copy takes three steps: sink callbacks collect the figures, the ends of
 * axis-aligned lines are moved in device space and mapped back, and the figures are written to a
 * new geometry. The target's transform must stay the same from alignment to stroke, or the moved
 * points miss the pixel centres.
 */
#include "StrokeAdjust.h"

#include "ElementDrawing.h"

#include <cmath>
#include <vector>

namespace paintkit {

namespace {

using graphics::GPoint;

// One segment of a figure, ending at `end`.
struct HairlineSegment {
    // The control points hold a value only for a curve; a line leaves them zero.
    bool curve;
    GPoint c1;
    GPoint c2;
    GPoint end;
};

struct HairlineFigure {
    GPoint start;
    std::vector<HairlineSegment> segments;
    bool closed = false;
};

// The figures of a geometry as its sink hands them out; the sink's target
// word carries this collector.
struct HairlineCollector {
    std::vector<HairlineFigure> figures;
    // A segment that arrives before any figure was begun opens one at the given point, so back()
    // has an element to return. The reference lasts only until the next figure is pushed.
    HairlineFigure& Current(GPoint at)
    {
        if (figures.empty()) {
            figures.push_back(HairlineFigure{at, {}, false});
        }
        return figures.back();
    }
};

HairlineCollector& CollectorOf(ServiceObject* target)
{
    // The target is no service object here: AlignHairline passes its local collector's address
    // under that type, so no callback may use it as one.
    return *reinterpret_cast<HairlineCollector*>(target);
}
int32_t HairlineFillRule(ServiceObject*, int32_t)
{
    // A stroke does not depend on the fill rule, so it is not kept.
    return 0;
}
int32_t HairlineBegin(ServiceObject* target, GPoint p)
{
    CollectorOf(target).figures.push_back(HairlineFigure{p, {}, false});
    return 0;
}
int32_t HairlineEnd(ServiceObject*)
{
    return 0;
}
int32_t HairlineEndClosed(ServiceObject* target)
{
    HairlineCollector& c = CollectorOf(target);
    if (!c.figures.empty()) {
        c.figures.back().closed = true;
    }
    return 0;
}
int32_t HairlineLine(ServiceObject* target, GPoint p)
{
    CollectorOf(target).Current(p).segments.push_back(HairlineSegment{false, {}, {}, p});
    return 0;
}
int32_t HairlineCubic(ServiceObject* target, GPoint c1, GPoint c2, GPoint end)
{
    CollectorOf(target).Current(c1).segments.push_back(HairlineSegment{true, c1, c2, end});
    return 0;
}

// Whether the line from a to b runs along a device row or column.
bool AxisAligned(const gfx::GMatrix& device, GPoint a, GPoint b)
{
    const GPoint da = gfx::Map(device, a.x, a.y);
    const GPoint db = gfx::Map(device, b.x, b.y);
    // Half a pixel of drift still counts: device points (10, 20) and (50, 20.3) form a row. So
    // does a segment shorter than that in either direction.
    return std::fabs(da.x - db.x) < 0.5f || std::fabs(da.y - db.y) < 0.5f;
}

GPoint OnPixelCentre(const gfx::GMatrix& device, const gfx::GMatrix& inverse, GPoint p)
{
    const GPoint d = gfx::Map(device, p.x, p.y);
    // Floor picks the pixel that holds the point, so 20.0 and 20.9 both become 20.5. The result
    // returns to the geometry's own space because the stroke applies the device transform again.
    return gfx::Map(inverse, std::floor(d.x) + 0.5f, std::floor(d.y) + 0.5f);
}

} // namespace

gfx::ObjectPtr AlignHairline(ServiceObject* graphics, ServiceObject* geometry, const gfx::GMatrix& device)
{
    gfx::GMatrix inverse;
    if (!InvertMatrix(device, &inverse)) {
        return {};
    }
    HairlineCollector collector;
    const graphics::GeometrySinkCallbacks sink{reinterpret_cast<ServiceObject*>(&collector), &HairlineFillRule,
        &HairlineBegin, &HairlineEnd, &HairlineEndClosed, &HairlineLine, &HairlineCubic};
    gfx::geometry::SendToSink(geometry, &sink);

    gfx::ObjectPtr aligned = gfx::CreateGeometry(graphics);
    if (!aligned) {
        return {};
    }
    for (HairlineFigure& figure : collector.figures) {
        // A closed figure ends with a line back to its start, which counts
        // as a line of its own.
        if (figure.closed && !figure.segments.empty()
            && (figure.segments.back().end.x != figure.start.x || figure.segments.back().end.y != figure.start.y)) {
            figure.segments.push_back(HairlineSegment{false, {}, {}, figure.start});
        }
        const size_t n = figure.segments.size();
        // Segment i runs from points[i] to points[i + 1], hence one point more than segments.
        std::vector<GPoint> points(n + 1);
        points[0] = figure.start;
        for (size_t i = 0; i < n; ++i) {
            points[i + 1] = figure.segments[i].end;
        }
        // The moves go into a copy, so each alignment test sees the original positions and not a
        // neighbour already moved.
        std::vector<GPoint> placed = points;
        for (size_t i = 0; i <= n; ++i) {
            // One aligned line on either side is enough to move a point. Under the identity, (2.2,
            // 3.1) to (9.7, 3.1) to (12, 8) becomes (2.5, 3.5), (9.5, 3.5) and (12, 8): the
            // slanted second line leaves its far end alone.
            const bool before = i > 0 && !figure.segments[i - 1].curve && AxisAligned(device, points[i - 1], points[i]);
            const bool after = i < n && !figure.segments[i].curve && AxisAligned(device, points[i], points[i + 1]);
            if (before || after) {
                placed[i] = OnPixelCentre(device, inverse, points[i]);
            }
        }
        gfx::geometry::BeginFigure(aligned.get(), placed[0]);
        for (size_t i = 0; i < n; ++i) {
            const HairlineSegment& s = figure.segments[i];
            if (s.curve) {
                gfx::geometry::CurveTo(aligned.get(), s.c1, s.c2, placed[i + 1]);
            } else {
                gfx::geometry::LineTo(aligned.get(), placed[i + 1]);
            }
        }
        (figure.closed ? gfx::geometry::EndFigureClose : gfx::geometry::EndFigure)(aligned.get());
    }
    return aligned;
}

void StrokePathWithState(const DrawingState& state, ServiceObject* geometry, PDEGState gs)
{
    float width = 0;
    PK_READ(PDEGStateGetLineWidth)(gs, &width);
    const gfx::GMatrix t = gfx::GetTransform(state.Target());
    // The square root of the determinant is the mean scale over both axes: a width of 0.5 at scale
    // 1.5 gives 0.75 pixel and is aligned, a width of 1 gives 1.5 and is not.
    const float scale = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
    gfx::ObjectPtr aligned;
    if (scale > 0 && width > 0 && width * scale <= 1.0f) {
        aligned = AlignHairline(state.Graphics(), geometry, t);
    }
    // Without an aligned copy, be it a wide line or a failed alignment, the original geometry is
    // stroked.
    StrokeWithState(state, aligned ? aligned.get() : geometry, gs);
}

} // namespace paintkit

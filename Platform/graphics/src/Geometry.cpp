/*
 * Records figures as a list of operations with a parallel list of points, and replays them into
 * sinks, cairo paths, flattened outlines and bounds. The drawing calls keep the record well
 * formed: a figure starts with a Begin, and one still open is ended before the next begins. Every
 * reader walks the operations with its own index into the points, taking one for Begin and Line,
 * three for Curve and none for End and Close. Combining flattens both shapes, clips them with
 * Clipper on an integer grid and sends the outcome to a sink.
 */
#include <graphics/Geometry.h>

#include <cairo.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>

namespace graphics {
namespace {

bool Finite(GPoint p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

int32_t Geometry::SetFillRule(int32_t rule)
{
    if (rule != kFillNonZero && rule != kFillEvenOdd) {
        return kBadParameter;
    }
    fillRule_ = rule;
    return kOk;
}

int32_t Geometry::BeginFigure(GPoint point)
{
    // The test comes before any change, so a refused point leaves the geometry untouched. The
    // other drawing calls follow the same order.
    if (!Finite(point)) {
        return kBadParameter;
    }
    // A figure still open ends here, so that every figure is whole.
    EndFigure(false);
    ops_.push_back(Op::Begin);
    points_.push_back(point);
    current_ = point;
    open_ = true;
    return kOk;
}

int32_t Geometry::EnsureFigure()
{
    // Lets a line or curve follow an ended figure: a new one starts at the last point given.
    // Closing does not move current_ back to the start of the figure.
    return open_ ? kOk : BeginFigure(current_);
}

int32_t Geometry::EndFigure(bool closed)
{
    if (open_) {
        ops_.push_back(closed ? Op::Close : Op::End);
        open_ = false;
    }
    return kOk;
}

int32_t Geometry::LineTo(GPoint point)
{
    if (!Finite(point)) {
        return kBadParameter;
    }
    EnsureFigure();
    ops_.push_back(Op::Line);
    points_.push_back(point);
    current_ = point;
    return kOk;
}

int32_t Geometry::CurveTo(GPoint c1, GPoint c2, GPoint end)
{
    if (!Finite(c1) || !Finite(c2) || !Finite(end)) {
        return kBadParameter;
    }
    EnsureFigure();
    ops_.push_back(Op::Curve);
    points_.insert(points_.end(), {c1, c2, end});
    current_ = end;
    return kOk;
}

int32_t Geometry::CurveTo(GPoint c2, GPoint end)
{
    // The first control point falls on the current point. This also holds when no figure is open,
    // since the new figure begins at that same point.
    return CurveTo(current_, c2, end);
}

int32_t Geometry::Rectangle(const GRect& r)
{
    if (!Finite({r.x0, r.y0}) || !Finite({r.x1, r.y1})) {
        return kBadParameter;
    }
    // The statuses of the calls below can be ignored, because every corner is made from the four
    // values just found finite. Afterwards current_ is (x0, y1), the last corner drawn.
    EndFigure(false);
    BeginFigure({r.x0, r.y0});
    LineTo({r.x1, r.y0});
    LineTo({r.x1, r.y1});
    LineTo({r.x0, r.y1});
    return EndFigure(true);
}

int32_t Geometry::SendToSink(GeometrySink& sink) const
{
    int32_t status = sink.SetFillRule(fillRule_);
    size_t at = 0;
    // The first status other than kOk stops the replay and is returned, so a sink may be left in
    // the middle of a figure.
    for (size_t i = 0; i < ops_.size() && status == kOk; ++i) {
        switch (ops_[i]) {
        case Op::Begin: status = sink.BeginFigure(points_[at++]); break;
        case Op::Line: status = sink.LineTo(points_[at++]); break;
        case Op::Curve:
            status = sink.CurveTo(points_[at], points_[at + 1], points_[at + 2]);
            at += 3;
            break;
        case Op::End: status = sink.EndFigure(false); break;
        case Op::Close: status = sink.EndFigure(true); break;
        }
    }
    // A figure left open is ended open, so the sink sees whole figures.
    if (status == kOk && open_) {
        status = sink.EndFigure(false);
    }
    return status;
}

// Adds to the path already in the context and leaves the fill rule to the caller. Each Begin
// becomes a move, so no line joins one figure to the next.
void Geometry::AppendTo(_cairo* cr) const
{
    size_t at = 0;
    for (Op op : ops_) {
        switch (op) {
        case Op::Begin:
            cairo_move_to(cr, points_[at].x, points_[at].y);
            ++at;
            break;
        case Op::Line:
            cairo_line_to(cr, points_[at].x, points_[at].y);
            ++at;
            break;
        case Op::Curve:
            cairo_curve_to(cr, points_[at].x, points_[at].y, points_[at + 1].x, points_[at + 1].y, points_[at + 2].x,
                points_[at + 2].y);
            at += 3;
            break;
        // An open end needs no call, as the next move starts a new subpath; cairo closes open
        // subpaths by itself when it fills.
        case Op::End: break;
        case Op::Close: cairo_close_path(cr); break;
        }
    }
}

} // namespace graphics

// --- combining, mapping and measuring ---------------------------------------

namespace graphics {
namespace {

// Coordinates while combining are integers of 1/1024 unit; the largest
// magnitude keeps the products Clipper forms within its range.
constexpr double kScale = 1024.0;
// In geometry units the limit is 1e15 / 1024, about 9.8e11.
constexpr double kMaxScaled = 1.0e15;
// A curve is never cut into more chords than this, whatever the tolerance.
constexpr int kMaxChords = 4096;

GPoint Map(const GMatrix* m, GPoint p)
{
    if (m == nullptr) {
        return p;
    }
    // The sums can overflow to infinity even when matrix and point are finite, so callers that
    // keep or report the result test it afterwards.
    return GPoint{m->a * p.x + m->c * p.y + m->e, m->b * p.x + m->d * p.y + m->f};
}

bool FiniteMatrix(const GMatrix& m)
{
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) && std::isfinite(m.e)
        && std::isfinite(m.f);
}

// Chords of the cubic from p0 with no point further than the tolerance from
// the curve: the larger second difference of the control points bounds how
// far the curve strays from its uniform subdivision.
void Flatten(GPoint p0, GPoint p1, GPoint p2, GPoint p3, float tolerance, std::vector<GPoint>& out)
{
    // The differences are taken per axis and joined by hypot below, which can only overstate the
    // bend, never understate it.
    const double dx =
        std::max(std::fabs(double(p0.x) - 2.0 * p1.x + p2.x), std::fabs(double(p1.x) - 2.0 * p2.x + p3.x));
    const double dy =
        std::max(std::fabs(double(p0.y) - 2.0 * p1.y + p2.y), std::fabs(double(p1.y) - 2.0 * p2.y + p3.y));
    // The second derivative is at most 6 times the difference, and a chord over 1/n of the curve
    // strays by at most 1/8 of that over n squared, hence 6/8 = 0.75. For (0,0), (10,12), (20,12),
    // (30,0) the differences are 0 and 12; a tolerance of 0.25 gives sqrt(36) = 6 chords.
    double wanted = std::ceil(std::sqrt(0.75 * std::hypot(dx, dy) / tolerance));
    if (!std::isfinite(wanted) || wanted < 1) {
        // Infinity takes the upper limit. Zero, from evenly spaced control points on a line, and
        // NaN both give a single chord.
        wanted = wanted >= 1 ? kMaxChords : 1;
    }
    const int n = int(std::min<double>(wanted, kMaxChords));
    // Starts at 1 because the caller's list already ends with p0. The last t is exactly 1, so the
    // run ends on p3 and the next operation joins without a gap.
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n;
        const double u = 1 - t;
        const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        out.push_back(GPoint{float(w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x),
            float(w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y)});
    }
}

bool ToClipper(const std::vector<std::vector<GPoint>>& figures, ClipperLib::Paths& out)
{
    out.reserve(figures.size());
    for (const std::vector<GPoint>& figure : figures) {
        ClipperLib::Path path;
        path.reserve(figure.size());
        for (GPoint p : figure) {
            // Rounds to the grid: 1.5 becomes 1536, and points closer than the grid step may fall
            // together.
            const double x = std::round(double(p.x) * kScale);
            const double y = std::round(double(p.y) * kScale);
            // Written as a negated comparison so that NaN, which compares false with everything,
            // is refused along with values out of range.
            if (!(std::fabs(x) <= kMaxScaled && std::fabs(y) <= kMaxScaled)) {
                return false;
            }
            path.push_back(ClipperLib::IntPoint(ClipperLib::cInt(x), ClipperLib::cInt(y)));
        }
        out.push_back(std::move(path));
    }
    return true;
}

ClipperLib::PolyFillType FillType(int32_t rule)
{
    return rule == kFillEvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
}

GPoint FromClipper(const ClipperLib::IntPoint& p)
{
    return GPoint{float(double(p.X) / kScale), float(double(p.Y) / kScale)};
}

int32_t SendPaths(const ClipperLib::Paths& paths, bool closed, GeometrySink& sink)
{
    int32_t status = kOk;
    for (const ClipperLib::Path& path : paths) {
        // A path of one point has no edge to draw and is left out.
        if (path.size() < 2) {
            continue;
        }
        status = sink.BeginFigure(FromClipper(path[0]));
        for (size_t i = 1; i < path.size() && status == kOk; ++i) {
            status = sink.LineTo(FromClipper(path[i]));
        }
        if (status == kOk) {
            status = sink.EndFigure(closed);
        }
        if (status != kOk) {
            break;
        }
    }
    return status;
}

// The extremes of one coordinate of a cubic between its end points: the
// roots of the derivative within (0, 1).
void CubicExtremes(double p0, double p1, double p2, double p3, double& low, double& high)
{
    // low and high are widened, never reset, so one pair can gather a whole geometry. The caller
    // must start them with values or with an inverted infinite range.
    low = std::min({low, p0, p3});
    high = std::max({high, p0, p3});
    // With these, a third of the derivative is a*t*t + b*t + c. For 0, 4, 4, 0 they are 0, -8 and
    // 4, so the root is 0.5 and the value there 3: the control points reach 4, the curve only 3.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    double roots[2];
    int count = 0;
    // Without a square term the derivative is a line with one root at most; if b vanishes too, it
    // is constant and there is no turning point to look for.
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) > 1e-12) {
            roots[count++] = -c / b;
        }
    } else {
        const double disc = b * b - 4 * a * c;
        if (disc >= 0) {
            const double s = std::sqrt(disc);
            roots[count++] = (-b + s) / (2 * a);
            roots[count++] = (-b - s) / (2 * a);
        }
    }
    for (int i = 0; i < count; ++i) {
        const double t = roots[i];
        if (t > 0 && t < 1) {
            const double u = 1 - t;
            const double v = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
}

} // namespace

// Appends one point list and one closed flag per figure, so both outputs share their index. Points
// are mapped before curves are cut, which makes the tolerance count in the mapped space. A null
// matrix leaves points as they are.
void Geometry::Flattened(const GMatrix* matrix, float tolerance, std::vector<std::vector<GPoint>>& figures,
    std::vector<bool>& closed) const
{
    size_t at = 0;
    for (Op op : ops_) {
        switch (op) {
        case Op::Begin:
            figures.emplace_back();
            closed.push_back(false);
            figures.back().push_back(Map(matrix, points_[at++]));
            break;
        case Op::Line: figures.back().push_back(Map(matrix, points_[at++])); break;
        case Op::Curve: {
            // Already mapped, being the last point written. It is copied because Flatten grows the
            // very vector it comes from.
            const GPoint start = figures.back().back();
            Flatten(start, Map(matrix, points_[at]), Map(matrix, points_[at + 1]), Map(matrix, points_[at + 2]),
                tolerance, figures.back());
            at += 3;
            break;
        }
        case Op::End: break;
        case Op::Close: closed.back() = true; break;
        }
    }
}

int32_t Geometry::Combine(const Geometry& other, int32_t mode, const GMatrix* otherMatrix, float tolerance,
    GeometrySink& sink) const
{
    if ((mode != kCombineIntersect && mode != kCombineExclude) || !(tolerance > 0) || !std::isfinite(tolerance)
        || (otherMatrix != nullptr && !FiniteMatrix(*otherMatrix))) {
        return kBadParameter;
    }
    std::vector<std::vector<GPoint>> subjectFigures, clipFigures;
    std::vector<bool> subjectClosed, clipClosed;
    Flattened(nullptr, tolerance, subjectFigures, subjectClosed);
    other.Flattened(otherMatrix, tolerance, clipFigures, clipClosed);
    ClipperLib::Paths subject, clip;
    // Both shapes are converted before the sink is called, so coordinates out of range are
    // reported with nothing sent.
    if (!ToClipper(subjectFigures, subject) || !ToClipper(clipFigures, clip)) {
        return kBadParameter;
    }
    ClipperLib::Clipper clipper;
    // Exclude keeps what lies in this geometry and outside the other, so the order of the two
    // matters.
    const ClipperLib::ClipType type = mode == kCombineIntersect ? ClipperLib::ctIntersection : ClipperLib::ctDifference;
    // Clipper winds holes opposite to the outlines around them, so its result fills correctly
    // under the nonzero rule whatever rules the inputs used.
    int32_t status = sink.SetFillRule(kFillNonZero);
    if (status != kOk) {
        return status;
    }
    // Clipper signals coordinates beyond its range by an exception; the
    // check above keeps them in range, so one arriving here is a failure of
    // the library, reported as such.
    try {
        if (outline_) {
            for (size_t i = 0; i < subject.size(); ++i) {
                // A closed outline is cut along its closing edge too.
                if (subjectClosed[i] && !subject[i].empty()) {
                    subject[i].push_back(subject[i].front());
                }
            }
            clipper.AddPaths(subject, ClipperLib::ptSubject, false);
        } else {
            clipper.AddPaths(subject, ClipperLib::ptSubject, true);
        }
        // The other geometry always cuts as an area, so its open figures are closed here.
        clipper.AddPaths(clip, ClipperLib::ptClip, true);
        if (outline_) {
            // Clipper delivers open paths only through a tree; asking for a plain path list with
            // open subjects raises its exception.
            ClipperLib::PolyTree tree;
            clipper.Execute(type, tree, FillType(fillRule_), FillType(other.fillRule_));
            ClipperLib::Paths open;
            ClipperLib::OpenPathsFromPolyTree(tree, open);
            return SendPaths(open, false, sink);
        }
        ClipperLib::Paths solution;
        clipper.Execute(type, solution, FillType(fillRule_), FillType(other.fillRule_));
        return SendPaths(solution, true, sink);
    } catch (const ClipperLib::clipperException&) {
        return kFailed;
    }
}

int32_t Geometry::Transform(const GMatrix& matrix)
{
    // The points are mapped into a new list and swapped in only when all are finite, so a refused
    // matrix changes nothing.
    std::vector<GPoint> mapped;
    mapped.reserve(points_.size());
    for (GPoint p : points_) {
        const GPoint q = Map(&matrix, p);
        if (!Finite(q)) {
            return kBadParameter;
        }
        mapped.push_back(q);
    }
    points_ = std::move(mapped);
    const GPoint current = Map(&matrix, current_);
    // With no points recorded nothing above tests the matrix, so the current point may map to
    // infinity; it then falls back to the origin.
    current_ = Finite(current) ? current : GPoint{0, 0};
    return kOk;
}

int32_t Geometry::GetBound(const GMatrix* matrix, GRect& bound) const
{
    // Cleared first, so failure and an empty geometry both leave a zero box.
    bound = GRect{0, 0, 0, 0};
    if (matrix != nullptr && !FiniteMatrix(*matrix)) {
        return kBadParameter;
    }
    // An inverted range: the first point replaces all four values, and x0 > x1 at the end means
    // that no point was seen.
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    size_t at = 0;
    GPoint last{0, 0};
    for (Op op : ops_) {
        switch (op) {
        case Op::Begin:
        case Op::Line: {
            last = Map(matrix, points_[at++]);
            x0 = std::min<double>(x0, last.x);
            x1 = std::max<double>(x1, last.x);
            y0 = std::min<double>(y0, last.y);
            y1 = std::max<double>(y1, last.y);
            break;
        }
        case Op::Curve: {
            // An affine map keeps the curve a cubic, so its extremes are
            // found after mapping.
            const GPoint c1 = Map(matrix, points_[at]);
            const GPoint c2 = Map(matrix, points_[at + 1]);
            const GPoint end = Map(matrix, points_[at + 2]);
            at += 3;
            CubicExtremes(last.x, c1.x, c2.x, end.x, x0, x1);
            CubicExtremes(last.y, c1.y, c2.y, end.y, y0, y1);
            last = end;
            break;
        }
        case Op::End:
        case Op::Close: break;
        }
    }
    if (x0 > x1) {
        return kOk;
    }
    const GRect box{float(x0), float(y0), float(x1), float(y1)};
    // Mapping may have overflowed float although the matrix is finite; such a box is refused and
    // bound stays zero.
    if (!Finite({box.x0, box.y0}) || !Finite({box.x1, box.y1})) {
        return kBadParameter;
    }
    bound = box;
    return kOk;
}

bool Geometry::IsEmpty() const
{
    // Figures with only a starting point count as empty here, though GetBound still takes that
    // point into its box.
    return std::none_of(ops_.begin(), ops_.end(), [](Op op) { return op == Op::Line || op == Op::Curve; });
}

bool Geometry::FillContains(GPoint point) const
{
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || IsEmpty()) {
        return false;
    }
    // A context over a one-pixel surface: the test is made on the path in
    // user space, whatever the surface.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_set_fill_rule(cr, fillRule_ == kFillEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    AppendTo(cr);
    const bool inside = cairo_in_fill(cr, point.x, point.y) != 0;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return inside;
}

} // namespace graphics

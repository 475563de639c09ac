/*
 * Collects the path elements of a page as segment objects and writes shapes out as compact path
 * text. PathVisitor takes the elements in drawing order, cuts lines, closings and rectangles to
 * its clip rectangle when that has a usable size, and appends the results to the PathTarget. Its
 * current_ carries the end of the last move, line or curve into the next call, so the order of
 * visits matters. The collected segments can then be mapped through a pair of matrices.
 * VectorGraphics gathers the text together with a bounding box of the points it was given, and a
 * rectangle replays into it as four corners.
 */
#include "converter/PathSegments.h"

#include <algorithm>
#include <cmath>
#include <locale>

namespace Converter {

namespace {

// Four decimals, halves away from zero, in single precision.
float RoundTo4(float value)
{
    // For example, 1.23456 scales to 12345.6, becomes 12346 after adding 0.5 and flooring, and
    // returns as 1.2346.
    const float scaled = value * 10000.0f;
    const float rounded = value >= 0 ? std::floor(scaled + 0.5f) : std::ceil(scaled - 0.5f);
    return rounded / 10000.0f;
}

// The second matrix acts on the point before the first one, so swapping the arguments changes the
// result whenever the matrices do not commute.
Math::Point Map(const Math::Matrix& first, const Math::Matrix& second, const Math::Point& point)
{
    return first.Transform(second.Transform(point));
}

// The coordinates are a flat run of x, y pairs and the index counts points, not numbers: index 2
// reads entries 4 and 5.
Math::Point PointAt(const Core::PathCoordinates& coordinates, size_t index)
{
    return {coordinates[2 * index], coordinates[2 * index + 1]};
}

// Where segment ab meets segment cd, when it does (ends included); parallel
// segments never meet.
std::optional<Math::Point> Crossing(const Math::Point& a, const Math::Point& b, const Math::Point& c,
    const Math::Point& d)
{
    // Solves a + t * (b - a) = c + u * (d - c) with cross products. For a (-10, 5), b (10, 5) and
    // an edge from (0, 0) to (0, 100), the denominator is 2000, t is 0.5 and u is 0.05, which
    // gives the point (0, 5).
    const double rx = b.x - a.x;
    const double ry = b.y - a.y;
    const double sx = d.x - c.x;
    const double sy = d.y - c.y;
    const double denominator = rx * sy - ry * sx;
    // This also catches a segment of zero length, and it must come before the divisions below.
    if (denominator == 0)
        return std::nullopt;
    const double qx = c.x - a.x;
    const double qy = c.y - a.y;
    const double t = (qx * sy - qy * sx) / denominator;
    const double u = (qx * ry - qy * rx) / denominator;
    // Both parameters must lie in 0 to 1, or the lines meet only beyond the end of one of the
    // segments.
    if (t < 0 || t > 1 || u < 0 || u > 1)
        return std::nullopt;
    return Math::Point(static_cast<float>(a.x + t * rx), static_cast<float>(a.y + t * ry));
}

} // namespace

// Writes one "x,y" pair and widens the bounding box. The box holds the rounded coordinates before
// the scaling by 1000, and since curve control points pass through here too, it can be larger than
// the curve itself.
void VectorGraphics::AppendPoint(float x, float y)
{
    x = RoundTo4(x);
    y = RoundTo4(y);
    minX_ = std::min(minX_, x);
    minY_ = std::min(minY_, y);
    maxX_ = std::max(maxX_, x);
    maxY_ = std::max(maxY_, y);
    if (path_.tellp() == 0)
        path_.imbue(std::locale::classic());
    // The text holds whole thousandths, rounded towards positive infinity: 1.2346 is written as
    // 1235, and -1.2346 as -1234.
    const float px = x * 1000.0f;
    const float py = y * 1000.0f;
    path_ << std::ceil(static_cast<double>(px)) << ',' << std::ceil(static_cast<double>(py));
}

// The flags go in front of the command letter: an unfilled, stroked move to (1, 2) gives
// "nfm1000,2000 ".
void VectorGraphics::MoveTo(float x, float y, bool filled, bool stroked)
{
    if (!filled)
        path_ << "nf";
    if (!stroked)
        path_ << "ns";
    path_ << 'm';
    AppendPoint(x, y);
    path_ << ' ';
}

void VectorGraphics::LineTo(float x, float y)
{
    path_ << 'l';
    AppendPoint(x, y);
    path_ << ' ';
    // Marks that there is something to close; a move alone does not set this.
    figureOpen_ = true;
}

void VectorGraphics::CurveTo(float x1, float y1, float x2, float y2, float x3, float y3)
{
    path_ << " c";
    AppendPoint(x1, y1);
    path_ << ',';
    AppendPoint(x2, y2);
    path_ << ',';
    AppendPoint(x3, y3);
    path_ << ' ';
    figureOpen_ = true;
}

// Writes the closing mark only if a line or curve came since the last one, so repeated calls add
// nothing.
void VectorGraphics::ClosePath()
{
    if (!figureOpen_)
        return;
    path_ << "x ";
    figureOpen_ = false;
}

// Walks p1, p2, p3, p0 and back to p1, so the outline returns to its first corner explicitly
// before the closing mark.
void VectorGraphics::AddQuad(const Math::Tetragon& quad)
{
    MoveTo(quad.p1.x, quad.p1.y, true, true);
    LineTo(quad.p2.x, quad.p2.y);
    LineTo(quad.p3.x, quad.p3.y);
    LineTo(quad.p0.x, quad.p0.y);
    LineTo(quad.p1.x, quad.p1.y);
    ClosePath();
}

std::u16string VectorGraphics::PathText() const
{
    const std::string text = path_.str();
    // Widening char by char is enough because the text holds only ASCII letters, digits, signs and
    // separators.
    return std::u16string(text.begin(), text.end());
}

void Path::Transform(const Math::Matrix& first, const Math::Matrix& second)
{
    startPoint = Map(first, second, startPoint);
    for (Math::Point& point : points)
        point = Map(first, second, point);
}

// Maps all four corners, because under rotation or skew the two stored ones no longer describe the
// shape. The quad has to be filled before Path::Transform runs, since that call overwrites the
// points it is built from.
void PathRect::Transform(const Math::Matrix& first, const Math::Matrix& second)
{
    const Math::Point low = points[0];
    const Math::Point high = points[1];
    quad.p0 = Map(first, second, {low.x, low.y});
    quad.p1 = Map(first, second, {low.x, high.y});
    quad.p2 = Map(first, second, {high.x, high.y});
    quad.p3 = Map(first, second, {high.x, low.y});
    Path::Transform(first, second);
    // From here on Replay uses the quad instead of rebuilding corners from the two points.
    transformed = true;
}

void PathRect::Replay(VectorGraphics& builder) const
{
    if (transformed) {
        builder.AddQuad(quad);
        return;
    }
    // Not mapped yet: the rectangle's own corners in the same order.
    Math::Tetragon corners;
    corners.p0 = {points[0].x, points[0].y};
    corners.p1 = {points[0].x, points[1].y};
    corners.p2 = {points[1].x, points[1].y};
    corners.p3 = {points[1].x, points[0].y};
    builder.AddQuad(corners);
}

void PathTarget::AddBegin(const Math::Point& to)
{
    segments.push_back(std::make_shared<PathBegin>(startPoint, to));
}

void PathTarget::AddLine(const Math::Point& from, const Math::Point& to)
{
    segments.push_back(std::make_shared<PathLine>(startPoint, from, to));
}

// The segment takes two opposite corners rather than a size: x 10 with width 30 is passed on as 10
// and 40. A negative width puts the second corner to the left of the first.
void PathTarget::AddRect(float x, float y, float width, float height)
{
    segments.push_back(std::make_shared<PathRect>(x, y, x + width, y + height));
}

void PathTarget::AddCCurve(const Math::Point& current, const Math::Point& control1, const Math::Point& control2,
    const Math::Point& end)
{
    segments.push_back(std::make_shared<PathCCurve>(startPoint, current, control1, control2, end));
}

void PathTarget::AddVCurve(const Math::Point& current, const Math::Point& control2, const Math::Point& end)
{
    segments.push_back(std::make_shared<PathVCurve>(startPoint, current, control2, end));
}

void PathTarget::AddYCurve(const Math::Point& current, const Math::Point& control1, const Math::Point& end)
{
    segments.push_back(std::make_shared<PathYCurve>(startPoint, current, control1, end));
}

void PathTarget::AddClose(const Math::Point& to)
{
    segments.push_back(std::make_shared<PathClose>(startPoint, to));
}

// Moves the start of a figure to where its first visible line enters the clip. It does nothing
// once another kind of segment follows the begin, so later lines leave the start alone.
void PathTarget::ReplaceTrailingBegin(const Math::Point& to)
{
    if (!segments.empty() && segments.back()->GetKind() == Path::Begin)
        segments.back()->points[0] = to;
}

void PathTarget::TransformSegments(const Math::Matrix& first, const Math::Matrix& second)
{
    for (const auto& segment : segments)
        segment->Transform(first, second);
}

// The corners may come in either order. A clip with a side under 0.0001 counts as none, and lines
// and rectangles are then added uncut.
bool PathVisitor::Clipping() const
{
    return std::fabs(clip_.x2 - clip_.x1) >= 0.0001f && std::fabs(clip_.y2 - clip_.y1) >= 0.0001f;
}

// Trims a and b in place. With a clip of 0 to 100 both ways, a line from (-10, 5) to (10, 5) has
// its first end moved to (0, 5). When this returns false, both ends are unchanged.
bool PathVisitor::ClipSegment(Math::Point& a, Math::Point& b) const
{
    const Math::Point startA = a;
    const Math::Point startB = b;
    const float left = std::min(clip_.x1, clip_.x2);
    const float right = std::max(clip_.x1, clip_.x2);
    const float bottom = std::min(clip_.y1, clip_.y2);
    const float top = std::max(clip_.y1, clip_.y2);
    bool crossed = false;
    // Each edge is tested against the segment as it came in; the end lying
    // beyond the edge moves to the crossing.
    if (auto point = Crossing(startA, startB, {left, bottom}, {left, top})) {
        (startA.x < startB.x ? a : b) = *point;
        crossed = true;
    }
    if (auto point = Crossing(startA, startB, {right, bottom}, {right, top})) {
        (startA.x > startB.x ? a : b) = *point;
        crossed = true;
    }
    if (auto point = Crossing(startA, startB, {left, top}, {right, top})) {
        (startA.y > startB.y ? a : b) = *point;
        crossed = true;
    }
    if (auto point = Crossing(startA, startB, {left, bottom}, {right, bottom})) {
        (startA.y < startB.y ? a : b) = *point;
        crossed = true;
    }
    if (crossed || startA.x == startB.x || startA.y == startB.y)
        return true;
    const auto inside = [&](const Math::Point& p) {
        return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top;
    };
    return inside(startA) && inside(startB);
}

void PathVisitor::AddClippedLine(const Math::Point& from, const Math::Point& to)
{
    Math::Point a = from;
    Math::Point b = to;
    if (!ClipSegment(a, b))
        return;
    // This has to run before AddLine, because it looks only at the last segment.
    target_.ReplaceTrailingBegin(a);
    target_.AddLine(a, b);
}

void PathVisitor::VisitMove(const Core::CPE_Move& element)
{
    const Math::Point to = PointAt(element.GetCoordinates(), 0);
    target_.AddBegin(to);
    current_ = to;
}

void PathVisitor::VisitLine(const Core::CPE_Line& element)
{
    const Math::Point to = PointAt(element.GetCoordinates(), 0);
    if (Clipping())
        AddClippedLine(current_, to);
    else
        target_.AddLine(current_, to);
    // The uncut end is kept, even if the line was dropped, so that the next line is clipped from
    // its true start.
    current_ = to;
}

// Curves are added whole even when a clip is set. The coordinates hold two control points and then
// the end.
void PathVisitor::VisitCCurve(const Core::CPE_C_Curve& element)
{
    const auto& c = element.GetCoordinates();
    const Math::Point end = PointAt(c, 2);
    target_.AddCCurve(current_, PointAt(c, 0), PointAt(c, 1), end);
    current_ = end;
}

// Only the second control point and the end are stored; the first control point coincides with the
// current point.
void PathVisitor::VisitVCurve(const Core::CPE_V_Curve& element)
{
    const auto& c = element.GetCoordinates();
    const Math::Point end = PointAt(c, 1);
    target_.AddVCurve(current_, PointAt(c, 0), end);
    current_ = end;
}

// Only the first control point and the end are stored; the second control point coincides with the
// end.
void PathVisitor::VisitYCurve(const Core::CPE_Y_Curve& element)
{
    const auto& c = element.GetCoordinates();
    const Math::Point end = PointAt(c, 1);
    target_.AddYCurve(current_, PointAt(c, 0), end);
    current_ = end;
}

void PathVisitor::VisitRect(const Core::CPE_Rect& element)
{
    const auto& c = element.GetCoordinates();
    const float x = c[0];
    const float y = c[1];
    const float width = c[2];
    const float height = c[3];
    if (!Clipping()) {
        target_.AddRect(x, y, width, height);
        return;
    }
    // Intersects the rectangle with the clip after sorting both sets of edges, so negative sizes
    // work: x 10 with width -30 spans -20 to 10, and a clip from 0 to 100 leaves 0 to 10.
    const float left = std::max(std::min(x, x + width), std::min(clip_.x1, clip_.x2));
    const float right = std::min(std::max(x, x + width), std::max(clip_.x1, clip_.x2));
    const float bottom = std::max(std::min(y, y + height), std::min(clip_.y1, clip_.y2));
    const float top = std::min(std::max(y, y + height), std::max(clip_.y1, clip_.y2));
    // An empty or nearly empty overlap adds no segment; without overlap the difference is negative
    // and is caught here too.
    if (right - left < 0.0001f || top - bottom < 0.0001f)
        return;
    target_.AddRect(left, bottom, right - left, top - bottom);
}

// Under a clip the closing becomes an ordinary line back to the start point, so that it can be
// trimmed like the others.
void PathVisitor::VisitCloser(const Core::CPE_Closer&)
{
    const Math::Point start = target_.startPoint;
    if (Clipping())
        AddClippedLine(current_, start);
    else
        target_.AddClose(start);
}

} // namespace Converter

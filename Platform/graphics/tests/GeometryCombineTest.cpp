// Geometries combined, mapped and measured: areas and bounds with
// tolerances, never vertex lists.
#include <graphics/Geometry.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace graphics;

// Sums the signed area of the closed polygons it receives and keeps the end
// points of open ones.
class MeasuringSink : public GeometrySink {
public:
    // The rule is ignored: the area sum relies on the direction of the figures instead, see Area.
    int32_t SetFillRule(int32_t) override { return kOk; }
    int32_t BeginFigure(GPoint p) override
    {
        // Starts a new point list, so whatever the previous figure held must have been measured in
        // its EndFigure.
        figure = {p};
        return kOk;
    }
    int32_t EndFigure(bool closed) override
    {
        if (closed) {
            // Shoelace sum over every edge. The modulo adds the edge from the last point back to
            // the first, so a figure need not repeat its start; if it does, that edge adds zero.
            for (size_t i = 0; i < figure.size(); ++i) {
                const GPoint a = figure[i], b = figure[(i + 1) % figure.size()];
                twiceArea += double(a.x) * b.y - double(b.x) * a.y;
            }
            ++closedFigures;
        } else {
            // Needs a BeginFigure before it, since front and back are undefined on an empty list.
            openEnds.push_back({figure.front(), figure.back()});
            for (size_t i = 1; i < figure.size(); ++i)
                openLength += std::hypot(figure[i].x - figure[i - 1].x, figure[i].y - figure[i - 1].y);
        }
        return kOk;
    }
    int32_t LineTo(GPoint p) override
    {
        figure.push_back(p);
        return kOk;
    }
    int32_t CurveTo(GPoint, GPoint, GPoint end) override
    {
        // Only the end point is kept, so a curve would be measured as its chord. The counter lets
        // a test prove that no curve came and the area is exact.
        ++curves;
        return LineTo(end);
    }
    // The sum runs over all closed figures, so a hole is subtracted only when it winds against its
    // outer contour: 100 by 100 around 50 by 50 gives 10000 - 2500 = 7500. The sign only tells the
    // overall direction, hence fabs.
    double Area() const { return std::fabs(twiceArea) / 2; }

    std::vector<GPoint> figure;
    double twiceArea = 0;
    int closedFigures = 0;
    int curves = 0;
    std::vector<std::pair<GPoint, GPoint>> openEnds;
    double openLength = 0;
};

Geometry Box(float x0, float y0, float x1, float y1)
{
    Geometry g;
    g.Rectangle({x0, y0, x1, y1});
    return g;
}

// A circle of four cubics (the usual 0.5523 control distance).
Geometry Circle(float cx, float cy, float r)
{
    const float k = 0.55228475f * r;
    Geometry g;
    // Four quarter arcs from (cx + r, cy) back to the same point, so closing the figure adds no
    // visible edge.
    g.BeginFigure({cx + r, cy});
    g.CurveTo({cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r});
    g.CurveTo({cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy});
    g.CurveTo({cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r});
    g.CurveTo({cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy});
    g.EndFigure(true);
    return g;
}

TEST(GeometryCombine, IntersectionAndExclusionAreas)
{
    // The fifth value is the x offset. It moves the other square to 50..150, leaving an overlap of
    // 50 by 100 = 5000.
    const GMatrix shift{1, 0, 0, 1, 50, 0};
    struct Case {
        const char* name;
        Geometry subject;
        Geometry other;
        int32_t mode;
        const GMatrix* matrix;
        double area;
        double within;
    };
    Geometry ring = Box(0, 0, 100, 100);
    ring.Rectangle({25, 25, 75, 75});
    // Both squares are added in the same direction, so a nonzero rule would fill the hole.
    // Even-odd leaves 10000 - 2500 = 7500.
    ring.SetFillRule(kFillEvenOdd);
    const double circle = std::numbers::pi * 100 * 100;
    // The plain squares overlap in 50 by 50 = 2500, and excluding that leaves 7500. The full
    // circle is about 31416, so its allowance of 0.0005 is about 15.7.
    const Case cases[] = {
        {"overlapping squares", Box(0, 0, 100, 100), Box(50, 50, 150, 150), Geometry::kCombineIntersect, nullptr, 2500,
            0.01},
        {"square less a square", Box(0, 0, 100, 100), Box(50, 50, 150, 150), Geometry::kCombineExclude, nullptr, 7500,
            0.01},
        {"the other moved by its matrix", Box(0, 0, 100, 100), Box(0, 0, 100, 100), Geometry::kCombineIntersect, &shift,
            5000, 0.01},
        {"squares apart", Box(0, 0, 10, 10), Box(20, 20, 30, 30), Geometry::kCombineIntersect, nullptr, 0, 0},
        {"even-odd ring inside a square", ring, Box(-10, -10, 110, 110), Geometry::kCombineIntersect, nullptr, 7500,
            0.01},
        // Chords lie inside the circle, at most the tolerance from it.
        {"circle flattened", Circle(0, 0, 100), Box(-200, -200, 200, 200), Geometry::kCombineIntersect, nullptr, circle,
            circle * 0.0005},
        {"half a circle", Circle(0, 0, 100), Box(0, -200, 200, 200), Geometry::kCombineIntersect, nullptr, circle / 2,
            circle * 0.0005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasuringSink sink;
        ASSERT_EQ(c.subject.Combine(c.other, c.mode, c.matrix, 0.05f, sink), kOk);
        EXPECT_NEAR(sink.Area(), c.area, c.within);
        EXPECT_EQ(sink.curves, 0);
    }
    // A coarser tolerance keeps the chords within it.
    MeasuringSink coarse;
    // Mode 0 acts as an intersection here: excluding a box that encloses the circle would leave no
    // area at all.
    ASSERT_EQ(Circle(0, 0, 100).Combine(Box(-200, -200, 200, 200), 0, nullptr, 1.0f, coarse), kOk);
    EXPECT_LT(coarse.Area(), circle);
    // The allowed loss is a strip one unit wide, the tolerance, along the circumference: about 628
    // of 31416.
    EXPECT_GT(coarse.Area(), circle - 2 * std::numbers::pi * 100 * 1.0);
}

TEST(GeometryCombine, OutlinesAreCutAsLines)
{
    Geometry rule;
    rule.BeginFigure({0, 50});
    rule.LineTo({300, 50});
    rule.EndFigure(false);
    // Marks the geometry as a line instead of a filled area; a single open segment encloses
    // nothing that an area result could show.
    rule.SetOutline(true);
    MeasuringSink sink;
    ASSERT_EQ(rule.Combine(Box(100, 0, 200, 100), Geometry::kCombineIntersect, nullptr, 0.25f, sink), kOk);
    ASSERT_EQ(sink.openEnds.size(), 1u);
    const auto [a, b] = sink.openEnds[0];
    // The piece may run in either direction, so its ends are compared as smallest and largest x.
    EXPECT_NEAR(std::fmin(a.x, b.x), 100, 0.01);
    EXPECT_NEAR(std::fmax(a.x, b.x), 200, 0.01);
    EXPECT_NEAR(a.y, 50, 0.01);
    EXPECT_EQ(sink.closedFigures, 0);

    // Exclusion keeps the two outer pieces; a closed outline is cut along
    // its closing edge too.
    Geometry frame = Box(0, 0, 100, 100);
    frame.SetOutline(true);
    MeasuringSink outside;
    ASSERT_EQ(frame.Combine(Box(-10, 40, 110, 60), Geometry::kCombineExclude, nullptr, 0.25f, outside), kOk);
    EXPECT_GE(outside.openEnds.size(), 2u); // the piece through the start may come in two
    // The band from y = 40 to 60 reaches past both sides and takes 20 from the left and 20 from
    // the right edge of a 400-long outline, leaving 360. The length holds however the pieces are
    // split.
    EXPECT_NEAR(outside.openLength, 400 - 2 * 20, 0.01);
}

TEST(GeometryCombine, RefusesWhatItCannotCombine)
{
    MeasuringSink sink;
    const Geometry square = Box(0, 0, 10, 10);
    const GMatrix nan{std::nanf(""), 0, 0, 1, 0, 0};
    // Each refusal differs from a valid call in one respect: an unknown mode, a zero tolerance, a
    // matrix holding NaN, and then coordinates too large.
    EXPECT_EQ(square.Combine(square, 1, nullptr, 0.25f, sink), kBadParameter);
    EXPECT_EQ(square.Combine(square, Geometry::kCombineIntersect, nullptr, 0, sink), kBadParameter);
    EXPECT_EQ(square.Combine(square, Geometry::kCombineIntersect, &nan, 0.25f, sink), kBadParameter);
    // 1e30 is still a finite float, so it is the size of the coordinates that is refused, not an
    // infinity or NaN in the input.
    EXPECT_EQ(Box(0, 0, 1e30f, 1e30f).Combine(square, Geometry::kCombineIntersect, nullptr, 0.25f, sink),
        kBadParameter);
    // Curves whose points coincide flatten to nothing and combine to nothing.
    Geometry dot;
    dot.BeginFigure({5, 5});
    dot.CurveTo({5, 5}, {5, 5}, {5, 5});
    dot.EndFigure(true);
    MeasuringSink none;
    EXPECT_EQ(dot.Combine(square, Geometry::kCombineIntersect, nullptr, 0.25f, none), kOk);
    // An empty result is a success with nothing sent, not an error.
    EXPECT_EQ(none.Area(), 0);
}

TEST(GeometryMeasure, BoundsFollowTheMatrixAndTheCurvesThemselves)
{
    struct Case {
        const char* name;
        Geometry geometry;
        GMatrix matrix;
        GRect expected;
    };
    // Sine and cosine of 45 degrees, about 0.7071.
    const float turn = std::sqrt(0.5f);
    // The turned square has corners at (7.07, 7.07), (-7.07, 7.07) and (0, 14.14). For the turned
    // circle, a box around the mapped control points would reach about 110 from the centre instead
    // of 100. The factor -3 sends y = 10 to -30, so the bounds have to be put back in order.
    const Case cases[] = {
        // The control points reach 100; the curve only to its radius.
        {"circle", Circle(0, 0, 100), {}, {-100, -100, 100, 100}},
        {"circle turned and moved", Circle(0, 0, 100), {turn, turn, -turn, turn, 10, 20}, {-90, -80, 110, 120}},
        {"square turned 45 degrees", Box(0, 0, 10, 10), {turn, turn, -turn, turn, 0, 0},
            {-10 * turn, 0, 10 * turn, 20 * turn}},
        {"square scaled", Box(0, 0, 10, 10), {2, 0, 0, -3, 0, 0}, {0, -30, 20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GRect box{};
        ASSERT_EQ(c.geometry.GetBound(&c.matrix, box), kOk);
        EXPECT_NEAR(box.x0, c.expected.x0, 0.01);
        EXPECT_NEAR(box.y0, c.expected.y0, 0.01);
        EXPECT_NEAR(box.x1, c.expected.x1, 0.01);
        EXPECT_NEAR(box.y1, c.expected.y1, 0.01);
    }
    // Starts at ones, so the zeros below prove that an empty geometry writes the box.
    GRect box{1, 1, 1, 1};
    EXPECT_EQ(Geometry().GetBound(nullptr, box), kOk);
    EXPECT_EQ(box.x0, 0);
    EXPECT_EQ(box.x1, 0);
    const GMatrix infinite{INFINITY, 0, 0, 1, 0, 0};
    EXPECT_EQ(Box(0, 0, 1, 1).GetBound(&infinite, box), kBadParameter);
}

TEST(GeometryMeasure, TransformMapsEveryPointOrNone)
{
    Geometry g = Circle(0, 0, 10);
    // x becomes 2x + 100, so -10..10 maps to 80..120.
    ASSERT_EQ(g.Transform({2, 0, 0, 2, 100, 0}), kOk);
    GRect box{};
    g.GetBound(nullptr, box);
    EXPECT_NEAR(box.x0, 80, 0.01);
    EXPECT_NEAR(box.x1, 120, 0.01);
    EXPECT_NEAR(box.y1, 20, 0.01);
    // The matrix is finite but the results are not: 120 times 1e38 is beyond the float range. The
    // geometry must keep its old points, which the equal bounds below show.
    EXPECT_EQ(g.Transform({1e38f, 0, 0, 1e38f, 0, 0}), kBadParameter);
    GRect same{};
    g.GetBound(nullptr, same);
    EXPECT_EQ(same.x0, box.x0);
    EXPECT_EQ(same.y1, box.y1);
}

TEST(GeometryMeasure, EmptyMeansNoLineOrCurve)
{
    Geometry g;
    EXPECT_TRUE(g.IsEmpty());
    g.BeginFigure({1, 1});
    g.EndFigure(true);
    // A start point alone draws nothing, and closing the figure does not change that.
    EXPECT_TRUE(g.IsEmpty());
    // No BeginFigure comes before this line, yet it still counts as content after the closed
    // figure.
    g.LineTo({2, 2});
    EXPECT_FALSE(g.IsEmpty());
    EXPECT_FALSE(Circle(0, 0, 1).IsEmpty());
}

} // namespace

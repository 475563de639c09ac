// The renderer's paint arithmetic on its own: patch subdivision and its
// bounds, the stops of axial gradients, and the grid of tiling cells.
#include "../src/PatchMesh.h"
#include "../src/PatternBrush.h"
#include "../src/ShadingBrush.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <limits>
#include <set>

namespace paintkit {
namespace {

// A patch whose inner points lie on the bilinear surface of its corners
// (x0, y0)-(x1, y1), with the given corner colours.
PatchGrid BilinearPatch(float x0, float y0, float x1, float y1, std::array<uint32_t, 4> colors = {})
{
    PatchGrid grid;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            grid.points[size_t(4 * i + j)] = {x0 + (x1 - x0) * float(j) / 3, y0 + (y1 - y0) * float(i) / 3};
        }
    }
    grid.colors = colors;
    return grid;
}

// A patch whose row curves bow out by `bend` units (scaled by `scale`).
PatchGrid BentPatch(float bend, float scale)
{
    PatchGrid grid = BilinearPatch(0, 0, 100 * scale, 100 * scale);
    for (int i = 0; i < 4; ++i) {
        grid.points[size_t(4 * i + 1)].y += bend * scale;
        grid.points[size_t(4 * i + 2)].y += bend * scale;
    }
    return grid;
}

size_t Subpatches(const std::vector<graphics::MeshVertex>& strip)
{
    return strip.size() / 6;
}

TEST(PatchMeshTest, FlatBilinearPatchIsHalvedTwiceEachWayIntoSixteenSubpatches)
{
    const auto strip = SubdividePatches({BilinearPatch(0, 0, 30, 30)});
    ASSERT_EQ(strip.size(), 96u);
    // Each subpatch is C1 C1 C0 C2 C3 C3: a quarter of the patch per side.
    std::set<std::pair<float, float>> corners;
    for (size_t subpatch = 0; subpatch < 16; ++subpatch) {
        const auto* v = &strip[subpatch * 6];
        EXPECT_EQ(v[0].x, v[1].x);
        EXPECT_EQ(v[0].y, v[1].y);
        EXPECT_EQ(v[4].x, v[5].x);
        EXPECT_EQ(v[4].y, v[5].y);
        EXPECT_NEAR(std::fabs(v[0].x - v[2].x) + std::fabs(v[0].y - v[2].y), 7.5, 1e-4);
        for (int k = 0; k < 6; ++k) {
            corners.insert({v[k].x, v[k].y});
        }
    }
    EXPECT_EQ(corners.size(), 25u); // a 5 x 5 grid of corners
}

TEST(PatchMeshTest, PatchesKeepTheirOrderAndEmptyInputGivesNoVertices)
{
    EXPECT_TRUE(SubdividePatches({}).empty());
    const auto strip = SubdividePatches({BilinearPatch(0, 0, 10, 10), BilinearPatch(100, 100, 110, 110)});
    ASSERT_EQ(strip.size(), 192u);
    for (size_t i = 0; i < strip.size(); ++i) {
        EXPECT_EQ(strip[i].x < 50, i < 96) << i;
    }
}

TEST(PatchMeshTest, MiddleColoursHalveEachChannelFirst)
{
    struct Case {
        uint32_t a, b, mid;
    };
    for (const Case& c : {Case{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFEFEFEFEu}, Case{0xFF000000u, 0xFFFFFFFFu, 0xFE7F7F7Fu},
             Case{0xFFFF0000u, 0xFF0000FFu, 0xFE7F007Fu}, Case{0u, 0u, 0u}}) {
        EXPECT_EQ(MidColor(c.a, c.b), c.mid) << std::hex << c.a << ' ' << c.b;
    }
    // Colours of the subpatches come from the corners by those middles.
    const auto strip =
        SubdividePatches({BilinearPatch(0, 0, 8, 8, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu})});
    std::set<uint32_t> colors;
    for (const auto& v : strip) {
        colors.insert(v.color);
    }
    EXPECT_EQ(colors, (std::set<uint32_t>{0xFFFFFFFFu, 0xFEFEFEFEu}));
}

TEST(PatchMeshTest, BentPatchIsHalvedUntilFlatAndMoreWhenDrawnLarger)
{
    const size_t small = Subpatches(SubdividePatches({BentPatch(40, 1)}));
    const size_t large = Subpatches(SubdividePatches({BentPatch(40, 4)}));
    EXPECT_GT(small, 16u);
    // Four times the size: one more halving along the bending rows.
    EXPECT_EQ(large, 2 * small);
    // Every subpatch of the result is close to a straight-edged one: its
    // corners lie on the bent curves within the tolerance.
    for (const auto& v : SubdividePatches({BentPatch(40, 1)})) {
        const float t = v.x / 100;
        const float curve = 3 * t * (1 - t) * 40; // the bow of a cubic with both inner points raised
        EXPECT_NEAR(v.y - std::round((v.y - curve) / (100.0f / 4)) * (100.0f / 4), curve, 1.0f) << v.x << ' ' << v.y;
    }
}

TEST(PatchMeshTest, PointsOffThePlaneOrFarAwayEndInBoundedTime)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    PatchGrid withNan = BilinearPatch(0, 0, 10, 10);
    withNan.points[5].x = nan;
    PatchGrid withInf = BilinearPatch(0, 0, 10, 10);
    withInf.points[15].y = inf;
    // Not finite: left out, the other patch still drawn.
    EXPECT_EQ(SubdividePatches({withNan, BilinearPatch(0, 0, 10, 10), withInf}).size(), 96u);

    // Enormous but finite control points: bounded in subpatches and time, and
    // every vertex handed on is finite.
    PatchGrid huge = BilinearPatch(0, 0, 10, 10);
    huge.points[5] = {3e37f, -3e37f};
    huge.points[10] = {-3e37f, 3e37f};
    const auto start = std::chrono::steady_clock::now();
    const auto strip = SubdividePatches({huge, huge, huge});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_LE(Subpatches(strip), kMaxSubpatches);
    for (const auto& v : strip) {
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    }
}

TEST(GradientStopsTest, PixelStepIsTheParameterChangeAcrossOneDevicePixel)
{
    struct Case {
        gfx::GMatrix m;
        float x0, y0, x1, y1;
        float pixel;
    };
    const Case cases[] = {
        {{}, 0, 0, 500, 0, 1.0f / 500},          // 500 device pixels along x
        {{}, 0, 0, 0, 4, 0.25f},                 // along y
        {{2, 0, 0, 2, 0, 0}, 0, 0, 2, 0, 0.25f}, // 2 units drawn twice as large
        {{}, 0, 0, 300, 400, 0.7f / 250},        // diagonal: (300 + 400) / 500^2
        {{0, 0, 0, 0, 0, 0}, 0, 0, 10, 0, 1.0f}, // nothing on the device
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(AxialPixelStep(c.m, c.x0, c.y0, c.x1, c.y1), c.pixel, 1e-5) << c.x1 << ' ' << c.y1;
    }
    // A radial gradient whose circles grow by 100 units over a 2x matrix.
    EXPECT_NEAR(RadialPixelStep({2, 0, 0, 2, 0, 0}, 50, 50, 0, 50, 50, 100), 1.0f / 200, 1e-7);
    EXPECT_NEAR(RadialPixelStep({}, 0, 0, 10, 30, 40, 10), 1.0f / 50, 1e-7);
    EXPECT_EQ(RadialPixelStep({}, 5, 5, 10, 5, 5, 10), 1.0f);
}

uint32_t Gray(float level)
{
    const uint32_t v = uint32_t(std::lround(std::clamp(level, 0.0f, 1.0f) * 255));
    return 0xFF000000u | v << 16 | v << 8 | v;
}

// The colour a gradient of `stops` shows at u, as the drawing library
// interpolates it (one channel suffices for grays).
float Shown(const std::vector<graphics::GradientStop>& stops, float u)
{
    for (size_t i = 1; i < stops.size(); ++i) {
        if (u <= stops[i].position) {
            const auto& a = stops[i - 1];
            const auto& b = stops[i];
            const float f = b.position > a.position ? (u - a.position) / (b.position - a.position) : 1;
            return float(a.color & 0xFF) + (float(b.color & 0xFF) - float(a.color & 0xFF)) * f;
        }
    }
    return float(stops.back().color & 0xFF);
}

TEST(GradientStopsTest, LinearColoursKeepOnlyTheirEnds)
{
    int calls = 0;
    const auto stops = SampleGradientStops(
        [&](float u) {
            ++calls;
            return 0xFF000000u | (Gray(u) & 0xFFu) | ((0xFFu - (Gray(u) & 0xFFu)) << 16);
        },
        1.0f / 2000);
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops.front().position, 0.0f);
    EXPECT_EQ(stops.front().color, 0xFFFF0000u);
    EXPECT_EQ(stops.back().position, 1.0f);
    EXPECT_EQ(stops.back().color, 0xFF0000FFu);
    EXPECT_LE(calls, 4 * kFirstStopIntervals + 1);
    // Two linear pieces meeting at a corner keep the corner.
    const auto corner = SampleGradientStops([](float u) { return Gray(u < 0.5f ? 0.2f + u : 0.7f); }, 1.0f / 1000);
    ASSERT_EQ(corner.size(), 3u);
    EXPECT_NEAR(corner[1].position, 0.5f, 0.02);
    EXPECT_EQ(SampleGradientStops([](float u) { return Gray(u); }, std::nanf("")).size(), 2u);
}

TEST(GradientStopsTest, StepsAndCurvesAreSampledToThePixel)
{
    const float pixel = 1.0f / 3000;
    struct Case {
        const char* what;
        std::function<float(float)> level;
    };
    const Case cases[] = {
        {"a sharp step off the first samples", [](float u) { return u < 0.3719f ? 0.1f : 0.9f; }},
        {"two close steps", [](float u) { return u < 0.5003f || u > 0.5012f ? 0.0f : 1.0f; }},
        {"a curve", [](float u) { return 0.5f + 0.5f * std::sin(9 * u * u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto stops = SampleGradientStops([&](float u) { return Gray(c.level(u)); }, pixel);
        EXPECT_LE(stops.size(), kMaxGradientStops);
        for (size_t i = 1; i < stops.size(); ++i) {
            ASSERT_LT(stops[i - 1].position, stops[i].position);
        }
        // Every device pixel's colour as the peers would draw it, within a
        // few levels, but for the one pixel a step falls in.
        int off = 0;
        for (int i = 0; i < 3000; ++i) {
            const float u = (float(i) + 0.5f) / 3000;
            off += std::fabs(Shown(stops, u) - float(Gray(c.level(u)) & 0xFF)) > 3 ? 1 : 0;
        }
        EXPECT_LE(off, 2);
    }
}

// A step blends over the pixel it falls in by the pixel's share on either
// side of it, wherever in the pixel it falls: the stops ramp over one pixel
// centred on the step, which they place to a millionth.
TEST(GradientStopsTest, StepsBlendByTheirShareOfThePixel)
{
    const float pixel = 1.0f / 300;
    for (const float at : {0.37193f, 0.5f, 0.80151f}) {
        SCOPED_TRACE(at);
        const auto stops = SampleGradientStops([&](float u) { return Gray(u < at ? 0.1f : 0.9f); }, pixel);
        const int inside = int(at / pixel);
        const float centre = (float(inside) + 0.5f) * pixel;
        // The pixel's share right of the step shows the right colour.
        const float share = std::clamp((centre - at) / pixel + 0.5f, 0.0f, 1.0f);
        const float dark = float(Gray(0.1f) & 0xFF);
        const float light = float(Gray(0.9f) & 0xFF);
        EXPECT_NEAR(Shown(stops, centre), dark + (light - dark) * share, 2);
        // Its neighbours are the pieces' own colours.
        EXPECT_NEAR(Shown(stops, centre - pixel), dark, 2);
        EXPECT_NEAR(Shown(stops, centre + pixel), light, 2);
        // Half way up the ramp lies the step.
        float middle = 0;
        for (size_t i = 1; i < stops.size(); ++i) {
            const float a = float(stops[i - 1].color & 0xFF);
            const float b = float(stops[i].color & 0xFF);
            if (a < (dark + light) / 2 && b >= (dark + light) / 2) {
                middle = stops[i - 1].position
                    + (stops[i].position - stops[i - 1].position) * ((dark + light) / 2 - a) / (b - a);
            }
        }
        EXPECT_NEAR(middle, at, 1e-5);
    }
}

TEST(GradientStopsTest, NoiseReachesTheBoundEvenly)
{
    uint32_t seed = 12345;
    const auto stops = SampleGradientStops(
        [&](float) {
            seed = seed * 1103515245u + 12345u;
            return Gray(float(seed >> 16 & 0xFF) / 255);
        },
        1e-6f);
    EXPECT_LE(stops.size(), kMaxGradientStops);
    EXPECT_GT(stops.size(), kMaxGradientStops / 4);
    // Halved widest first: no wide gaps left (a few neighbours of noise
    // happen to lie on a line and are dropped).
    float widest = 0;
    for (size_t i = 1; i < stops.size(); ++i) {
        widest = std::max(widest, stops[i].position - stops[i - 1].position);
    }
    EXPECT_LE(widest, 8.0f / float(kMaxGradientStops));
}

TEST(TileGridTest, CellsCoverTheAreaFromTheGridThatHoldsItsCorner)
{
    const TileGrid grid = MakeTileGrid(20, -30, gfx::GRect{-5, 10, 95, 100});
    EXPECT_EQ(grid.x0, -20);
    EXPECT_EQ(grid.y0, 0);
    EXPECT_EQ(grid.stepX, 20);
    EXPECT_EQ(grid.stepY, 30);
    EXPECT_EQ(grid.columns, 6); // -20 ... 80
    EXPECT_EQ(grid.rows, 4);    // 0 ... 90
}

TEST(TileGridTest, NoCellsForStepsOfZeroOrOffThePlane)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto& [x, y] : {std::pair{0.0f, 10.0f}, {10.0f, 0.0f}, {nan, 10.0f}, {10.0f, inf}}) {
        const TileGrid grid = MakeTileGrid(x, y, gfx::GRect{0, 0, 100, 100});
        EXPECT_EQ(grid.columns * grid.rows, 0) << x << ' ' << y;
    }
    EXPECT_EQ(MakeTileGrid(10, 10, gfx::GRect{0, 0, inf, 100}).columns, 0);
}

TEST(TileGridTest, TinyStepsCountEveryCell)
{
    const TileGrid grid = MakeTileGrid(0.01f, 0.01f, gfx::GRect{0, 0, 2000, 3000});
    EXPECT_NEAR(double(grid.columns), 200000, 1);
    EXPECT_NEAR(double(grid.rows), 300000, 1);
    EXPECT_EQ(grid.stepX, 0.01f);
}

TEST(TileGridTest, SpanTakesEveryCellWhoseBoxReachesIntoIt)
{
    struct Case {
        double step, low, high;
        int64_t first, count;
        double start = 0;
        double length = step;
    };
    const Case cases[] = {
        {20, 0, 20, 0, 1},    // the box is the period
        {20, 0, 10, 0, 1},    // a smaller box
        {20, 5, 25, -1, 2},   // shifted: its end wraps into the period's start
        {20, -30, -25, 2, 1}, // far off the origin: only its second next cell
        {10, 0, 35, -3, 4},   // a box of three and a half steps: four overlap
        {0.01, 0, 2000, 1 - kMaxPeriodCellsPerAxis, kMaxPeriodCellsPerAxis}, // too many: those nearest 0
        {20, 0, 10, 0, 2, -7.5, 40},                                         // two periods from off the lattice
        {20, 5, 25, -1, 3, -13, 40},
        {0, 0, 10, 0, 0},
        {10, 0, std::numeric_limits<double>::infinity(), 0, 0},
    };
    for (const Case& c : cases) {
        const PeriodCells cells = CellsIntoSpan(c.step, c.low, c.high, c.start, c.length);
        EXPECT_EQ(cells.first, c.first) << c.step << ' ' << c.low << ' ' << c.high;
        EXPECT_EQ(cells.count, c.count) << c.step << ' ' << c.low << ' ' << c.high;
    }
}

} // namespace
} // namespace paintkit

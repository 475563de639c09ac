// The renderer's paint arithmetic on its own: patch subdivision and its
// bounds, the stops of axial gradients, and the grid of tiling cells.
#include "../src/PatchMesh.h"
#include "../src/PatternBrush.h"
#include "../src/ShadingBrush.h"

#include <gtest/gtest.h>

#include <chrono>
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

TEST(AxialStopsTest, StepIsOneDevicePixelOfTheAxisButNeverBelowATenth)
{
    struct Case {
        gfx::GMatrix m;
        float x0, y0, x1, y1;
        size_t stops;
    };
    const Case cases[] = {
        {{}, 0, 0, 500, 0, 11},               // 500 device pixels: eleven stops
        {{}, 0, 0, 4, 0, 5},                  // 4 pixels: 0, 0.25, 0.5, 0.75, 1
        {{2, 0, 0, 2, 0, 0}, 0, 0, 2, 0, 5},  // 2 units drawn twice as large
        {{}, 0, 0, 0, 4, 5},                  // along y
        {{0, 0, 0, 0, 0, 0}, 0, 0, 10, 0, 2}, // nothing on the device: one step
    };
    for (const Case& c : cases) {
        const float step = AxialStopStep(c.m, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(AxialStopPositions(step).size(), c.stops) << c.x1 << ' ' << c.y1;
    }
    const std::vector<float> tenth = AxialStopPositions(AxialStopStep({}, 0, 0, 500, 0));
    ASSERT_EQ(tenth.size(), 11u);
    EXPECT_EQ(tenth.front(), 0.0f);
    EXPECT_NEAR(tenth[9], 0.9f, 1e-6);
    EXPECT_EQ(tenth.back(), 1.0f);
    EXPECT_EQ(AxialStopPositions(0.25f), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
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

TEST(TileGridTest, TinyStepsAreThinnedToABoundedGridOnThePatternsLattice)
{
    const TileGrid grid = MakeTileGrid(0.01f, 0.01f, gfx::GRect{0, 0, 2000, 3000});
    EXPECT_GT(grid.columns * grid.rows, 0);
    EXPECT_LE(double(grid.columns * grid.rows), kMaxTileCells);
    // Whole multiples of the step, and the whole area still covered.
    EXPECT_NEAR(std::remainder(double(grid.stepX) / double(0.01f), 1.0), 0.0, 1e-3);
    EXPECT_GE(double(grid.columns) * grid.stepX, 2000 - 1e-3);
    EXPECT_GE(double(grid.rows) * grid.stepY, 3000 - 1e-3);
}

} // namespace
} // namespace paintkit

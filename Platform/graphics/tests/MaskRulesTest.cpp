// The soft-mask rules both renderers share: where a mask's bitmap lies on
// the device, and the bytes its transfer function gives.
#include <graphics/MaskRules.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using graphics::GMatrix;
using graphics::GRect;
using graphics::GRectI;

struct PlacementCase {
    const char* name;
    GMatrix matrix;
    GRect box;
    GRectI area;
    float moveX;
    float moveY;
};

TEST(MaskRules, ABoxIsLaidOnThePixelGridKeepingItsFraction)
{
    const PlacementCase cases[] = {
        // Inside the target: widened by two pixels and started on a whole
        // pixel (8 = 10.25 - 2, less its fraction); the group is drawn
        // moved so that its edge keeps the fraction (-2 + 2.25 = 0.25).
        {"inside", {1, 0, 0, 1, 10.25f, 20.5f}, {0, 0, 30, 40}, {8, 18, 42, 62}, 2.25f, 2.5f},
        // Wider than the target: the target's pixels, the group's
        // translation whole; below the target's first row the area shrinks.
        {"wider", {1, 0, 0, 1, 10.5f, 0}, {-60, -10, 200, 50}, {0, 0, 100, 52}, 10.5f, 0.0f},
        // Turned upside down (PDF space to device rows): the box's top edge
        // is its first device row.
        {"flipped", {1, 0, 0, -1, 0, 100}, {10, 10, 30, 30}, {8, 68, 32, 92}, -8.0f, 32.0f},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const graphics::MaskPlacement p = graphics::PlaceMask(100, 100, c.matrix, c.box);
        ASSERT_TRUE(p.placed);
        EXPECT_EQ(p.area.x0, c.area.x0);
        EXPECT_EQ(p.area.y0, c.area.y0);
        EXPECT_EQ(p.area.x1, c.area.x1);
        EXPECT_EQ(p.area.y1, c.area.y1);
        EXPECT_FLOAT_EQ(p.moveX, c.moveX);
        EXPECT_FLOAT_EQ(p.moveY, c.moveY);
    }
}

TEST(MaskRules, NoPlacementForWhatIsNotFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(graphics::PlaceMask(100, 100, {1, 0, 0, 1, nan, 0}, {0, 0, 10, 10}).placed);
    EXPECT_FALSE(graphics::PlaceMask(100, 100, {1, 0, 0, 1, 0, 0}, {0, 0, inf, 10}).placed);
    EXPECT_FALSE(graphics::PlaceMask(100, 100, {inf, 0, 0, 1, 0, 0}, {0, 0, 10, 10}).placed);
    // A finite box far larger than any bitmap is held to the target.
    const graphics::MaskPlacement huge = graphics::PlaceMask(100, 100, {1, 0, 0, 1, 0, 0}, {-3e38f, 0, 3e38f, 10});
    ASSERT_TRUE(huge.placed);
    EXPECT_EQ(huge.area.x0, 0);
    EXPECT_EQ(huge.area.x1, 100);
}

TEST(MaskRules, OnlyWhatLiesOverTheTargetHasPixels)
{
    // A box that misses the target: placed, with no pixel.
    const graphics::MaskPlacement away = graphics::PlaceMask(100, 100, {1, 0, 0, 1, 300, 0}, {0, 0, 10, 10});
    ASSERT_TRUE(away.placed);
    EXPECT_GE(away.area.x0, away.area.x1);
    // A box from inside the target to far beyond it: pixels from its start,
    // whose first column lies outside the box; its far end is cut by the
    // target.
    const graphics::MaskPlacement beyond = graphics::PlaceMask(100, 100, {1, 0, 0, 1, 0, 0}, {50, 0, 1e6f, 10});
    ASSERT_TRUE(beyond.placed);
    EXPECT_EQ(beyond.area.x0, 48);
    EXPECT_GE(beyond.area.x1, 100);
    EXPECT_TRUE(beyond.outsideX0);
    EXPECT_FALSE(beyond.outsideX1);
    EXPECT_TRUE(beyond.outsideY1);
}

TEST(MaskRules, TheTransferLeavesTheEdgesOutsideTheBox)
{
    const auto inverted = graphics::MaskTransferTable([](float v) { return 1 - v; });
    graphics::MaskPlacement placement;
    placement.outsideX0 = true;
    placement.outsideY1 = true;
    uint8_t bytes[3][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    graphics::TransferMaskBytes(&bytes[0][0], 4, 4, 3, inverted, placement);
    const uint8_t expected[3][4] = {{0, 255, 255, 255}, {0, 255, 255, 255}, {0, 0, 0, 0}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(bytes[y][x], expected[y][x]) << x << "," << y;
        }
    }
}

TEST(MaskRules, TransferTablesHoldResultsToBytes)
{
    const auto inverted = graphics::MaskTransferTable([](float v) { return 1 - v; });
    EXPECT_EQ(inverted[0], 255);
    EXPECT_EQ(inverted[255], 0);
    const auto outOfRange = graphics::MaskTransferTable([](float v) { return v * 4 - 1; });
    EXPECT_EQ(outOfRange[0], 0);
    EXPECT_EQ(outOfRange[255], 255);
    const auto notANumber = graphics::MaskTransferTable([](float) { return std::numeric_limits<float>::quiet_NaN(); });
    EXPECT_EQ(notANumber[128], 0);
}

} // namespace

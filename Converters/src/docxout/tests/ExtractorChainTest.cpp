// The page matrix of the extractor chain and the text item dispatch.
#include "docxout/ExtractorChain.h"
#include "docxout/TextExtractor.h"
#include "docxout/WordConverter.h"

#include "base/Tetragon.h"

#include <gtest/gtest.h>

namespace {

// An inch is 72 points or 2.54 cm, so a point is 2.54 / 72 cm; 612 points come to 21.59 cm.
constexpr float kCmPerPoint = 0.0352777f;

Math::Point MapPoint(const Math::Matrix& m, float x, float y)
{
    return m.Transform(Math::Point(x, y));
}

// One mapped corner alone would not tell a turn from a mirror image, so each case also maps the
// whole crop box and checks where it lies and how large it is.
TEST(ExtractorChainTest, PageMatrixPutsTheDisplayedTopLeftCornerAtTheOrigin)
{
    const Converter::Preprocessing::Extractor chain(kCmPerPoint, nullptr, nullptr, u"");
    struct Case {
        const char* name;
        int rotation;
        Math::Rectangle crop;
        float scale;
        // A PDF point and where it lands.
        Math::Point from, to;
        // The displayed size in centimetres, after turning and scaling: a quarter turn swaps the
        // sides, and 2000 points at 0.79186 give 2000 * 0.0352777 * 0.79186 = 55.87.
        float width, height;
    };
    const Case cases[] = {
        {"letter", 0, Math::Rectangle(0, 0, 612, 792), 1, {0, 792}, {0, 0}, 21.59f, 27.94f},
        {"letter, bottom right", 0, Math::Rectangle(0, 0, 612, 792), 1, {612, 0}, {21.59f, 27.94f}, 21.59f, 27.94f},
        // Displayed turned a quarter clockwise: the crop box's lower-left
        // corner is the displayed top-left one.
        {"rotate 90", 90, Math::Rectangle(0, 0, 612, 792), 1, {0, 0}, {0, 0}, 27.94f, 21.59f},
        {"rotate 180", 180, Math::Rectangle(0, 0, 612, 792), 1, {612, 0}, {0, 0}, 21.59f, 27.94f},
        {"rotate 270", 270, Math::Rectangle(0, 0, 612, 792), 1, {612, 792}, {0, 0}, 27.94f, 21.59f},
        {"offset crop box", 0, Math::Rectangle(100, 50, 712, 842), 1, {100, 842}, {0, 0}, 21.59f, 27.94f},
        // 1583.7166 / 2000.
        {"scaled", 0, Math::Rectangle(0, 0, 2000, 1000), 0.79186f, {0, 1000}, {0, 0}, 55.87f, 27.935f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Math::Matrix m = chain.PageMatrix(c.rotation, c.crop, c.scale);
        const Math::Point to = MapPoint(m, c.from.x, c.from.y);
        EXPECT_NEAR(to.x, c.to.x, 1e-3);
        EXPECT_NEAR(to.y, c.to.y, 1e-3);
        // The quad is transformed in place. Its bounds must start at the origin, so no part of the
        // page may land at negative coordinates.
        Math::Tetragon quad(c.crop);
        m.TransformTetragon(quad);
        const Math::Rectangle box = quad.GetBoundingRect();
        EXPECT_NEAR(box.x1, 0, 1e-3);
        EXPECT_NEAR(box.y1, 0, 1e-3);
        EXPECT_NEAR(box.x2, c.width, 2e-3);
        EXPECT_NEAR(box.y2, c.height, 2e-3);
    }
    // Quarter turns are exact.
    const Math::Matrix turned = chain.PageMatrix(90, Math::Rectangle(0, 0, 612, 792), 1);
    // Compared without tolerance, because a cosine of 90 degrees computed in floating point would
    // leave a tiny remainder instead of 0.
    EXPECT_EQ(turned.a, 0);
    EXPECT_EQ(turned.d, 0);
}

TEST(ExtractorChainTest, PagesLargerThanWordsLargestAreScaledDown)
{
    EXPECT_NEAR(Converter::WordConverter::PageScale(Math::Rectangle(0, 0, 2000, 1000)), 0.79186f, 1e-5);
    // The longer side decides, by its magnitude: a height of -2000 gives the same factor as a
    // width of 2000.
    EXPECT_NEAR(Converter::WordConverter::PageScale(Math::Rectangle(0, 0, 1000, -2000)), 0.79186f, 1e-5);
    // Pages below the limit are not enlarged, and an empty box gives 1 as well.
    EXPECT_EQ(Converter::WordConverter::PageScale(Math::Rectangle(0, 0, 500, 800)), 1);
    EXPECT_EQ(Converter::WordConverter::PageScale(Math::Rectangle(0, 0, 0, 0)), 1);
}

// The tolerance is below 0.1 degrees, so 89.95 passes and 0.1 does not. Half turns are not flow
// text, although they are multiples of 90.
TEST(ExtractorChainTest, TextAtQuarterTurnsIsFlowTextOtherAnglesRotated)
{
    const std::pair<float, bool> cases[] = {{0.05f, true}, {89.95f, true}, {269.95f, true}, {-89.95f, true},
        {-269.95f, true}, {0.1f, false}, {180, false}, {45, false}, {-180, false}, {90, true}};
    for (const auto& [angle, flow] : cases) {
        SCOPED_TRACE(angle);
        EXPECT_EQ(Converter::IsFlowTextAngle(angle), flow);
    }
}

} // namespace

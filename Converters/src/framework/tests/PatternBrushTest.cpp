// Pattern colours as brushes: a tiling pattern's cell repeated by a bitmap
// brush, the cell-by-cell drawing of patterns with large steps, uncoloured
// patterns as a shape mask and a solid colour, shading patterns, and
// patterns whose numbers cannot be drawn.
#include "converter/PatternBrush.h"

#include "content/PageElementSequence.h"
#include "graphics/Pattern.h"
#include "graphics/Shading.h"

#include <graphics/Bitmap.h>
#include <graphics/Brush.h>
#include <graphics/RenderTarget.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Both colours are opaque, so their premultiplied form, which the bitmap stores, is the same
// number and can be compared with a pixel directly.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// Painting begins in the constructor, a test then makes its brush against `context`, and Fill ends
// the painting before At reads pixels. The drawing callback captures `this`, so a Canvas must stay
// where it was built: a copy's callback would still count into the first one.
struct Canvas {
    explicit Canvas(int32_t side = 40)
    {
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions cannot be used in a
        // constructor.
        EXPECT_EQ(graphics::Bitmap::Create(side, side, graphics::kFormatPargb32, &bitmap), graphics::kOk);
        EXPECT_EQ(graphics::RenderTarget::CreateForBitmap(bitmap, &target), graphics::kOk);
        target->BeginPaint();
        // The ground is fully transparent, so a pixel whose top byte (`>> 24`) is 0 was not
        // painted.
        target->Clear(0);
        context.target = target;
        context.area = Math::Rectangle(0, 0, static_cast<float>(side), static_cast<float>(side));
        // The cell's content: a red 5 x 5 square at the cell's origin.
        context.drawSequence = [this](const Core::PageElementSequence&, graphics::RenderTarget& on) {
            ++draws;
            // The translation in force at each call tells where a cell was placed and in which
            // order the cells came.
            origins.push_back({on.GetTransform().e, on.GetTransform().f});
            std::shared_ptr<graphics::Brush> red;
            graphics::Brush::CreateSolid(kRed, &red);
            on.FillRectangle({0, 0, 5, 5}, *red);
        };
    }

    // The rectangle goes through whatever transform the target has at that moment, so a test that
    // moved the target must reset it first to cover the whole bitmap.
    void Fill(const graphics::Brush& brush)
    {
        target->FillRectangle({0, 0, float(bitmap->Width()), float(bitmap->Height())}, brush);
        target->EndPaint();
    }

    uint32_t At(int32_t x, int32_t y) const { return bitmap->PixelAt(x, y); }

    std::shared_ptr<graphics::Bitmap> bitmap;
    std::shared_ptr<graphics::RenderTarget> target;
    Converter::RenderContext context;
    int draws = 0;
    std::vector<std::pair<float, float>> origins;
};

// The cell box is as large as the step, so neighbouring cells touch, and the gaps the tests look
// for come from the 5 x 5 square filling only part of a cell. Paint type 2 makes the pattern
// uncoloured.
std::shared_ptr<Core::PatternTiling> Tiling(float step, bool content = true, int32_t paintType = 1)
{
    auto pattern = std::make_shared<Core::PatternTiling>();
    pattern->paintType = paintType;
    pattern->tilingType = 1;
    pattern->bbox = Math::Rectangle(0, 0, step, step);
    pattern->xStep = pattern->yStep = step;
    // An empty sequence is enough, since the Canvas callback ignores its argument and paints the
    // square itself. Without it the pattern has no content at all.
    if (content)
        pattern->content = std::make_shared<Core::PageElementSequence>();
    return pattern;
}

TEST(TilingPatternBrushTest, RepeatsTheCellAtItsSteps)
{
    Canvas canvas;
    const auto pattern = Tiling(10);
    // This goes through the general entry point, which has to find out the kind of pattern; most
    // tiling tests below call TilingPatternBrush directly.
    const auto brush = Converter::PatternBrush(*pattern, 0, canvas.context);
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->GetKind(), graphics::Brush::Kind::Bitmap);
    EXPECT_EQ(canvas.draws, 1); // the cell is drawn once, into its bitmap
    canvas.Fill(*brush);
    // With a step of 10, a pixel is red when both coordinates modulo 10 are below 5: (32, 22)
    // gives (2, 2) and is red, (17, 2) gives (7, 2) and falls in the gap.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {12, 2}, {2, 32}, {32, 22}})
        EXPECT_EQ(canvas.At(x, y), kRed) << x << "," << y;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{7, 7}, {17, 2}, {2, 27}})
        EXPECT_EQ(canvas.At(x, y) >> 24, 0u) << x << "," << y;
}

TEST(TilingPatternBrushTest, ThePatternMatrixPlacesTheCells)
{
    Canvas canvas;
    const auto pattern = Tiling(10);
    pattern->matrix = Math::Matrix(2, 0, 0, 2, 3, 3); // cells of 20, from (3, 3)
    const auto brush = Converter::TilingPatternBrush(*pattern, 0, canvas.context);
    ASSERT_TRUE(brush);
    canvas.Fill(*brush);
    // The square doubles to 10, so red covers 3 to 13 and 23 to 33 on each axis. 16 lies in the
    // gap between them, and 1 in the gap after the cell that starts at -17, whose square ends at
    // -7.
    EXPECT_EQ(canvas.At(5, 5), kRed);
    EXPECT_EQ(canvas.At(25, 25), kRed);
    EXPECT_EQ(canvas.At(16, 5) >> 24, 0u);
    EXPECT_EQ(canvas.At(1, 1) >> 24, 0u);
}

TEST(TilingPatternBrushTest, LargeStepsAreDrawnOverThePaintedArea)
{
    // Steps of 2000: one cell bitmap as large as the device area (30 x 30
    // from device (10, 10)), the cells drawn into it where they fall.
    Canvas canvas;
    canvas.target->TranslateTransform(10, 10);
    canvas.context.area = Math::Rectangle(0, 0, 30, 30);
    const auto pattern = Tiling(2000);
    const auto brush = Converter::TilingPatternBrush(*pattern, 0, canvas.context);
    ASSERT_TRUE(brush);
    // Back to device coordinates, so that Fill also covers the strip before (10, 10); otherwise
    // the check at (2, 2) would prove nothing about the brush.
    canvas.target->SetTransform(nullptr);
    canvas.Fill(*brush);
    EXPECT_EQ(canvas.At(12, 12), kRed);
    EXPECT_EQ(canvas.At(22, 22) >> 24, 0u);
    EXPECT_EQ(canvas.At(2, 2) >> 24, 0u);
    // The cells at and below the area's corner: two columns, two rows.
    EXPECT_EQ(canvas.draws, 4);
}

TEST(TilingPatternBrushTest, WithoutContentTheBrushIsTransparent)
{
    Canvas canvas;
    const auto pattern = Tiling(10, false);
    const auto brush = Converter::TilingPatternBrush(*pattern, 0, canvas.context);
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->GetKind(), graphics::Brush::Kind::Bitmap);
    canvas.Fill(*brush);
    // The missing content is noticed before the callback is reached, yet the caller still gets a
    // brush it can paint with.
    EXPECT_EQ(canvas.draws, 0);
    EXPECT_EQ(canvas.At(2, 2), 0u);
}

TEST(TilingPatternBrushTest, AnUncolouredPatternMasksASolidBrush)
{
    Canvas canvas;
    const auto pattern = Tiling(10, true, 2);
    // The colour argument matters only here; the callback still paints its square in red, and the
    // blue result shows that just the cell's shape is used.
    const auto brush = Converter::TilingPatternBrush(*pattern, kBlue, canvas.context);
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->GetKind(), graphics::Brush::Kind::Solid);
    EXPECT_EQ(brush->Color(), kBlue);
    // The cell bitmap is the target's shape mask now: the solid colour
    // shows only where the cells paint.
    canvas.Fill(*brush);
    EXPECT_EQ(canvas.At(2, 2), kBlue);
    EXPECT_EQ(canvas.At(12, 12), kBlue);
    EXPECT_EQ(canvas.At(7, 7) >> 24, 0u);
}

TEST(TileCellsTest, StartsAtOrBelowTheAreaAndStepsAcrossIt)
{
    Canvas canvas;
    const auto pattern = Tiling(10);
    canvas.target->SetTransform(nullptr);
    // The last four numbers are the area's left, lower y, right and upper y. An edge that lies
    // exactly on a step still starts one step earlier: 0 gives a first row at -10, while -15 gives
    // a first column at -20.
    Converter::TileCells(*pattern, *canvas.target, canvas.context, -15, 0, 25, 10);
    // Columns from -20 up to 20, rows from -10 up to 0.
    std::vector<std::pair<float, float>> expected;
    // Rows run fastest, and the far edges are exclusive, so there is no row at 10. That makes 5
    // columns of 2 cells, compared in drawing order.
    for (float x = -20; x < 25; x += 10)
        for (float y = -10; y < 10; y += 10)
            expected.push_back({x, y});
    EXPECT_EQ(canvas.origins, expected);
    // The target is left translated past the last column.
    EXPECT_FLOAT_EQ(canvas.target->GetTransform().e, 30);
    // The vertical offset is back at the first row, not past the last one.
    EXPECT_FLOAT_EQ(canvas.target->GetTransform().f, -10);
}

TEST(ShadingPatternBrushTest, UsesTheShadingUnderThePatternMatrix)
{
    Canvas canvas;
    Core::PatternShading empty;
    // A pattern with no shading gives a transparent solid brush; the blue passed in must not show
    // up.
    const auto none = Converter::PatternBrush(empty, kBlue, canvas.context);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetKind(), graphics::Brush::Kind::Solid);
    EXPECT_EQ(none->Color(), 0u);

    Core::PatternShading pattern;
    pattern.shading = std::make_shared<Core::ShadingAxial>();
    pattern.matrix = Math::Matrix(1, 0, 0, 1, 7, 9);
    canvas.target->TranslateTransform(1, 1);
    graphics::GMatrix seen;
    // The callback notes the transform it runs under: the target's (1, 1) and the pattern's (7, 9)
    // add up to (8, 10).
    canvas.context.createShadingBrush = [&](const Core::Shading&, Converter::RenderContext& context) {
        seen = context.target->GetTransform();
        std::shared_ptr<graphics::Brush> brush;
        graphics::Brush::CreateSolid(kRed, &brush);
        return brush;
    };
    const auto brush = Converter::ShadingPatternBrush(pattern, canvas.context);
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->Color(), kRed);
    EXPECT_FLOAT_EQ(seen.e, 8);
    EXPECT_FLOAT_EQ(seen.f, 10);
    // The target's state is back as it was.
    EXPECT_FLOAT_EQ(canvas.target->GetTransform().e, 1);
}

TEST(PatternBrushBadInputTest, StepsAndBoxesThatCannotBeDrawnGiveABrushOrNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::string name;
        float step;
        Math::Rectangle bbox;
        Math::Matrix matrix;
        // Whether a brush is expected; false means the returned pointer must be empty.
        bool brush;
    };
    const std::vector<Case> cases = {
        {"a zero step", 0, {0, 0, 10, 10}, {}, false},
        {"a step that is not a number", nan, {0, 0, 10, 10}, {}, false},
        {"an infinite step", inf, {0, 0, 10, 10}, {}, false},
        {"a huge step draws over the area only", 1e30f, {0, 0, 1e30f, 1e30f}, {}, true},
        {"a negative step", -10, {0, 0, 10, 10}, {}, true},
        {"a cell box of no size", 10, {0, 0, 0, 0}, {}, false},
        {"a cell box far too large", 500, {-1e9f, -1e9f, 1e9f, 1e9f}, {}, false},
        // The area in pattern space holds millions of cells: none is drawn.
        {"large steps under a shrinking matrix", 2000, {0, 0, 2000, 2000}, {1e-6f, 0, 0, 1e-6f, 0, 0}, true},
        {"a singular pattern matrix", 2000, {0, 0, 2000, 2000}, {0, 0, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas;
        auto pattern = Tiling(10);
        pattern->xStep = pattern->yStep = c.step;
        pattern->bbox = c.bbox;
        pattern->matrix = c.matrix;
        const auto brush = Converter::TilingPatternBrush(*pattern, 0, canvas.context);
        EXPECT_EQ(bool(brush), c.brush);
        // Keeps bad numbers cheap. Under the shrinking matrix the 40 point area is 4e7 units wide
        // in pattern space, or 20000 steps of 2000 on each axis, which must not turn into that
        // many draws.
        EXPECT_LE(canvas.draws, 16);
        // Painting with the brush has to work too, though no pixel is checked.
        if (brush)
            canvas.Fill(*brush);
    }
    // No render target: nothing.
    Converter::RenderContext bare;
    EXPECT_FALSE(Converter::TilingPatternBrush(*Tiling(10), 0, bare));
}

} // namespace

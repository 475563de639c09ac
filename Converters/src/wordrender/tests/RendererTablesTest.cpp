// The renderer's rules that are numbers: dash patterns, alpha bytes,
// gradient stops, patch subdivision, blend modes, smoothing, sizes of the
// rendered bitmaps and the upscaling test.
#include "wordrender/PageRenderer.h"
#include "wordrender/RegionRenderer.h"

#include "content/GraphicsObject.h"
#include "content/RasterImage.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/Function.h"
#include "graphics/Image.h"
#include "graphics/Shading.h"
#include "graphics/XObject.h"

#include <graphics/Bitmap.h>
#include <graphics/Brush.h>
#include <graphics/RenderTarget.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace Converter::Preprocessing;

// One input and three outputs: m and n match the single domain interval and the three components
// of c0 and c1. The value at 0 is pure red and at 1 pure blue, and the colour checks below look at
// those ends or close to them. No exponent is set here, so the course between the ends rests on
// the type's default.
std::shared_ptr<Core::Function> RedToBlue()
{
    auto f = std::make_shared<Core::FunctionExponent>();
    f->type = 2;
    f->m = 1;
    f->n = 3;
    f->domain = {0, 1};
    f->hasDomain = true;
    f->c0 = {1, 0, 0};
    f->c1 = {0, 0, 1};
    return f;
}

// The axis runs from (0, 0) to (100, 0), so colour changes along x only. Each call builds a new
// shading with its own function, so a test may alter the result, as the one that resets the
// function does, without touching another test.
std::shared_ptr<Core::ShadingAxial> Axial()
{
    auto shading = std::make_shared<Core::ShadingAxial>();
    shading->colorSpace = Core::ColorSpaceDeviceRgb::Get();
    shading->coords = {0, 0, 100, 0};
    shading->function = RedToBlue();
    return shading;
}

// The checks are EXPECT and not ASSERT because ASSERT returns without a value, which does not
// compile in a function that returns something. A failed creation is therefore recorded while the
// test carries on with whatever target holds.
std::shared_ptr<graphics::RenderTarget> Target(int32_t width, int32_t height)
{
    std::shared_ptr<graphics::Bitmap> bitmap;
    std::shared_ptr<graphics::RenderTarget> target;
    EXPECT_EQ(graphics::Bitmap::Create(width, height, graphics::kFormatArgb32, &bitmap), graphics::kOk);
    EXPECT_EQ(graphics::RenderTarget::CreateForBitmap(bitmap, &target), graphics::kOk);
    return target;
}

TEST(RendererTables, OddDashArraysRepeatOnce)
{
    struct Case {
        std::vector<float> dashes;
        std::vector<float> pattern;
    };
    // Dashes and gaps alternate, so an odd list must be doubled for the pattern to close on a gap:
    // {2, 1, 4} becomes dash 2, gap 1, dash 4, gap 2, dash 1, gap 4. An even list is taken as it
    // stands, and an empty one stays empty, which means a solid line.
    const Case cases[] = {
        {{3}, {3, 3}},
        {{2, 1, 4}, {2, 1, 4, 2, 1, 4}},
        {{5, 2}, {5, 2}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        Core::CElement_Graphics_State state;
        state.dashArray = c.dashes;
        state.dashPhase = 1.5f;
        state.lineJoin = 1;
        state.lineCap = 2;
        state.miterLimit = 4;
        const graphics::StrokeParameters p = MakeStrokeParameters(state);
        // A fatal check, since the loop below reads as many entries of p.dashes as the expected
        // pattern has.
        ASSERT_EQ(p.dashCount, int32_t(c.pattern.size()));
        for (size_t i = 0; i < c.pattern.size(); ++i)
            EXPECT_EQ(p.dashes[i], c.pattern[i]);
        EXPECT_EQ(p.dashPhase, 1.5f);
        EXPECT_EQ(p.lineJoin, 1);
        EXPECT_EQ(p.lineCap, 2);
        EXPECT_EQ(p.miterLimit, 4);
    }
}

// Under a transform, a pattern whose every dash and gap is below a device
// pixel draws solid; one entry of a pixel or more keeps the pattern.
TEST(RendererTables, DashesBelowADevicePixelDrawSolid)
{
    struct Case {
        std::vector<float> dashes;
        float scale;
        int32_t count;
    };
    // Lengths are compared after scaling: 0.01 at scale 150 is 1.5 pixels and keeps its pattern,
    // while 3 at scale 0.2 is 0.6 and draws solid. Exactly 1.0 pixel still counts as visible. The
    // single entry {3} gives a count of 2 because the odd list is doubled here too.
    const Case cases[] = {
        {{0.01f, 0.01f}, 1, 0},
        {{0.01f, 0.01f}, 150, 2},
        {{0.5f, 0.9f}, 1, 0},
        {{0.5f, 1.0f}, 1, 2},
        {{3}, 0.2f, 0},
        {{3}, 1, 2},
        {{}, 1, 0},
    };
    for (const Case& c : cases) {
        Core::CElement_Graphics_State state;
        state.dashArray = c.dashes;
        // The negative y scale flips the page and the offset moves it; neither may change the
        // length of a dash, so only c.scale decides the outcome.
        const graphics::GMatrix transform{c.scale, 0, 0, -c.scale, 10, 20};
        EXPECT_EQ(MakeStrokeParameters(state, transform).dashCount, c.count) << c.dashes.size() << " " << c.scale;
    }
}

TEST(RendererTables, AlphaBecomesATruncatedByte)
{
    RenderContext context(Target(1, 1));
    const auto red = Core::Color::MakeRgb(1, 0, 0);
    // 0.5 * 255 is 127.5 and gives 0x7F, and 0.999 * 255 is about 254.7 and gives 0xFE; rounding
    // would give 0x80 and 0xFF. Alpha 0 still keeps the red bytes, so colour is not premultiplied
    // by alpha.
    const std::pair<float, uint32_t> cases[] = {
        {0.5f, 0x7FFF0000u}, {1.0f, 0xFFFF0000u}, {0.0f, 0x00FF0000u}, {0.999f, 0xFEFF0000u}};
    for (const auto& [alpha, argb] : cases) {
        const auto brush = CreateBrush(red, alpha, Math::Matrix(), Math::Matrix(), context);
        ASSERT_TRUE(brush);
        EXPECT_EQ(brush->Color(), argb) << alpha;
    }
    // No colour: black with the alpha.
    EXPECT_EQ(CreateBrush(nullptr, 0.5f, Math::Matrix(), Math::Matrix(), context)->Color(), 0x7F000000u);
}

TEST(RendererTables, AxialStopsFollowTheDeviceScaleDownToAThousandth)
{
    const auto shading = Axial();
    // At 72 dpi one unit is one pixel: the step is 1, so the ends only.
    auto stops = AxialStops(*shading, shading->domain, graphics::GMatrix{1, 0, 0, -1, 0, 100});
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0].color, 0xFFFF0000u);
    EXPECT_EQ(stops[1].position, 1.0f);
    EXPECT_EQ(stops[1].color, 0xFF0000FFu);
    // Magnified 5000 times the step would be 0.0002: it stays 0.001.
    stops = AxialStops(*shading, shading->domain, graphics::GMatrix{5000, 0, 0, 5000, 0, 0});
    // A step of 0.001 over a domain of length 1 makes 1000 steps and 1001 stops. The range leaves
    // room for one more or less, as adding up float steps may pass or miss the end slightly.
    ASSERT_GE(stops.size(), 1000u);
    ASSERT_LE(stops.size(), 1002u);
    EXPECT_NEAR(stops[1].position - stops[0].position, 0.001f, 1e-6);
    // However the steps add up, the last stop has to sit at exactly 1 with the end colour.
    EXPECT_EQ(stops.back().position, 1.0f);
    EXPECT_EQ(stops.back().color, 0xFF0000FFu);
}

TEST(RendererTables, RadialShadingsHave512Stops)
{
    auto shading = std::make_shared<Core::ShadingRadial>();
    shading->colorSpace = Core::ColorSpaceDeviceRgb::Get();
    shading->function = RedToBlue();
    // Unlike AxialStops, this takes no transform, so the number of stops cannot follow the device
    // scale.
    const auto stops = RadialStops(*shading, shading->domain);
    ASSERT_EQ(stops.size(), 512u);
    EXPECT_EQ(stops.front().position, 0.0f);
    EXPECT_EQ(stops.back().position, 1.0f);
    EXPECT_EQ(stops.front().color, 0xFFFF0000u);
    EXPECT_EQ(stops.back().color, 0xFF0000FFu);
}

// Stands in as the colour conversion for SubdividePatches and ignores the shading. Clamping comes
// before the cast because converting a negative float to an unsigned integer is undefined. The
// cast truncates, so 0.5 becomes 127; an empty colour counts as 0 and gives opaque black.
uint32_t Grey(const Core::Shading&, const std::vector<float>& c)
{
    const uint32_t v = uint32_t(std::clamp(c.empty() ? 0.0f : c[0], 0.0f, 1.0f) * 255);
    return 0xFF000000u | v << 16 | v << 8 | v;
}

// Control points are stored row by row, point (r, c) at index 4 * r + c, so a step of 10 covers 0
// to 30 each way. The skew shifts the two middle columns in y, which bends the rows but leaves
// each column straight.
PatchInput Grid(float step, float skew = 0)
{
    PatchInput patch;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            patch.points[size_t(4 * r + c)] = {float(c) * step, float(r) * step + (c == 1 || c == 2 ? skew : 0)};
    patch.colors = {std::vector<float>{0}, std::vector<float>{1}, std::vector<float>{1}, std::vector<float>{0}};
    return patch;
}

TEST(RendererTables, PatchesSplitTwiceEachWayAndStopOnBadPoints)
{
    const auto shading = Axial();
    // Straight edges and no twist: the forced splits only.
    auto vertices = SubdividePatches({Grid(10)}, *shading, Grey);
    // Two splits each way make 4 x 4 = 16 quadrilaterals, each drawn as two triangles of three
    // vertices: 16 * 6 = 96.
    ASSERT_EQ(vertices.size(), 96u);
    // Colours are averaged before they become ARGB: the middle column is
    // half grey.
    bool half = false;
    // The grid spans 0 to 30, so its middle column is at x = 15. One vertex with the truncated
    // half value, 127, is enough.
    for (const auto& v : vertices)
        half = half || (std::fabs(v.x - 15) < 1e-3 && (v.color & 0xFF) == 127);
    EXPECT_TRUE(half);
    // Bent rows split further.
    EXPECT_GT(SubdividePatches({Grid(10, 30)}, *shading, Grey).size(), 96u);
    // A point that is not finite never becomes flat: the depth cap ends the
    // splitting and such quadrilaterals are left out.
    PatchInput bad = Grid(10);
    // Index 5 is row 1, column 1, an inner control point, so the corners stay finite.
    bad.points[5] = {std::numeric_limits<float>::quiet_NaN(), 0};
    vertices = SubdividePatches({bad}, *shading, Grey);
    EXPECT_LE(vertices.size(), 6u * kMaxPatchNodes);
    // These coordinates are finite, up to 3e30, but their squares exceed the largest float, about
    // 3.4e38.
    PatchInput far = Grid(1e30f);
    vertices = SubdividePatches({far}, *shading, Grey);
    EXPECT_LE(vertices.size(), 6u * kMaxPatchNodes);
}

TEST(RendererTables, BlendModesOutsideTheTableAreNormal)
{
    // 15 is the last mode that maps to itself; 16 and -1 probe just past either end of the table.
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {5, 5}, {15, 15}, {16, 0}, {-1, 0}, {1000, 0}};
    for (const auto& [mode, mapped] : cases)
        EXPECT_EQ(MapBlendMode(mode), mapped) << mode;
}

TEST(RendererTables, RectanglesMapByCornersAndSnapToPixels)
{
    const Math::Rectangle reversed(10, 0, 5, 8);
    // The reversed x edges must come back as they were, 10 then 5, without being sorted.
    const Math::Rectangle same = TransformRectFast(Math::Matrix(), reversed);
    EXPECT_EQ(same.x1, 10);
    EXPECT_EQ(same.x2, 5);
    // This quarter turn sends (x, y) to (-y, x), so the corner (4, 2) lands on (-2, 4). Here the
    // smaller x is expected in x1.
    const Math::Rectangle turned = TransformRectFast(Math::Matrix(0, 1, -1, 0, 0, 0), Math::Rectangle(0, 0, 4, 2));
    EXPECT_EQ(turned.x1, -2);
    EXPECT_EQ(turned.x2, 0);
    EXPECT_EQ(turned.y2, 4);
    // Edges move outward, not to the nearest pixel: 4.1 becomes 5, where rounding would give 4.
    const Math::Rectangle snapped = SnapRectToPixels(Math::Rectangle(0.2f, 0.3f, 9.6f, 4.1f), Math::Matrix());
    EXPECT_EQ(snapped.x1, 0);
    EXPECT_EQ(snapped.y1, 0);
    EXPECT_EQ(snapped.x2, 10);
    EXPECT_EQ(snapped.y2, 5);
    // Scaling and turning at once: left alone.
    const Math::Rectangle kept =
        SnapRectToPixels(Math::Rectangle(0.2f, 0.3f, 9.6f, 4.1f), Math::Matrix(1, 1, -1, 1, 0, 0));
    EXPECT_EQ(kept.x1, 0.2f);
}

TEST(RendererTables, ImagesWithMorePixelsThanTheDeviceAreSmoothed)
{
    // 100 x 50 pixels into 25 x 12 device pixels, and into 300 x 150.
    EXPECT_EQ(SmoothingMode(graphics::GMatrix{0.25f, 0, 0, 0.24f, 0, 0}, 100, 50, false), graphics::kInterpolationGood);
    EXPECT_EQ(SmoothingMode(graphics::GMatrix{3, 0, 0, 3, 0, 0}, 100, 50, false), graphics::kInterpolationNearest);
    // The same enlargement as above; the last argument alone switches smoothing on.
    EXPECT_EQ(SmoothingMode(graphics::GMatrix{3, 0, 0, 3, 0, 0}, 100, 50, true), graphics::kInterpolationGood);
}

TEST(RendererTables, FunctionBasedShadingsPaintNothingAndMissingFunctionsNoBrush)
{
    RenderContext context(Target(4, 4));
    auto byFunction = std::make_shared<Core::ShadingFunction>();
    byFunction->colorSpace = Core::ColorSpaceDeviceRgb::Get();
    byFunction->function = RedToBlue();
    const auto clear = CreateShadingBrush(byFunction, context);
    ASSERT_TRUE(clear);
    // Zero is fully transparent, a real brush that paints nothing, whereas a missing function
    // below yields no brush at all.
    EXPECT_EQ(clear->Color(), 0u);
    auto bare = Axial();
    bare->function.reset();
    EXPECT_FALSE(CreateShadingBrush(bare, context));
    auto radial = std::make_shared<Core::ShadingRadial>();
    radial->colorSpace = Core::ColorSpaceDeviceRgb::Get();
    EXPECT_FALSE(CreateShadingBrush(radial, context));
}

// The pixel size and the placed size are independent: the matrix makes the image a square of the
// given side in points, offset by 10, whatever its proportions in pixels.
std::shared_ptr<Core::RasterImage> Placed(int32_t width, int32_t height, float side)
{
    auto image = std::make_shared<Core::Image>(width, height, 8, Core::ColorSpaceDeviceRgb::Get(),
        Core::Image::DecodePairs{}, 0, false, false);
    Core::CElement_Graphics_State state;
    state.matrix = Math::Matrix(side, 0, 0, side, 10, 10);
    return std::make_shared<Core::RasterImage>("Im1", state, std::make_shared<Core::XObjectImage>(image));
}

// Points become display pixels by 96 / 72, so 1600 points make about 2133 and pass the limit of
// 2000, although the image has only 10 pixels a side.
TEST(RendererTables, ImagesShownLargerThanTheirPixelsAreUpscaled)
{
    // 100 x 100 pixels at 96 dpi: 133 x 133 display pixels at 100 points,
    // 93 x 93 at 70.
    EXPECT_TRUE(IsUpscaled(Placed(100, 100, 100)));
    EXPECT_FALSE(IsUpscaled(Placed(100, 100, 70)));
    // Wider than 2000 display pixels: never.
    EXPECT_FALSE(IsUpscaled(Placed(10, 10, 1600)));
    EXPECT_FALSE(IsUpscaled(nullptr));
}

TEST(RendererTables, BitmapSizesOfTheRenderers)
{
    Core::CElement_Graphics_State state;
    const auto shading = std::make_shared<Core::ShadingImage>("Sh1", state, Axial());
    // A shading at scale 1 spans two pixels each way, plus one.
    const auto small = RenderImageElement(shading, 0);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->Width(), 3);
    EXPECT_EQ(small->Height(), 3);
    // Without a box of its own the shading fills the whole picture: red at
    // the start of its axis.
    EXPECT_EQ(small->PixelAt(0, 1) >> 24, 0xFFu);
    // The pixel lies near the start of the axis and not exactly on it, so a little blue may be
    // mixed in.
    EXPECT_GT((small->PixelAt(0, 1) >> 16) & 0xFF, 0xF0u);
    const auto region = RenderRegion(0, shading, Math::Rectangle(0, 0, 100, 50));
    ASSERT_TRUE(region);
    EXPECT_EQ(region->Width(), 100);
    EXPECT_EQ(region->Height(), 50);
    // A quarter turn swaps the sides of the bitmap, while the region is still given unturned.
    const auto turned = RenderRegion(90, shading, Math::Rectangle(0, 0, 100, 50));
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->Width(), 50);
    EXPECT_EQ(turned->Height(), 100);
    // Beyond the layer's largest side: no bitmap, not a failed allocation.
    EXPECT_FALSE(RenderRegion(0, shading, Math::Rectangle(0, 0, 40000, 10)));
    const auto image = Placed(300, 200, 50);
    // The size comes from the image's own 300 x 200 pixels; the 50-point square it is placed in
    // plays no part.
    const auto native = RenderImageElementAtNativeSize(image);
    ASSERT_TRUE(native);
    EXPECT_EQ(native->Width(), 300);
    EXPECT_EQ(native->Height(), 200);
    EXPECT_FALSE(RenderImageElementAtNativeSize(Placed(40000, 40000, 50)));
}

} // namespace

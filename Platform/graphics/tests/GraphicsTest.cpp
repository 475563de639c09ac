// The graphics layer drawing into bitmaps, checked on the PNG files the
// drawings are written to.
#include "PngProbe.h"

#include <graphics/Bitmap.h>
#include <graphics/Brush.h>
#include <graphics/Curves.h>
#include <graphics/Geometry.h>
#include <graphics/Gradient.h>
#include <graphics/Palette.h>
#include <graphics/RenderTarget.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

namespace {

using namespace graphics;

// A premultiplied bitmap with a target drawing into it, cleared to white.
struct Canvas {
    explicit Canvas(int32_t width, int32_t height, uint32_t background = 0xFFFFFFFF)
    {
        EXPECT_EQ(Bitmap::Create(width, height, kFormatPargb32, &bitmap), kOk);
        EXPECT_EQ(RenderTarget::CreateForBitmap(bitmap, &target), kOk);
        target->Clear(background);
    }
    PngProbe Png(const std::string& name)
    {
        EXPECT_EQ(target->EndPaint(), kOk);
        return PngProbe::Write(*bitmap, name);
    }
    std::shared_ptr<Bitmap> bitmap;
    std::shared_ptr<RenderTarget> target;
};

std::shared_ptr<Brush> Solid(uint32_t color)
{
    std::shared_ptr<Brush> brush;
    EXPECT_EQ(Brush::CreateSolid(color, &brush), kOk);
    return brush;
}

Geometry Rect(float x0, float y0, float x1, float y1)
{
    Geometry g;
    g.Rectangle({x0, y0, x1, y1});
    return g;
}

// The five-pointed star drawn in one stroke: its centre is wound twice.
Geometry Star()
{
    Geometry g;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 5; ++i) {
        const double angle = -pi / 2 + i * 4 * pi / 5;
        const GPoint p{float(50 + 45 * std::cos(angle)), float(50 + 45 * std::sin(angle))};
        i == 0 ? g.BeginFigure(p) : g.LineTo(p);
    }
    g.EndFigure(true);
    return g;
}

TEST(Bitmap, EveryFormatRoundTripsThroughLockAndUnlock)
{
    struct Case {
        int32_t format;
        int32_t stride; // for a width of 9
    };
    for (const Case c : {Case{1, 28}, {2, 36}, {3, 36}, {5, 12}, {6, 12}, {7, 12}, {8, 4}, {9, 4}, {10, 4}}) {
        SCOPED_TRACE(c.format);
        std::shared_ptr<Bitmap> bitmap;
        ASSERT_EQ(Bitmap::Create(9, 3, c.format, &bitmap), kOk);
        BitmapLock lock{};
        ASSERT_EQ(bitmap->Lock(nullptr, kLockWrite, &lock), kOk);
        EXPECT_EQ(lock.stride, c.stride);
        EXPECT_EQ(bitmap->Lock(nullptr, kLockRead, &lock), kWrongState);
        for (uint32_t i = 0; i < lock.size; ++i) {
            lock.data[i] = uint8_t(i * 37 + 11);
        }
        ASSERT_EQ(bitmap->Unlock(), kOk);
        EXPECT_EQ(bitmap->Unlock(), kWrongState);
        ASSERT_EQ(bitmap->Lock(nullptr, kLockRead, &lock), kOk);
        for (uint32_t i = 0; i < lock.size; ++i) {
            ASSERT_EQ(lock.data[i], uint8_t(i * 37 + 11));
        }
        bitmap->Unlock();
        // A rectangle's data starts at its first pixel's row and byte.
        const GRectI rect{8, 1, 9, 3};
        BitmapLock part{};
        ASSERT_EQ(bitmap->Lock(&rect, kLockRead, &part), kOk);
        const int32_t bitsPerPixel = c.format == 1 ? 24 : c.format <= 3 ? 32 : c.format <= 7 ? 8 : 1;
        EXPECT_EQ(part.data - lock.data, c.stride + 8 * bitsPerPixel / 8);
        bitmap->Unlock();
    }
}

TEST(Bitmap, RefusesSizesAndFormatsOutOfRange)
{
    std::shared_ptr<Bitmap> bitmap;
    struct Case {
        int32_t width, height, format;
    };
    for (const Case c :
        {Case{0, 1, 3}, {1, -1, 3}, {32768, 1, 3}, {1, 1, 0}, {1, 1, 4}, {1, 1, 11}, {32767, 32767, 3}}) {
        EXPECT_EQ(Bitmap::Create(c.width, c.height, c.format, &bitmap), kBadParameter)
            << c.width << "x" << c.height << " format " << c.format;
    }
    ASSERT_EQ(Bitmap::Create(4, 4, 3, &bitmap), kOk);
    BitmapLock lock{};
    for (const GRectI r : {GRectI{-1, 0, 1, 1}, {0, 0, 5, 1}, {2, 2, 2, 3}, {0, 3, 1, 2}}) {
        EXPECT_EQ(bitmap->Lock(&r, kLockRead, &lock), kBadParameter);
    }
    EXPECT_EQ(bitmap->Lock(nullptr, 4, &lock), kBadParameter);
}

// Resident memory of this process, in bytes.
int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0;
    int64_t resident = 0;
    statm >> size >> resident;
    return resident * int64_t(sysconf(_SC_PAGESIZE));
}

// A bitmap's pixels cost memory where they are drawn or read, not on
// creation: a page bitmap near the size bound, mostly left blank, stays far
// below its size in memory (and reads as cleared).
TEST(Bitmap, LargeBitmapsCostMemoryOnlyWhereUsed)
{
    const int64_t before = ResidentBytes();
    std::shared_ptr<Bitmap> bitmap;
    ASSERT_EQ(Bitmap::Create(16000, 16000, kFormatPargb32, &bitmap), kOk);
    EXPECT_EQ(bitmap->PixelAt(15999, 15999), 0u);
    EXPECT_LT(ResidentBytes() - before, int64_t(64) << 20);
}

TEST(Bitmap, OneBitFormatsReadTheMostSignificantBitFirst)
{
    for (const int32_t format : {kFormatGray1, kFormatMask1}) {
        std::shared_ptr<Bitmap> bitmap;
        ASSERT_EQ(Bitmap::Create(10, 1, format, &bitmap), kOk);
        BitmapLock lock{};
        ASSERT_EQ(bitmap->Lock(nullptr, kLockWrite, &lock), kOk);
        lock.data[0] = 0xB0; // 1011 0000
        lock.data[1] = 0x40; // pixel 9 set
        bitmap->Unlock();
        const bool set[10] = {true, false, true, true, false, false, false, false, false, true};
        for (int x = 0; x < 10; ++x) {
            // Gray: 1 is white. Mask: 0 paints (opaque), 1 masks out.
            const uint32_t expected =
                format == kFormatGray1 ? (set[x] ? 0xFFFFFFFFu : 0xFF000000u) : (set[x] ? 0u : 0xFF000000u);
            EXPECT_EQ(bitmap->PixelAt(x, 0), expected) << "format " << format << " pixel " << x;
        }
    }
}

TEST(Bitmap, PaletteIndicesPastThePaletteTakeItsLastColour)
{
    const uint32_t colors[] = {0xFFFF0000, 0xFF0000FF};
    std::shared_ptr<Palette> palette;
    ASSERT_EQ(Palette::Create(colors, 2, &palette), kOk);
    EXPECT_EQ(Palette::Create(colors, 0, &palette), kBadParameter);
    EXPECT_EQ(Palette::Create(colors, 257, &palette), kBadParameter);

    std::shared_ptr<Bitmap> indexed;
    ASSERT_EQ(Bitmap::Create(4, 1, kFormatIndexed8, &indexed), kOk);
    indexed->SetPalette(palette);
    BitmapLock lock{};
    ASSERT_EQ(indexed->Lock(nullptr, kLockWrite, &lock), kOk);
    const uint8_t indices[] = {0, 1, 2, 255};
    std::memcpy(lock.data, indices, 4);
    indexed->Unlock();
    Canvas canvas(4, 1);
    ASSERT_EQ(canvas.target->DrawBitmap(*indexed, 1), kOk);
    const PngProbe png = canvas.Png("palette-indices");
    EXPECT_EQ(png.At(0, 0), 0xFFFF0000u);
    for (int x = 1; x < 4; ++x) {
        EXPECT_EQ(png.At(x, 0), 0xFF0000FFu) << x;
    }

    // One-bit indices with a one-colour palette: index 1 takes colour 0.
    const uint32_t one[] = {0xFF00FF00};
    std::shared_ptr<Palette> single;
    ASSERT_EQ(Palette::Create(one, 1, &single), kOk);
    std::shared_ptr<Bitmap> bits;
    ASSERT_EQ(Bitmap::Create(2, 1, kFormatIndexed1, &bits), kOk);
    bits->SetPalette(single);
    ASSERT_EQ(bits->Lock(nullptr, kLockWrite, &lock), kOk);
    lock.data[0] = 0x40;
    bits->Unlock();
    EXPECT_EQ(bits->PixelAt(0, 0), 0xFF00FF00u);
    EXPECT_EQ(bits->PixelAt(1, 0), 0xFF00FF00u);
}

TEST(Bitmap, CopyFromBitmapConvertsToAlphaAndLuminosity)
{
    std::shared_ptr<Bitmap> colour;
    ASSERT_EQ(Bitmap::Create(3, 1, kFormatArgb32, &colour), kOk);
    BitmapLock lock{};
    ASSERT_EQ(colour->Lock(nullptr, kLockWrite, &lock), kOk);
    const uint32_t pixels[] = {0x80FFFFFF, 0xFF00FF00, 0x00000000};
    std::memcpy(lock.data, pixels, sizeof pixels);
    colour->Unlock();

    std::shared_ptr<Bitmap> alpha;
    std::shared_ptr<Bitmap> gray;
    ASSERT_EQ(Bitmap::Create(3, 1, kFormatAlpha8, &alpha), kOk);
    ASSERT_EQ(Bitmap::Create(3, 1, kFormatGray8, &gray), kOk);
    ASSERT_EQ(alpha->CopyFromBitmap(*colour), kOk);
    ASSERT_EQ(gray->CopyFromBitmap(*colour), kOk);
    ASSERT_EQ(alpha->Lock(nullptr, kLockRead, &lock), kOk);
    EXPECT_EQ(lock.data[0], 0x80);
    EXPECT_EQ(lock.data[1], 0xFF);
    EXPECT_EQ(lock.data[2], 0);
    alpha->Unlock();
    // Luminosity over black: half-transparent white is 128, green 150.
    ASSERT_EQ(gray->Lock(nullptr, kLockRead, &lock), kOk);
    EXPECT_EQ(lock.data[0], 128);
    EXPECT_EQ(lock.data[1], 150);
    EXPECT_EQ(lock.data[2], 0);
    gray->Unlock();
}

// The cubic made from a quadratic segment passes through the quadratic's
// points at every parameter, not only at its ends.
TEST(Curves, QuadraticToCubicTracesTheSameCurve)
{
    struct Case {
        GPoint p0, c, p2;
    };
    const Case cases[] = {
        {{0, 0}, {50, 100}, {100, 0}},        // a symmetric arch
        {{10, -5}, {-40, 30}, {200, 120}},    // lopsided, control outside the ends' box
        {{3, 3}, {3, 3}, {9, 3}},             // control on the start: a straight line
        {{-1e4f, 2e4f}, {0, 0}, {1e4f, 2e4f}} // glyph-sized coordinates at a large scale
    };
    for (const Case& k : cases) {
        const CubicControls cubic = QuadraticToCubic(k.p0, k.c, k.p2);
        for (int i = 0; i <= 8; ++i) {
            const double t = i / 8.0;
            const double u = 1 - t;
            const double qx = u * u * k.p0.x + 2 * u * t * k.c.x + t * t * k.p2.x;
            const double qy = u * u * k.p0.y + 2 * u * t * k.c.y + t * t * k.p2.y;
            const double cx = u * u * u * k.p0.x + 3 * u * u * t * cubic.first.x + 3 * u * t * t * cubic.second.x
                + t * t * t * k.p2.x;
            const double cy = u * u * u * k.p0.y + 3 * u * u * t * cubic.first.y + 3 * u * t * t * cubic.second.y
                + t * t * t * k.p2.y;
            const double scale = 1 + std::fabs(qx) + std::fabs(qy);
            EXPECT_NEAR(cx, qx, 1e-5 * scale) << "t " << t;
            EXPECT_NEAR(cy, qy, 1e-5 * scale) << "t " << t;
        }
    }
}

TEST(RenderTarget, FillRulesDecideTheStarsCentre)
{
    for (const int32_t rule : {kFillNonZero, kFillEvenOdd}) {
        Canvas canvas(100, 100);
        Geometry star = Star();
        star.SetFillRule(rule);
        ASSERT_EQ(canvas.target->FillGeometry(star, *Solid(0xFF000000)), kOk);
        const PngProbe png = canvas.Png(rule == kFillNonZero ? "star-nonzero" : "star-evenodd");
        EXPECT_EQ(png.At(50, 52), rule == kFillNonZero ? 0xFF000000u : 0xFFFFFFFFu);
        // A point arm is filled under both rules.
        EXPECT_EQ(png.At(50, 12), 0xFF000000u);
    }
}

TEST(RenderTarget, HairlinesAreOnePixelAndDashesStartAtThePhase)
{
    Canvas canvas(40, 20);
    Geometry line;
    line.BeginFigure({2, 5.5f});
    line.LineTo({38, 5.5f});
    line.EndFigure(false);
    // Width 0 under a transform that scales by 3: still one pixel.
    const GMatrix scale{3, 0, 0, 3, 0, 0};
    canvas.target->PushState();
    canvas.target->SetTransform(&scale);
    Geometry small;
    small.BeginFigure({1, 3.5f / 3});
    small.LineTo({12, 3.5f / 3});
    small.EndFigure(false);
    ASSERT_EQ(canvas.target->StrokeGeometry(small, *Solid(0xFF000000), 0, nullptr), kOk);
    canvas.target->PopState();

    StrokeParameters dashed{0, 0, 10, 1, {3, 2}, 2};
    Geometry row;
    row.BeginFigure({0, 12});
    row.LineTo({40, 12});
    ASSERT_EQ(canvas.target->StrokeGeometry(row, *Solid(0xFF000000), 2, &dashed), kOk);
    const PngProbe png = canvas.Png("hairline-dash");
    for (int x = 5; x < 35; ++x) {
        EXPECT_EQ(png.At(x, 3), 0xFF000000u) << x;
        EXPECT_EQ(png.At(x, 2), 0xFFFFFFFFu) << x;
        EXPECT_EQ(png.At(x, 4), 0xFFFFFFFFu) << x;
    }
    // Phase 1 of [3 2]: on 0-2, off 2-4, on 4-7, off 7-9, on 9-12.
    const bool on[12] = {true, true, false, false, true, true, true, false, false, true, true, true};
    for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(png.At(x, 11), on[x] ? 0xFF000000u : 0xFFFFFFFFu) << x;
    }
}

TEST(RenderTarget, StrokesTakeTheirCapsJoinsAndMiterLimit)
{
    // An open right angle (10,10) -> (30,10) -> (30,30), width 6.
    struct Case {
        const char* name;
        StrokeParameters parameters;
        uint32_t beforeStart; // (8, 10): only caps that reach past the end
        bool cornerFilled;    // (32, 7): only a miter join covers it whole
    };
    const Case cases[] = {
        {"butt-miter", {0, 0, 10, 0, {}, 0}, 0xFFFFFFFF, true},
        {"square-bevel", {2, 2, 10, 0, {}, 0}, 0xFF000000, false},
        {"round-round", {1, 1, 10, 0, {}, 0}, 0xFF000000, false},
        // A right angle's miter is 1.414 widths long: limit 1.2 bevels it.
        {"butt-miter-limited", {0, 0, 1.2f, 0, {}, 0}, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        Canvas canvas(40, 40);
        Geometry corner;
        corner.BeginFigure({10, 10});
        corner.LineTo({30, 10});
        corner.LineTo({30, 30});
        corner.EndFigure(false);
        ASSERT_EQ(canvas.target->StrokeGeometry(corner, *Solid(0xFF000000), 6, &c.parameters), kOk);
        const PngProbe png = canvas.Png(std::string("stroke-") + c.name);
        EXPECT_EQ(png.At(8, 10), c.beforeStart) << c.name;
        EXPECT_EQ(png.At(32, 7) == 0xFF000000u, c.cornerFilled) << c.name;
        EXPECT_EQ(png.At(20, 10), 0xFF000000u) << c.name;
    }
}

TEST(RenderTarget, ASingularTransformDrawsNothingAndPopsCleanly)
{
    Canvas canvas(20, 20);
    const GMatrix flat{1, 0, 0, 0, 0, 0};
    const GMatrix notFinite{NAN, 0, 0, 1, 0, 0};
    EXPECT_EQ(canvas.target->SetTransform(&notFinite), kBadParameter);
    canvas.target->PushState();
    ASSERT_EQ(canvas.target->SetTransform(&flat), kOk);
    EXPECT_EQ(canvas.target->FillGeometry(Rect(0, 0, 20, 20), *Solid(0xFFFF0000)), kOk);
    EXPECT_EQ(canvas.target->StrokeGeometry(Rect(0, 0, 20, 20), *Solid(0xFFFF0000), 1, nullptr), kOk);
    EXPECT_EQ(canvas.target->ClipRectangle({0, 0, 20, 20}, 0), kOk);
    ASSERT_EQ(canvas.target->PopState(), kOk);
    EXPECT_EQ(canvas.target->PopState(), kWrongState);
    ASSERT_EQ(canvas.target->FillGeometry(Rect(5, 5, 10, 10), *Solid(0xFF0000FF)), kOk);
    const PngProbe png = canvas.Png("singular");
    EXPECT_EQ(png.At(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(png.At(7, 7), 0xFF0000FFu);
    EXPECT_EQ(png.At(15, 15), 0xFFFFFFFFu);
}

TEST(RenderTarget, ClipsLastUntilTheStateIsPopped)
{
    Canvas canvas(20, 20);
    canvas.target->PushState();
    ASSERT_EQ(canvas.target->ClipRectangle({0, 0, 10, 20}, 0), kOk);
    EXPECT_EQ(canvas.target->ClipRectangle({0, 0, 10, 20}, 1), kBadParameter);
    Geometry lower = Rect(0, 10, 20, 20);
    ASSERT_EQ(canvas.target->ClipGeometry(lower, 0), kOk);
    canvas.target->FillGeometry(Rect(0, 0, 20, 20), *Solid(0xFFFF0000));
    canvas.target->PopState();
    canvas.target->FillGeometry(Rect(15, 0, 20, 5), *Solid(0xFF00FF00));
    const PngProbe png = canvas.Png("clip");
    EXPECT_EQ(png.At(5, 15), 0xFFFF0000u);
    EXPECT_EQ(png.At(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(png.At(15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(png.At(17, 2), 0xFF00FF00u);
}

std::shared_ptr<Bitmap> Checker()
{
    std::shared_ptr<Bitmap> checker;
    EXPECT_EQ(Bitmap::Create(2, 2, kFormatBgr24, &checker), kOk);
    BitmapLock lock{};
    EXPECT_EQ(checker->Lock(nullptr, kLockWrite, &lock), kOk);
    // Black, white / white, black.
    std::memset(lock.data + 3, 0xFF, 3);
    std::memset(lock.data + lock.stride, 0xFF, 3);
    checker->Unlock();
    return checker;
}

TEST(RenderTarget, BitmapBrushesTileWithAbsoluteMatrices)
{
    Canvas canvas(32, 32);
    std::shared_ptr<Brush> brush;
    const GMatrix scale4{4, 0, 0, 4, 0, 0};
    ASSERT_EQ(Brush::CreateBitmap(Checker(), 1, {kInterpolationNearest, kExtendWrap, kExtendWrap}, scale4, &brush),
        kOk);
    // The target's transform moves the rectangle, not the brush.
    const GMatrix shift{1, 0, 0, 1, 3, 0};
    canvas.target->SetTransform(&shift);
    ASSERT_EQ(canvas.target->FillRectangle({-3, 0, 29, 32}, *brush), kOk);
    const PngProbe png = canvas.Png("checker");
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool black = ((x / 4) + (y / 4)) % 2 == 0;
            ASSERT_EQ(png.At(x, y), black ? 0xFF000000u : 0xFFFFFFFFu) << x << "," << y;
        }
    }
}

TEST(RenderTarget, MirroredBitmapBrushesReflectAtEveryEdge)
{
    std::shared_ptr<Bitmap> pair;
    ASSERT_EQ(Bitmap::Create(2, 1, kFormatGray8, &pair), kOk);
    BitmapLock lock{};
    ASSERT_EQ(pair->Lock(nullptr, kLockWrite, &lock), kOk);
    lock.data[0] = 0;
    lock.data[1] = 255;
    pair->Unlock();
    std::shared_ptr<Brush> brush;
    ASSERT_EQ(Brush::CreateBitmap(pair, 1, {kInterpolationNearest, kExtendMirror, kExtendMirror}, {2, 0, 0, 2, 0, 0},
                  &brush),
        kOk);
    Canvas canvas(16, 2);
    ASSERT_EQ(canvas.target->FillRectangle({0, 0, 16, 2}, *brush), kOk);
    const PngProbe png = canvas.Png("mirror");
    // Black, white, white, black, ... two pixels each.
    for (int x = 0; x < 16; ++x) {
        const bool black = ((x / 2) % 4 == 0) || ((x / 2) % 4 == 3);
        EXPECT_EQ(png.At(x, 0), black ? 0xFF000000u : 0xFFFFFFFFu) << x;
    }
}

TEST(RenderTarget, DrawBitmapHonoursInterpolationAndOpacity)
{
    Canvas canvas(16, 8);
    const GMatrix scale4{4, 0, 0, 4, 0, 0};
    canvas.target->SetTransform(&scale4);
    ASSERT_EQ(canvas.target->SetInterpolationMode(kInterpolationNearest), kOk);
    EXPECT_EQ(canvas.target->SetInterpolationMode(7), kBadParameter);
    const auto checker = Checker();
    ASSERT_EQ(canvas.target->DrawBitmap(*checker, 1), kOk);
    canvas.target->TranslateTransform(2, 0);
    ASSERT_EQ(canvas.target->DrawBitmap(*checker, 0.5f), kOk);
    const PngProbe png = canvas.Png("draw-bitmap");
    // Nearest neighbour: hard edges at the 4-pixel steps.
    EXPECT_EQ(png.At(3, 0), 0xFF000000u);
    EXPECT_EQ(png.At(4, 0), 0xFFFFFFFFu);
    EXPECT_EQ(png.At(3, 4), 0xFFFFFFFFu);
    // Half-transparent black over white.
    EXPECT_NEAR(png.Channel(8, 0, 16), 128, 1);
    EXPECT_EQ(png.At(12, 0), 0xFFFFFFFFu);
}

TEST(RenderTarget, LinearGradientExtendsOnlyPastItsEnd)
{
    Canvas canvas(100, 10);
    const GradientStop stops[] = {{0, 0xFF000000}, {1, 0xFFFF0000}};
    std::shared_ptr<Gradient> gradient;
    ASSERT_EQ(Gradient::CreateLinear({stops, 2, 0, 0, 50, 0, 0, 1}, &gradient), kOk);
    std::shared_ptr<Brush> brush;
    // Gradient space 0..50 lands on device 25..75.
    const GMatrix place{1, 0, 0, 1, 25, 0};
    ASSERT_EQ(Brush::CreateGradient(gradient, 1, &place, &brush), kOk);
    ASSERT_EQ(canvas.target->FillRectangle({0, 0, 100, 10}, *brush), kOk);
    const PngProbe png = canvas.Png("linear-extend");
    // Before the start line nothing; past the end the end colour.
    EXPECT_EQ(png.At(10, 5), 0xFFFFFFFFu);
    EXPECT_EQ(png.At(24, 5), 0xFFFFFFFFu);
    EXPECT_EQ(png.At(76, 5), 0xFFFF0000u);
    EXPECT_EQ(png.At(99, 5), 0xFFFF0000u);
    EXPECT_NEAR(png.Channel(50, 5, 16), 128, 3);
}

TEST(RenderTarget, RadialGradientExtendsOnlyBeforeItsStart)
{
    Canvas canvas(100, 20);
    const GradientStop stops[] = {{0, 0xFF00FF00}, {1, 0xFF0000FF}};
    std::shared_ptr<Gradient> gradient;
    // Circles round (10, 10) from radius 10 to 40, extended inwards only.
    EXPECT_EQ(Gradient::CreateRadial({stops, 2, 0, 0, -1, 0, 0, 4, 0, 0}, &gradient), kBadParameter);
    EXPECT_EQ(Gradient::CreateRadial({stops, 0, 0, 0, 1, 0, 0, 4, 0, 0}, &gradient), kBadParameter);
    ASSERT_EQ(Gradient::CreateRadial({stops, 2, 10, 10, 10, 10, 10, 40, 1, 0}, &gradient), kOk);
    std::shared_ptr<Brush> brush;
    ASSERT_EQ(Brush::CreateGradient(gradient, 1, nullptr, &brush), kOk);
    ASSERT_EQ(canvas.target->FillRectangle({0, 0, 100, 20}, *brush), kOk);
    const PngProbe png = canvas.Png("radial-extend");
    EXPECT_EQ(png.At(10, 10), 0xFF00FF00u);
    // Pixel 35 lies 25.5 from the centre: t = 0.517.
    EXPECT_NEAR(png.Channel(35, 10, 0), 132, 3);
    EXPECT_NEAR(png.Channel(35, 10, 8), 123, 3);
    EXPECT_EQ(png.At(70, 10), 0xFFFFFFFFu);
}

TEST(RenderTarget, MasksFromBitmapsCoverTheirPixels)
{
    // A stencil: one-bit rows where 0 paints, drawn at 4 pixels a bit.
    std::shared_ptr<Bitmap> stencil;
    ASSERT_EQ(Bitmap::Create(4, 1, kFormatMask1, &stencil), kOk);
    BitmapLock lock{};
    ASSERT_EQ(stencil->Lock(nullptr, kLockWrite, &lock), kOk);
    lock.data[0] = 0x50; // 0101: pixels 0 and 2 paint
    stencil->Unlock();
    Canvas canvas(16, 12);
    std::shared_ptr<Brush> stencilBrush;
    ASSERT_EQ(Brush::CreateBitmap(stencil, 1, {kInterpolationNearest, 0, 0}, {4, 0, 0, 4, 0, 0}, &stencilBrush), kOk);
    canvas.target->PushState();
    ASSERT_EQ(canvas.target->SetShapeMask(kMaskStencil, stencilBrush), kOk);
    canvas.target->FillRectangle({0, 0, 16, 4}, *Solid(0xFFFF0000));
    canvas.target->PopState();

    // A soft mask made the way a group is turned into one: drawn into a
    // straight-alpha scratch bitmap, reduced to an alpha bitmap, placed by an
    // absolute brush matrix on rows 4..12 and clamped past its edges.
    std::shared_ptr<Bitmap> scratch;
    ASSERT_EQ(Bitmap::Create(8, 4, kFormatArgb32, &scratch), kOk);
    std::shared_ptr<RenderTarget> offscreen;
    ASSERT_EQ(RenderTarget::CreateForBitmap(scratch, &offscreen), kOk);
    offscreen->BeginPaint();
    offscreen->Clear(0);
    offscreen->FillRectangle({2, 0, 6, 4}, *Solid(0x80000000));
    ASSERT_EQ(offscreen->EndPaint(), kOk);
    EXPECT_EQ(scratch->PixelAt(3, 1), 0x80000000u);
    std::shared_ptr<Bitmap> alpha;
    ASSERT_EQ(Bitmap::Create(8, 4, kFormatAlpha8, &alpha), kOk);
    ASSERT_EQ(alpha->CopyFromBitmap(*scratch), kOk);
    std::shared_ptr<Brush> softBrush;
    ASSERT_EQ(Brush::CreateBitmap(alpha, 1, {kInterpolationNearest, 0, 0}, {1, 0, 0, 1, 4, 6}, &softBrush), kOk);
    canvas.target->PushState();
    ASSERT_EQ(canvas.target->SetOpacityMask(kMaskAlpha, softBrush), kOk);
    canvas.target->FillRectangle({0, 4, 16, 12}, *Solid(0xFF0000FF));
    canvas.target->PopState();

    const PngProbe png = canvas.Png("bitmap-masks");
    const uint32_t stencilRow[4] = {0xFFFF0000, 0xFFFFFFFF, 0xFFFF0000, 0xFFFFFFFF};
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(png.At(x, 1), stencilRow[x / 4]) << x;
    }
    // Device columns 6..10 take half the blue; the mask's transparent edge
    // columns clamp over the rest.
    EXPECT_NEAR(png.Channel(8, 8, 16), 127, 2);
    EXPECT_EQ(png.Channel(8, 8, 0), 255);
    EXPECT_EQ(png.At(2, 8), 0xFFFFFFFFu);
    EXPECT_EQ(png.At(14, 8), 0xFFFFFFFFu);
    EXPECT_NEAR(png.Channel(8, 11, 16), 127, 2);
}

// A stencil shrunk in both directions masks out everything beyond its
// bitmap, however far the drawing under it reaches, and the pixel on its
// fractional edge gets the share of it that pixel holds; a stretched
// stencil keeps its edge samples, so that a one-sample stencil drawn as a
// rule is even to its ends.
TEST(RenderTarget, ShrunkStencilCoversNothingBeyondItsBitmap)
{
    struct Probe {
        int x;
        int y;
        int red; // 255 - the green channel: the share painted red
    };
    struct Case {
        const char* name;
        int32_t size;
        GMatrix place;
        GRect fill;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        // Eight samples on four pixels from x = 4.5: pixel 4 holds half of
        // the first pair of columns.
        {"shrunk", 8, {0.5f, 0, 0, 0.5f, 4.5f, 4}, {0, 0, 16, 16},
            {{6, 6, 255}, {4, 6, 127}, {1, 1, 0}, {12, 12, 0}, {6, 1, 0}, {1, 6, 0}, {12, 6, 0}}},
        // One sample spread over a rule 10 pixels long and one high.
        {"stretched", 1, {10, 0, 0, 1, 3, 5}, {3, 5, 13, 6}, {{3, 5, 255}, {7, 5, 255}, {12, 5, 255}, {2, 5, 0}}},
    };
    for (const Case& c : cases) {
        std::shared_ptr<Bitmap> stencil;
        ASSERT_EQ(Bitmap::Create(c.size, c.size, kFormatMask1, &stencil), kOk);
        BitmapLock lock{};
        ASSERT_EQ(stencil->Lock(nullptr, kLockWrite, &lock), kOk);
        for (int32_t y = 0; y < c.size; ++y) {
            lock.data[y * lock.stride] = 0; // every sample paints
        }
        stencil->Unlock();
        std::shared_ptr<Brush> brush;
        ASSERT_EQ(Brush::CreateBitmap(stencil, 1, {kInterpolationGood, 0, 0}, c.place, &brush), kOk);
        Canvas canvas(16, 16);
        canvas.target->PushState();
        ASSERT_EQ(canvas.target->SetShapeMask(kMaskStencil, brush), kOk);
        canvas.target->FillRectangle(c.fill, *Solid(0xFFFF0000));
        canvas.target->PopState();
        const PngProbe png = canvas.Png(std::string("stencil-") + c.name);
        for (const Probe& p : c.probes) {
            EXPECT_EQ(png.Channel(p.x, p.y, 16), 255) << c.name << " " << p.x << "," << p.y;
            EXPECT_NEAR(255 - png.Channel(p.x, p.y, 8), p.red, p.red == 127 ? 24 : 0)
                << c.name << " " << p.x << "," << p.y;
        }
    }
}

TEST(RenderTarget, GouraudTriangleBlendsItsCorners)
{
    Canvas canvas(100, 100);
    const MeshVertex vertices[] = {
        {10, 10, 0xFFFF0000}, {10, 10, 0xFFFF0000}, {90, 10, 0xFF00FF00}, {10, 90, 0xFF0000FF}, {10, 90, 0xFF0000FF}};
    std::shared_ptr<Gradient> mesh;
    ASSERT_EQ(Gradient::CreateMesh(vertices, 5, &mesh), kOk);
    std::shared_ptr<Brush> brush;
    ASSERT_EQ(Brush::CreateGradient(mesh, 1, nullptr, &brush), kOk);
    ASSERT_EQ(canvas.target->FillRectangle({0, 0, 100, 100}, *brush), kOk);
    const PngProbe png = canvas.Png("gouraud");
    // Centroid (36.67, 36.67): pixel 36 holds it.
    for (const int shift : {16, 8, 0}) {
        EXPECT_NEAR(png.Channel(36, 36, shift), 85, 2) << shift;
    }
    EXPECT_EQ(png.At(80, 80), 0xFFFFFFFFu);
}

TEST(RenderTarget, LayersCompositeWithOpacityAndMasksMultiply)
{
    Canvas canvas(40, 10);
    LayerParameters layer{{0, 0, 20, 10}, 0.5f, 1, 0};
    ASSERT_EQ(canvas.target->BeginLayer(layer), kOk);
    canvas.target->FillGeometry(Rect(0, 0, 40, 10), *Solid(0xFFFF0000));
    EXPECT_EQ(canvas.target->PopState(), kWrongState);
    ASSERT_EQ(canvas.target->EndLayer(), kOk);
    EXPECT_EQ(canvas.target->EndLayer(), kWrongState);

    // Two masks on x 20..40: alpha 0.5 (from a brush colour) and luminosity
    // of mid gray: 0.5 x 0.5 of blue.
    canvas.target->PushState();
    ASSERT_EQ(canvas.target->SetOpacityMask(kMaskAlpha, Solid(0x80000000)), kOk);
    ASSERT_EQ(canvas.target->SetShapeMask(kMaskLuminosity, Solid(0xFF808080)), kOk);
    EXPECT_EQ(canvas.target->SetShapeMask(3, Solid(0xFF808080)), kBadParameter);
    canvas.target->FillGeometry(Rect(20, 0, 40, 10), *Solid(0xFF0000FF));
    canvas.target->PopState();
    canvas.target->FillGeometry(Rect(35, 0, 40, 10), *Solid(0xFF00FF00));
    const PngProbe png = canvas.Png("layer-masks");
    EXPECT_NEAR(png.Channel(5, 5, 16), 255, 1);
    EXPECT_NEAR(png.Channel(5, 5, 8), 128, 1);
    // The layer's bounds clip it: only a quarter of blue over white here.
    EXPECT_NEAR(png.Channel(25, 5, 0), 255, 1);
    EXPECT_NEAR(png.Channel(25, 5, 16), 191, 2);
    EXPECT_NEAR(png.Channel(25, 5, 8), 191, 2);
    // The masks went with the popped state.
    EXPECT_EQ(png.At(37, 5), 0xFF00FF00u);
}

// An alpha mask on the device pixels: `value` from row `first` down, 0 above.
std::shared_ptr<Brush> AlphaMask(int32_t width, int32_t height, int32_t first, uint8_t value)
{
    std::shared_ptr<Bitmap> bitmap;
    EXPECT_EQ(Bitmap::Create(width, height, kFormatAlpha8, &bitmap), kOk);
    BitmapLock lock{};
    EXPECT_EQ(bitmap->Lock(nullptr, kLockWrite, &lock), kOk);
    std::memset(lock.data + first * lock.stride, value, size_t((height - first) * lock.stride));
    bitmap->Unlock();
    std::shared_ptr<Brush> mask;
    EXPECT_EQ(Brush::CreateBitmap(bitmap, 1, {kInterpolationNearest, 0, 0}, {}, &mask), kOk);
    return mask;
}

TEST(RenderTarget, MasksInsideLayersStayOnTheDevicePixels)
{
    Canvas canvas(20, 20);
    // A mask that lets through only device rows 10..20, set inside a layer
    // whose bounds start away from the origin.
    const std::shared_ptr<Brush> mask = AlphaMask(20, 20, 10, 0xFF);
    const GMatrix shift{1, 0, 0, 1, 5, 5};
    canvas.target->SetTransform(&shift);
    ASSERT_EQ(canvas.target->BeginLayer({{0, 0, 10, 10}, 1, 1, 0}), kOk);
    ASSERT_EQ(canvas.target->SetOpacityMask(kMaskAlpha, mask), kOk);
    canvas.target->FillGeometry(Rect(0, 0, 10, 10), *Solid(0xFF000000));
    ASSERT_EQ(canvas.target->EndLayer(), kOk);
    const PngProbe png = canvas.Png("layer-mask-alignment");
    EXPECT_EQ(png.At(7, 8), 0xFFFFFFFFu);
    EXPECT_EQ(png.At(7, 11), 0xFF000000u);
    EXPECT_EQ(png.At(14, 14), 0xFF000000u);
    EXPECT_EQ(png.At(16, 16), 0xFFFFFFFFu);
}

TEST(RenderTarget, KnockoutLayersReplaceWhatTheyHold)
{
    Canvas canvas(20, 10);
    LayerParameters layer{{0, 0, 20, 10}, 1, 1, 1};
    ASSERT_EQ(canvas.target->BeginLayer(layer), kOk);
    canvas.target->FillGeometry(Rect(0, 0, 20, 10), *Solid(0xFFFF0000));
    canvas.target->FillGeometry(Rect(10, 0, 20, 10), *Solid(0x800000FF));
    ASSERT_EQ(canvas.target->EndLayer(), kOk);
    const PngProbe png = canvas.Png("knockout");
    EXPECT_EQ(png.At(5, 5), 0xFFFF0000u);
    // Half-transparent blue replaced the red: over white it shows no red.
    EXPECT_NEAR(png.Channel(15, 5, 16), 127, 2);
    EXPECT_NEAR(png.Channel(15, 5, 8), 127, 2);
    EXPECT_EQ(png.Channel(15, 5, 0), 255);
}

// In a knockout layer a drawing through a mask replaces what the layer holds
// under its own shape only (not under the whole mask), with its opacity
// taken from the mask; in a non-isolated one it blends with what lay under
// the layer, not with the layer's earlier drawings.
TEST(RenderTarget, KnockoutDrawingsCompositeWithTheInitialBackdrop)
{
    {
        Canvas canvas(30, 10);
        const std::shared_ptr<Brush> mask = AlphaMask(30, 10, 0, 0x80);
        ASSERT_EQ(canvas.target->BeginLayer({{0, 0, 30, 10}, 1, 1, 1}), kOk);
        canvas.target->FillGeometry(Rect(0, 0, 30, 10), *Solid(0xFFFF0000));
        ASSERT_EQ(canvas.target->PushState(), kOk);
        ASSERT_EQ(canvas.target->SetOpacityMask(kMaskAlpha, mask), kOk);
        canvas.target->FillGeometry(Rect(10, 0, 20, 10), *Solid(0xFF0000FF));
        ASSERT_EQ(canvas.target->PopState(), kOk);
        ASSERT_EQ(canvas.target->EndLayer(), kOk);
        const PngProbe png = canvas.Png("knockout-mask");
        // Red stays outside the masked drawing's shape ...
        EXPECT_EQ(png.At(5, 5), 0xFFFF0000u);
        EXPECT_EQ(png.At(25, 5), 0xFFFF0000u);
        // ... and under it half-opaque blue replaced it: over white, no red.
        EXPECT_NEAR(png.Channel(15, 5, 16), 127, 2);
        EXPECT_EQ(png.Channel(15, 5, 0), 255);
    }
    {
        // A grey page under a non-isolated layer; in it, red, then blue that
        // multiplies: with the grey (0x80 0x80 0xFF x grey), not the red.
        Canvas canvas(30, 10, 0xFF808080);
        ASSERT_EQ(canvas.target->BeginLayer({{0, 0, 30, 10}, 1, 0, 1}), kOk);
        canvas.target->FillGeometry(Rect(0, 0, 20, 10), *Solid(0xFFFF0000));
        ASSERT_EQ(canvas.target->SetBlendMode(kBlendMultiply), kOk);
        canvas.target->FillGeometry(Rect(10, 0, 30, 10), *Solid(0xFF0000FF));
        ASSERT_EQ(canvas.target->EndLayer(), kOk);
        const PngProbe png = canvas.Png("knockout-backdrop");
        EXPECT_EQ(png.At(5, 5), 0xFFFF0000u);
        for (const int x : {15, 25}) {
            EXPECT_NEAR(png.Channel(x, 5, 16), 0, 1) << x;
            EXPECT_NEAR(png.Channel(x, 5, 8), 0, 1) << x;
            EXPECT_NEAR(png.Channel(x, 5, 0), 0x80, 1) << x;
        }
    }
    {
        // The same layer at half opacity: half of the page's grey stays.
        Canvas canvas(30, 10, 0xFF808080);
        ASSERT_EQ(canvas.target->BeginLayer({{0, 0, 30, 10}, 0.5f, 0, 1}), kOk);
        canvas.target->FillGeometry(Rect(0, 0, 10, 10), *Solid(0xFF000000));
        ASSERT_EQ(canvas.target->EndLayer(), kOk);
        const PngProbe png = canvas.Png("knockout-backdrop-opacity");
        EXPECT_NEAR(png.Channel(5, 5, 16), 0x40, 2);
        EXPECT_EQ(png.At(25, 5), 0xFF808080u);
    }
}

// A bitmap brush shrunk past what the library can sample (100,000 pixels
// of it in one device pixel) paints its average colour, and the target
// stays usable.
TEST(RenderTarget, BitmapsShrunkPastSamplingPaintTheirAverage)
{
    Canvas canvas(20, 10);
    std::shared_ptr<Bitmap> cell;
    ASSERT_EQ(Bitmap::Create(2, 1, kFormatPargb32, &cell), kOk);
    reinterpret_cast<uint32_t*>(cell->Data())[0] = 0xFF000000u;
    reinterpret_cast<uint32_t*>(cell->Data())[1] = 0xFFFFFFFFu;
    std::shared_ptr<Brush> tiny;
    ASSERT_EQ(Brush::CreateBitmap(cell, 1, {kInterpolationGood, 1, 1}, {1e-5f, 0, 0, 1e-5f, 0, 0}, &tiny), kOk);
    ASSERT_EQ(canvas.target->FillGeometry(Rect(0, 0, 10, 10), *tiny), kOk);
    ASSERT_EQ(canvas.target->FillGeometry(Rect(10, 0, 20, 10), *Solid(0xFFFF0000)), kOk);
    const PngProbe png = canvas.Png("shrunk-bitmap");
    EXPECT_NEAR(png.Channel(5, 5, 16), 127, 2);
    EXPECT_NEAR(png.Channel(5, 5, 0), 127, 2);
    EXPECT_EQ(png.At(15, 5), 0xFFFF0000u);
}

// A one-bit stencil of 5 x 4 pixels in a checker-like pattern, as a Type 3
// bitmap glyph would give.
std::shared_ptr<Bitmap> GlyphStencil()
{
    std::shared_ptr<Bitmap> stencil;
    EXPECT_EQ(Bitmap::Create(5, 4, kFormatMask1, &stencil), kOk);
    BitmapLock lock{};
    EXPECT_EQ(stencil->Lock(nullptr, kLockWrite, &lock), kOk);
    const uint8_t rows[4] = {0x50, 0xA8, 0x20, 0xD8};
    for (int y = 0; y < 4; ++y) {
        lock.data[y * lock.stride] = rows[y];
    }
    stencil->Unlock();
    return stencil;
}

// Masked drawings cover only the pixels they can touch. Each scene is drawn
// twice: directly, and with each drawing in a layer over the whole target
// composited through the same masks (the layer's mask covers every pixel);
// both must give the same pixels.
TEST(RenderTarget, MaskedDrawingsMatchTheWholeTargetMask)
{
    using Draw = std::function<void(RenderTarget&)>;
    const std::shared_ptr<Bitmap> stencil = GlyphStencil();
    std::shared_ptr<Bitmap> photo;
    ASSERT_EQ(Bitmap::Create(3, 2, kFormatPargb32, &photo), kOk);
    for (int i = 0; i < 6; ++i) {
        reinterpret_cast<uint32_t*>(photo->Data() + (i / 3) * photo->Stride())[i % 3] =
            0xFF000000u | uint32_t(i * 40) << 16 | uint32_t(255 - i * 40);
    }
    const GMatrix glyph{9.2f, 0, 0, -11.7f, 13.3f, 19.3f};
    const GMatrix turned{20 * 0.8f, 20 * 0.6f, -20 * 0.6f, 20 * 0.8f, 30.5f, 4.25f};
    const auto stencilMask = [&](const GMatrix& place) {
        std::shared_ptr<Brush> brush;
        // The stencil's pixels fill the unit square of `place`, first row on top.
        const GMatrix toUnit{1.0f / 5, 0, 0, -1.0f / 4, 0, 1};
        GMatrix m{
            toUnit.a * place.a, 0, 0, toUnit.d * place.d, place.e + toUnit.f * place.c, place.f + toUnit.f * place.d};
        EXPECT_EQ(Brush::CreateBitmap(stencil, 1, {kInterpolationNearest, 0, 0}, m, &brush), kOk);
        return brush;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, std::shared_ptr<Brush>>> masks;
        GMatrix transform;
        std::vector<Draw> draws;
        // Device pixels, set before the masks; whole pixels, as a layer clipped
        // on a fractional edge takes that edge's coverage once more.
        GRect clip = {0, 0, 48, 40};
    };
    const std::vector<Case> cases = {
        {"glyph", {{kMaskStencil, stencilMask(glyph)}}, glyph, {[](RenderTarget& t) {
             t.FillRectangle({0, 0, 1, 1}, *Solid(0xFF0000FF));
         }}},
        {"turned-star", {{kMaskAlpha, Solid(0xA0000000)}, {kMaskLuminosity, Solid(0xFF606060)}},
            {turned.a / 20 * 0.4f, turned.b / 20 * 0.4f, turned.c / 20 * 0.4f, turned.d / 20 * 0.4f, 30.5f, 4.25f},
            {[](RenderTarget& t) { t.FillGeometry(Star(), *Solid(0xFF00A000)); }}},
        {"bitmap-half-opacity", {{kMaskStencil, stencilMask(glyph)}}, turned,
            {[&](RenderTarget& t) { t.DrawBitmap(*photo, 0.5f); }}},
        // A small drawing first, then larger ones under the same masks.
        {"growing", {{kMaskStencil, stencilMask({40, 0, 0, -36, 2, 38})}}, {},
            {[](RenderTarget& t) {
                 t.FillRectangle({20.5f, 20.5f, 22, 23}, *Solid(0xFFFF0000));
             },
                [](RenderTarget& t) {
                    t.FillRectangle({3, 3, 41, 37}, *Solid(0x8000FF00));
                },
                [](RenderTarget& t) {
                    t.FillRectangle({-10, -10, 100, 8}, *Solid(0xFF0000FF));
                },
                [](RenderTarget& t) {
                    t.FillRectangle({30.25f, 1, 31, 2}, *Solid(0xFF000000));
                }}},
        // Strokes are grouped over their path's box grown by the pen's
        // reach: the star's miter tips and a hairline lose no pixel to it.
        {"strokes", {{kMaskAlpha, Solid(0xC0000000)}},
            {turned.a / 20 * 0.35f, turned.b / 20 * 0.35f, turned.c / 20 * 0.35f, turned.d / 20 * 0.35f, 28.5f, 3.25f},
            {[](RenderTarget& t) {
                 const StrokeParameters miters{0, 0, 10, 0, {}, 0};
                 t.StrokeGeometry(Star(), *Solid(0xFF2040FF), 10, &miters);
             },
                [](RenderTarget& t) {
                    const StrokeParameters squares{2, 2, 10, 0, {}, 0};
                    t.StrokeGeometry(Rect(20, 20, 40, 40), *Solid(0xFFFF2000), 7, &squares);
                },
                [](RenderTarget& t) { t.StrokeGeometry(Rect(-10, 10, 120, 60), *Solid(0xFF000000), 0, nullptr); }}},
        {"clipped-and-off-target", {{kMaskAlpha, Solid(0xC0000000)}}, {1, 0, 0, 1, -3.5f, -2.5f},
            {[](RenderTarget& t) { t.FillGeometry(Rect(-20, -20, 60, 12.5f), *Solid(0xFF804020)); },
                [](RenderTarget& t) { t.StrokeGeometry(Rect(5, 5, 25, 25), *Solid(0xFF2040FF), 3, nullptr); }},
            {7, 0, 27, 28}},
    };
    for (const Case& c : cases) {
        Canvas direct(48, 40, 0xFFE0E0E0);
        Canvas reference(48, 40, 0xFFE0E0E0);
        for (Canvas* canvas : {&direct, &reference}) {
            RenderTarget& t = *canvas->target;
            t.PushState();
            ASSERT_EQ(t.ClipRectangle(c.clip, 0), kOk);
            for (const auto& mask : c.masks) {
                ASSERT_EQ(t.SetShapeMask(mask.first, mask.second), kOk);
            }
            for (const Draw& draw : c.draws) {
                if (canvas == &reference) {
                    t.SetTransform(nullptr);
                    ASSERT_EQ(t.BeginLayer({{0, 0, 48, 40}, 1, 1, 0}), kOk);
                }
                t.SetTransform(&c.transform);
                draw(t);
                if (canvas == &reference) {
                    ASSERT_EQ(t.EndLayer(), kOk);
                }
            }
            ASSERT_EQ(t.PopState(), kOk);
        }
        const PngProbe a = direct.Png(std::string("masked-") + c.name);
        const PngProbe b = reference.Png(std::string("masked-") + c.name + "-reference");
        int differing = 0;
        int painted = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 48; ++x) {
                differing += a.At(x, y) != b.At(x, y) ? 1 : 0;
                painted += a.At(x, y) != 0xFFE0E0E0u ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << c.name;
        EXPECT_GT(painted, 0) << c.name;
    }
}

TEST(RenderTarget, TargetsOnOtherFormatsWriteBackAtEndPaint)
{
    std::shared_ptr<Bitmap> gray;
    ASSERT_EQ(Bitmap::Create(4, 4, kFormatGray8, &gray), kOk);
    std::shared_ptr<RenderTarget> target;
    ASSERT_EQ(RenderTarget::CreateForBitmap(gray, &target), kOk);
    ASSERT_EQ(target->BeginPaint(), kOk);
    target->Clear(0xFFFFFFFF);
    target->FillRectangle({0, 0, 2, 4}, *Solid(0xFF000000));
    ASSERT_EQ(target->EndPaint(), kOk);
    EXPECT_EQ(gray->PixelAt(1, 1), 0xFF000000u);
    EXPECT_EQ(gray->PixelAt(3, 1), 0xFFFFFFFFu);
}

} // namespace

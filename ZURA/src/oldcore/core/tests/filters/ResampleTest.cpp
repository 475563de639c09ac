// Image resampling kernels: nearest sample, area average, cubic B-spline.
#include "graphics/ColorSpace.h"
#include "graphics/Image.h"
#include "graphics/Resample.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::shared_ptr<Core::Image> Grey(int32_t w, int32_t h, const std::vector<int>& samples, int32_t bits = 8)
{
    auto image = std::make_shared<Core::Image>(w, h, bits, std::make_shared<Core::ColorSpaceDeviceGray>(),
        Core::Image::DecodePairs{}, 0, false, false);
    const float max = float((1 << bits) - 1);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            image->SetPixel(x, y, {float(samples[size_t(y * w + x)]) / max});
    return image;
}

std::vector<int> Samples(const Core::Image& image)
{
    std::vector<int> out;
    const float max = float((1 << image.GetBitsPerComponent()) - 1);
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x)
            out.push_back(int(std::lround(image.GetPixel(x, y)[0] * max)));
    return out;
}

} // namespace

TEST(Resample, ImagePixelsRoundTripAtEveryDepth)
{
    for (int32_t bits : {1, 2, 4, 8, 16}) {
        const int max = (1 << bits) - 1;
        const auto image = Grey(5, 2, {0, max, 1 % (max + 1), max / 2, max, 0, 0, max, 1, 0}, bits);
        EXPECT_EQ(Samples(*image), (std::vector<int>{0, max, 1 % (max + 1), max / 2, max, 0, 0, max, 1, 0})) << bits;
    }
    // /Decode pairs invert the mapping.
    Core::Image inverted(1, 1, 8, std::make_shared<Core::ColorSpaceDeviceGray>(), {{1.0f, 0.0f}}, 0, false, false);
    inverted.SetPixel(0, 0, {0.0f});
    EXPECT_EQ(inverted.GetSamples(Core::Image::kRead)[0], 255);
    Core::Image tooLarge(1 << 20, 1 << 20, 8, std::make_shared<Core::ColorSpaceDeviceRgb>(), {}, 0, false, false);
    EXPECT_EQ(tooLarge.GetDataSize(), 0);
    EXPECT_EQ(tooLarge.GetSamples(Core::Image::kWrite), nullptr);
}

TEST(Resample, AreaAveragesWhatEachTargetPixelCovers)
{
    // Halving a 4 x 4 image averages each 2 x 2 block exactly.
    const auto src = Grey(4, 4, {0, 40, 100, 100, 80, 120, 100, 100, 200, 200, 0, 4, 200, 200, 8, 12});
    const auto half = Core::ResampleArea(2, 2, src);
    ASSERT_TRUE(half);
    EXPECT_EQ(Samples(*half), (std::vector<int>{60, 100, 200, 6}));
    // Three pixels to two: the middle pixel counts half for each (sx = 1.5).
    const auto row = Core::ResampleArea(2, 1, Grey(3, 1, {0, 90, 180}));
    EXPECT_EQ(Samples(*row), (std::vector<int>{30, 150}));
}

TEST(Resample, NearestSamplesTheCentres)
{
    const auto row = Core::ResampleNearest(2, 1, Grey(4, 1, {10, 20, 30, 40}));
    ASSERT_TRUE(row);
    EXPECT_EQ(Samples(*row), (std::vector<int>{20, 40}));
    EXPECT_EQ(row->GetBitsPerComponent(), 8);
    EXPECT_EQ(row->GetColorSpace()->GetComponentCount(), 1);
}

TEST(Resample, CubicUsesTheBSplineWeights)
{
    // A constant image stays constant, the first row and column included
    // (the weights always add up to 1).
    const auto flat = Core::ResampleBicubic(3, 2, Grey(6, 4, std::vector<int>(24, 77)));
    ASSERT_TRUE(flat);
    // (Stored samples are truncated, so float rounding may cost one step.)
    for (int v : Samples(*flat))
        EXPECT_NEAR(v, 77, 1);
    // At scale 1 every position lies half-way (fraction 0.5): the columns
    // X-1 .. X+2 weigh 1/48, 23/48, 23/48, 1/48; a single bright column shows its weight.
    const auto spike = Core::ResampleBicubic(4, 1, Grey(4, 1, {0, 0, 240, 0}));
    ASSERT_TRUE(spike);
    // Target 2: x = 1.5, X = 1, dx = 0.5 -> column 2 weighs R(1 - 0.5) = 23/48.
    EXPECT_NEAR(Samples(*spike)[2], 115, 1);
    // Target 3: x = 2.5, X = 2, dx = 0.5 -> column 2 weighs R(0 - 0.5) = 23/48 too.
    EXPECT_NEAR(Samples(*spike)[3], 115, 1);
    // Target 0: x = -0.5, X = -1, dx = 0.5 -> column 2 is X + 3, outside the window.
    EXPECT_EQ(Samples(*spike)[0], 0);
    // Target 1: x = 0.5, X = 0 -> column 2 is X + 2 and weighs R(2 - 0.5) = 1/48.
    EXPECT_NEAR(Samples(*spike)[1], 5, 1);
}

TEST(Resample, RefusesUnusableInput)
{
    EXPECT_EQ(Core::ResampleNearest(1, 1, nullptr), nullptr);
    EXPECT_EQ(Core::ResampleArea(0, 1, Grey(2, 2, {1, 2, 3, 4})), nullptr);
}

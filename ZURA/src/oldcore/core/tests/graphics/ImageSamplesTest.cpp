// Packed samples at every depth, conversion to RGB and one byte per pixel,
// and downsampling by resolution.
#include "font_test_util.h"
#include "graphics/ColorSpace.h"
#include "graphics/DefaultProfiles.h"
#include "graphics/Image.h"
#include "graphics/ImageConversion.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Core;

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ImageSamples, PackedLayoutAtEveryDepth)
{
    // 1-bit grey, 10 pixels wide: 2 bytes a row; pixel 9 is byte 1, bit 6.
    Image bits(10, 3, 1, ColorSpaceDeviceGray::Get(), {}, 1, false, false);
    EXPECT_EQ(bits.GetRowBytes(), 2);
    EXPECT_EQ(bits.GetDataSize(), 6);
    bits.SetPixel(9, 0, {1.0f});
    EXPECT_EQ(bits.GetSamples()[1], 0x40);
    // A 4-bit sample at index 3 is the low nibble of byte 1.
    Image nibbles(4, 1, 4, ColorSpaceDeviceGray::Get(), {}, 1, false, false);
    nibbles.SetPixel(3, 0, {1.0f});
    EXPECT_EQ(nibbles.GetSamples()[1], 0x0F);
    // 16-bit samples keep the file's byte order.
    Image deep(1, 1, 16, ColorSpaceDeviceGray::Get(), {}, 1, false, false);
    deep.SetPixel(0, 0, {1.0f});
    EXPECT_EQ(Bytes(deep.GetSamples(), deep.GetSamples() + 2), (Bytes{0xFF, 0xFF}));
    // Depths without accessors, missing colour spaces and sizes beyond the
    // decode limit have no samples; pixels outside the image are ignored.
    EXPECT_EQ(Image(4, 4, 3, ColorSpaceDeviceGray::Get(), {}, 1, false, false).GetDataSize(), 0);
    EXPECT_EQ(Image(4, 4, 8, nullptr, {}, 1, false, false).GetDataSize(), 0);
    Image huge(60000, 60000, 8, ColorSpaceDeviceRgb::Get(), {}, 1, false, false);
    EXPECT_EQ(huge.GetSamples(Image::kWrite), nullptr);
    bits.SetPixel(10, 0, {1.0f});
    bits.SetPixel(-1, 0, {1.0f});
    EXPECT_EQ(bits.GetPixel(10, 0), std::vector<float>{0.0f});
}

TEST(ImageSamples, ConversionToRgbAndBytes)
{
    // Images convert through their colour space's profiles.
    fonttest::UseBuildResources();
    ASSERT_TRUE(InitColorProfiles());
    ColorSpaceDeviceGray::Get()->ClearCaches();
    ColorSpaceDeviceRgb::Get()->ClearCaches();
    ColorSpaceDeviceCmyk::Get()->ClearCaches();
    // 1-bit grey: 1 is white, 0 black; /Decode [1 0] turns them round.
    for (bool inverted : {false, true}) {
        Image image(2, 1, 1, ColorSpaceDeviceGray::Get(),
            inverted ? Image::DecodePairs{{1.0f, 0.0f}} : Image::DecodePairs{}, 1, false, false);
        image.GetSamples(Image::kWrite)[0] = 0x80; // pixel 0 is 1, pixel 1 is 0
        uint8_t rgb[6];
        ConvertImageSamples(image, rgb, 6);
        const uint8_t first = inverted ? 0 : 255;
        EXPECT_EQ(Bytes(rgb, rgb + 6),
            (Bytes{first, first, first, uint8_t(255 - first), uint8_t(255 - first), uint8_t(255 - first)}));
    }
    // 8-bit RGB is copied as it is.
    Image rgbImage(2, 1, 8, ColorSpaceDeviceRgb::Get(), {}, 1, false, false);
    const Bytes samples = {1, 2, 3, 250, 251, 252};
    rgbImage.FillSamples(samples.data(), 6);
    uint8_t out[8] = {};
    ConvertImageSamples(rgbImage, out, 8);
    EXPECT_EQ(Bytes(out, out + 6), samples);
    // 4-bit grey unpacks to one byte per pixel, x 255 / 15.
    Image grey(3, 1, 4, ColorSpaceDeviceGray::Get(), {}, 1, false, false);
    grey.GetSamples(Image::kWrite)[0] = 0x0F;
    grey.GetSamples()[1] = 0x80;
    uint8_t bytes[3];
    UnpackImageSamples(grey, bytes, 3);
    EXPECT_EQ(Bytes(bytes, bytes + 3), (Bytes{0, 255, 136}));
}

TEST(ImageSamples, ResampleByResolution)
{
    auto image =
        std::make_shared<Image>(300, 200, 8, ColorSpaceDeviceGray::Get(), Image::DecodePairs{}, 1, false, false);
    image->SetResolution(300, 300);
    image->GetSamples(Image::kWrite);
    for (int32_t method : {0, 1, 2}) {
        auto half = ResampleImage(image, method, 150, 150);
        ASSERT_TRUE(half);
        EXPECT_EQ(half->GetWidth(), 150);
        EXPECT_EQ(half->GetHeight(), 100);
        EXPECT_EQ(half->GetResolutionX(), 150.0f);
    }
    // Never upsampled; never below one pixel.
    EXPECT_EQ(ResampleImage(image, 1, 600, 600)->GetWidth(), 300);
    EXPECT_EQ(ResampleImage(image, 1, 0.5f, 0.5f)->GetWidth(), 1);
}

} // namespace

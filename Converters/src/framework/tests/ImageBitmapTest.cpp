// Images turned into bitmaps: the pixel format follows the kind of image,
// and the pixels are the image's samples read through its colour space.
#include "converter/ImageBitmap.h"

#include "graphics/ColorSpace.h"
#include "graphics/Image.h"

#include <graphics/Bitmap.h>
#include <graphics/GraphicsTypes.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds an image and copies the packed sample bytes into it. The copy stops at the shorter of the
// two sizes, so a vector that is too long is cut and one that is too short leaves the remaining
// samples unwritten.
std::shared_ptr<Core::Image> MakeImage(int32_t width, int32_t height, int32_t bits,
    std::shared_ptr<Core::ColorSpace> space, const std::vector<uint8_t>& samples, bool mask = false,
    Core::Image::DecodePairs decode = {})
{
    auto image =
        std::make_shared<Core::Image>(width, height, bits, std::move(space), std::move(decode), 0, mask, false);
    uint8_t* data = image->GetSamples(Core::Image::kWrite);
    EXPECT_NE(data, nullptr);
    // EXPECT_NE records a failure but lets the function go on, so the null check is still needed
    // before the copy.
    if (data)
        std::memcpy(data, samples.data(), std::min<size_t>(samples.size(), size_t(image->GetDataSize())));
    return image;
}

// Returns the first rowBytes of each row, joined without padding, so row y starts at index y *
// rowBytes. rowBytes must not exceed what a row holds.
std::vector<uint8_t> LockedBytes(graphics::Bitmap& bitmap, int32_t rowBytes)
{
    graphics::BitmapLock lock{};
    EXPECT_EQ(bitmap.Lock(nullptr, graphics::kLockRead, &lock), 0);
    std::vector<uint8_t> bytes;
    // Rows are stepped by the stride, which may be larger than the bytes wanted from each row.
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        bytes.insert(bytes.end(), lock.data + y * lock.stride, lock.data + y * lock.stride + rowBytes);
    // The bytes are copied out by now; the locked pointer must not be used past this point.
    bitmap.Unlock();
    return bytes;
}

struct ImageCase {
    std::string name;
    std::shared_ptr<Core::Image> image;
    // Null means no colour key. The pointer is not owned, so the ranges must outlive the case.
    const Converter::ColorKeyRanges* ranges;
    int32_t format;
    // Straight 0xAARRGGBB, row by row.
    std::vector<uint32_t> pixels;
};

TEST(ImageToBitmapTest, PicksTheFormatByImageKindAndKeepsThePixels)
{
    const auto gray = Core::ColorSpaceDeviceGray::Get();
    const auto rgb = Core::ColorSpaceDeviceRgb::Get();
    auto indexed = std::make_shared<Core::ColorSpaceIndexed>();
    // The length is given because the palette has zero bytes, at which a plain C string would end.
    // Each entry takes three bytes: index 2 reads 00 00 ff, which is blue.
    indexed->Set(rgb, 2, std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff", 9));
    // Components 10..20 of red and anything of green and blue are keyed out.
    const Converter::ColorKeyRanges key = {{10, 20}, {0, 255}, {0, 255}};

    // Each row starts on a new byte, high bit first: 0xa0 gives 1, 0, 1 and 0x40 gives 0, 1, 0.
    // Four-bit samples widen to eight, so 15 becomes 0xff. Key ranges include both ends: red 10 is
    // keyed out, while 21 stays as 0x15.
    const std::vector<ImageCase> cases = {
        {"one-bit grey", MakeImage(3, 2, 1, gray, {0xa0, 0x40}), nullptr, graphics::kFormatGray1,
            {0xffffffff, 0xff000000, 0xffffffff, 0xff000000, 0xffffffff, 0xff000000}},
        {"one-bit grey decoded 1 to 0", MakeImage(3, 1, 1, gray, {0xa0}, false, {{1, 0}}), nullptr,
            graphics::kFormatGray1, {0xff000000, 0xffffffff, 0xff000000}},
        {"eight-bit grey", MakeImage(2, 1, 8, gray, {0x00, 0x80}), nullptr, graphics::kFormatGray8,
            {0xff000000, 0xff808080}},
        {"four-bit grey", MakeImage(2, 1, 4, gray, {0x0f}), nullptr, graphics::kFormatGray8, {0xff000000, 0xffffffff}},
        {"indexed with its palette", MakeImage(3, 1, 8, indexed, {2, 0, 1}), nullptr, graphics::kFormatIndexed8,
            {0xff0000ff, 0xffff0000, 0xff00ff00}},
        {"device colour", MakeImage(2, 1, 8, rgb, {0x10, 0x20, 0x30, 0xff, 0x80, 0x00}), nullptr,
            graphics::kFormatBgr24, {0xff102030, 0xffff8000}},
        {"colour-keyed", MakeImage(3, 1, 8, rgb, {15, 1, 2, 21, 1, 2, 10, 200, 100}), &key, graphics::kFormatArgb32,
            {0x00000000, 0xff150102, 0x00000000}},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string diagnostic;
        const auto bitmap = Converter::ImageToBitmap(*c.image, c.ranges, &diagnostic);
        // Stops here on null, since the lines below dereference the bitmap.
        ASSERT_NE(bitmap, nullptr) << diagnostic;
        EXPECT_EQ(bitmap->Format(), c.format);
        // Must hold before the loops, which index the expected pixels by the bitmap's own size.
        ASSERT_EQ(size_t(bitmap->Width() * bitmap->Height()), c.pixels.size());
        for (int32_t y = 0; y < bitmap->Height(); ++y) {
            for (int32_t x = 0; x < bitmap->Width(); ++x) {
                const uint32_t got = bitmap->PixelAt(x, y);
                const uint32_t want = c.pixels[size_t(y * bitmap->Width() + x)];
                // A masked-out pixel's colour does not matter.
                if ((want >> 24) == 0)
                    EXPECT_EQ(got >> 24, 0u) << x << "," << y;
                else
                    EXPECT_EQ(got, want) << std::hex << x << "," << y;
            }
        }
    }
}

TEST(ImageToBitmapTest, StencilMasksKeepTheirBitsAndImagesWithoutColourSpaceGiveNothing)
{
    // A stencil mask is a one-bit mask: 0 paints, 1 masks out, as in the
    // image with the default decoding; a decoding of [1 0] turns it over.
    const auto stencil = MakeImage(10, 2, 1, nullptr, {0xc3, 0x40, 0x0f, 0x80}, true);
    auto bitmap = Converter::ImageToBitmap(*stencil, nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Format(), graphics::kFormatMask1);
    // Ten one-bit pixels need two bytes a row, so the second row starts at bits[2].
    std::vector<uint8_t> bits = LockedBytes(*bitmap, 2);
    EXPECT_EQ(bits[0], 0xc3);
    // Only the top two bits are pixels 8 and 9; the other six are padding and are masked off.
    EXPECT_EQ(bits[1] & 0xc0, 0x40);
    EXPECT_EQ(bits[2], 0x0f);
    EXPECT_EQ(bits[3] & 0xc0, 0x80);
    const auto inverted = MakeImage(8, 1, 1, nullptr, {0xc3}, true, {{1, 0}});
    bitmap = Converter::ImageToBitmap(*inverted, nullptr);
    ASSERT_NE(bitmap, nullptr);
    // 0xc3 is 11000011, and turned over it is 00111100, or 0x3c.
    EXPECT_EQ(LockedBytes(*bitmap, 1)[0], 0x3c);

    // Neither a stencil nor colour-keyed, and no colour space: there are no
    // samples to read, whether keyed or not.
    const Converter::ColorKeyRanges key = {{0, 0}};
    Core::Image bare(4, 4, 8, nullptr, {}, 0, false, false);
    // The cast gives both list entries the same pointer type, without which the list would not
    // compile.
    for (const Converter::ColorKeyRanges* ranges : {static_cast<const Converter::ColorKeyRanges*>(nullptr), &key}) {
        std::string diagnostic;
        EXPECT_EQ(Converter::ImageToBitmap(bare, ranges, &diagnostic), nullptr);
        // A refusal must also leave a message for the caller.
        EXPECT_FALSE(diagnostic.empty());
    }
    // An image of no size gives nothing.
    Core::Image empty(0, 3, 8, Core::ColorSpaceDeviceGray::Get(), {}, 0, false, false);
    EXPECT_EQ(Converter::ImageToBitmap(empty, nullptr), nullptr);
}

} // namespace

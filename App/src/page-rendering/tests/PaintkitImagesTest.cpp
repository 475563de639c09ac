// Images through "PaintkitService": the bytes each decoding path writes,
// what drawn images, stencils and masks leave in the pixels, the images
// cache of a render context, and the interpolation choice.
#include "RenderTestSupport.h"

#include "ImageDecoding.h"
#include "ImagesCache.h"
#include "ModuleTables.h"
#include "TestSupport.h"

#include <service-common/ServiceObject.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace rendertest;

std::string ImageStream(const std::string& dictionary, const std::string& hex)
{
    const std::string data = hex + ">";
    return "<< /Type /XObject /Subtype /Image " + dictionary + " /Filter /ASCIIHexDecode /Length "
        + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

class PaintkitImagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitLibrary();
        service_ = sotest::Service("PaintkitService");
        ASSERT_TRUE(service_);
    }

    // The bytes of the bitmap DecodeImageXObject makes of object 100 (the
    // first `count` bytes of its first row); empty without a bitmap.
    std::vector<uint8_t> Decoded(const std::string& image, size_t count, const std::vector<std::string>& more = {})
    {
        const auto file = Scratch("decode") / "image.pdf";
        std::vector<std::string> extra = {image};
        extra.insert(extra.end(), more.begin(), more.end());
        WritePdf(file, {"q 100 0 0 100 0 0 cm /Im Do Q"}, "/XObject << /Im 100 0 R >>", extra);
        Document doc(file);
        PDEElement element = doc.FirstElement(0, PDE_ELEMENT_IMAGE);
        EXPECT_NE(element, nullptr);
        PDEXObject xobject = nullptr;
        HFT_PDE_READ(Read(), PDEImageGetXObject)(element, &xobject);
        Ptr bitmap;
        EXPECT_EQ(0, Call(service_.get(), kDecodeImageXObject, xobject, bitmap.Receive()));
        Release(xobject);
        Release(element);
        std::vector<uint8_t> bytes;
        if (!bitmap) {
            return bytes;
        }
        graphics::BitmapLock lock{};
        EXPECT_EQ(0, graphics_calls::bitmap::Lock(bitmap.get(), nullptr, graphics::kLockRead, &lock));
        bytes.assign(lock.data, lock.data + std::min<size_t>(count, size_t(lock.stride)));
        graphics_calls::bitmap::Unlock(bitmap.get());
        return bytes;
    }

    Canvas Draw(const std::string& content, const std::string& resources, const std::vector<std::string>& extra)
    {
        const auto file = Scratch("draw") / "page.pdf";
        WritePdf(file, {content}, resources, extra);
        Document doc(file);
        Canvas canvas;
        PDEContent c = doc.Content(0);
        const RenderParams params = canvas.Params();
        EXPECT_EQ(0, Call(service_.get(), kDrawContent, c, &params));
        Release(c);
        return canvas;
    }

    Ptr service_;
};

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t word = 0;
    if (bytes.size() >= at + 4) {
        std::memcpy(&word, bytes.data() + at, 4);
    }
    return word;
}

// Each pixel format's path writes the bytes the samples and Decode ask for.
TEST_F(PaintkitImagesTest, DecodingPathsWriteTheirBytes)
{
    struct Case {
        const char* what;
        std::string dictionary;
        std::string hex;
        std::vector<uint8_t> expected;
    };
    const std::string gray = "/ColorSpace /DeviceGray /Height 1 ";
    const std::string rgb = "/ColorSpace /DeviceRGB /Height 1 /Width 2 /BitsPerComponent 8 ";
    const Case cases[] = {
        {"1-bit gray, Decode [1 0]: bytes inverted", gray + "/Width 8 /BitsPerComponent 1 /Decode [1 0]", "A5", {0x5A}},
        {"1-bit gray, Decode [0 1]: the same bits", gray + "/Width 8 /BitsPerComponent 1 /Decode [0 1]", "A5", {0xA5}},
        {"1-bit gray without Decode", gray + "/Width 8 /BitsPerComponent 1", "3C", {0x3C}},
        {"8-bit RGB: blue, green, red", rgb, "102030405060", {0x30, 0x20, 0x10, 0x60, 0x50, 0x40}},
        {"8-bit RGB with Decode [0 1 0 1 0 1]: the same bytes", rgb + "/Decode [0 1 0 1 0 1]", "102030405060",
            {0x30, 0x20, 0x10, 0x60, 0x50, 0x40}},
        {"4-bit gray: 15 is 255, 7 is 119", gray + "/Width 2 /BitsPerComponent 4", "F7", {255, 119}},
        {"16-bit gray, most significant byte first", gray + "/Width 2 /BitsPerComponent 16", "4000FFFF", {63, 255}},
        {"2-bit gray", gray + "/Width 4 /BitsPerComponent 2", "1B", {0, 85, 170, 255}},
        {"8-bit gray, Decode [0.5 1]", gray + "/Width 2 /BitsPerComponent 8 /Decode [0.5 1]", "00FF", {127, 255}},
        {"2-bit Indexed past hival clamps to hival",
            "/ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] /Height 1 /Width 4 /BitsPerComponent 2", "1B",
            {0, 1, 1, 1}},
        {"16-bit RGB", "/ColorSpace /DeviceRGB /Height 1 /Width 1 /BitsPerComponent 16", "FFFF00008000", {127, 0, 255}},
        {"stencil with Decode [1 0]: bytes inverted", "/ImageMask true /Height 1 /Width 8 /Decode [1 0]", "0F", {0xF0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decoded(ImageStream(c.dictionary, c.hex), c.expected.size()), c.expected) << c.what;
    }
}

// A colour-keyed image is 32-bit: keyed pixels fully transparent, the
// others opaque. A key with too many pairs is not a key.
TEST_F(PaintkitImagesTest, ColorKeyMakesKeyedPixelsTransparent)
{
    const std::string rgb = "/ColorSpace /DeviceRGB /Height 1 /Width 2 /BitsPerComponent 8 ";
    const std::vector<uint8_t> keyed = Decoded(ImageStream(rgb + "/Mask [0 32 0 255 0 255]", "102030405060"), 8);
    EXPECT_EQ(Word(keyed, 0), 0u);
    EXPECT_EQ(Word(keyed, 4), 0xFF405060u);
    const std::vector<uint8_t> notAKey =
        Decoded(ImageStream(rgb + "/Mask [0 32 0 255 0 255 0 255]", "102030405060"), 3);
    EXPECT_EQ(notAKey, (std::vector<uint8_t>{0x30, 0x20, 0x10}));
}

// Sizes whose sample rows cannot be had give no bitmap, and nothing is read.
TEST_F(PaintkitImagesTest, ImagesWithoutReadableSamplesGiveNoBitmap)
{
    const char* dictionaries[] = {
        "/ColorSpace /DeviceGray /Width 100000 /Height 100000 /BitsPerComponent 8",
        "/ColorSpace /DeviceGray /Width 2 /Height 1 /BitsPerComponent 3",
        "/ColorSpace /DeviceGray /Width 0 /Height 1 /BitsPerComponent 8",
    };
    for (const char* dictionary : dictionaries) {
        EXPECT_TRUE(Decoded(ImageStream(dictionary, "FFFF"), 1).empty()) << dictionary;
    }
}

// Stencils take the fill colour (never the stroke colour) and fill alpha;
// /SMask and /Mask images of another pixel size cover exactly the image.
TEST_F(PaintkitImagesTest, StencilsAndMasksInThePixels)
{
    // Rows top to bottom: "01", "10"; 0 paints.
    const std::string stencil = ImageStream("/ImageMask true /Width 2 /Height 2", "4080");
    Canvas painted = Draw("1 0 0 rg 0 0 1 RG 100 0 0 100 0 0 cm /S Do", "/XObject << /S 100 0 R >>", {stencil});
    EXPECT_EQ(painted.At(25, 75), 0xFFFF0000u);
    EXPECT_EQ(painted.At(75, 75), 0xFFFFFFFFu);
    EXPECT_EQ(painted.At(25, 25), 0xFFFFFFFFu);
    EXPECT_EQ(painted.At(75, 25), 0xFFFF0000u);

    Canvas faint = Draw("/G gs 0 0 1 rg 100 0 0 100 0 0 cm /S Do",
        "/XObject << /S 100 0 R >> /ExtGState << /G << /ca 0.5 >> >>", {stencil});
    const uint32_t half = faint.At(25, 75);
    EXPECT_NEAR(int((half >> 16) & 0xFF), 127, 2) << std::hex << half;
    EXPECT_EQ(half & 0xFF, 0xFFu);

    // A red 1 x 1 image; its soft mask is 2 x 1 (left clear, right opaque),
    // its /Mask image 1 x 2 (top masked out).
    const std::string red = "/ColorSpace /DeviceRGB /Width 1 /Height 1 /BitsPerComponent 8 ";
    Canvas soft = Draw("100 0 0 100 0 0 cm /I Do", "/XObject << /I 100 0 R >>",
        {ImageStream(red + "/SMask 101 0 R", "FF0000"),
            ImageStream("/ColorSpace /DeviceGray /Width 2 /Height 1 /BitsPerComponent 8", "00FF")});
    EXPECT_EQ(soft.At(10, 50), 0xFFFFFFFFu);
    EXPECT_EQ(soft.At(90, 50), 0xFFFF0000u);
    Canvas masked = Draw("100 0 0 100 0 0 cm /I Do", "/XObject << /I 100 0 R >>",
        {ImageStream(red + "/Mask 101 0 R", "FF0000"), ImageStream("/ImageMask true /Width 1 /Height 2", "8000")});
    EXPECT_EQ(masked.At(50, 90), 0xFFFFFFFFu);
    EXPECT_EQ(masked.At(50, 10), 0xFFFF0000u);
    // With both, the soft mask rules.
    Canvas both = Draw("100 0 0 100 0 0 cm /I Do", "/XObject << /I 100 0 R >>",
        {ImageStream(red + "/SMask 101 0 R /Mask 102 0 R", "FF0000"),
            ImageStream("/ColorSpace /DeviceGray /Width 2 /Height 1 /BitsPerComponent 8", "00FF"),
            ImageStream("/ImageMask true /Width 1 /Height 2", "8000")});
    EXPECT_EQ(both.At(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(both.At(90, 90), 0xFFFF0000u);
}

// The first sample row is the top of the image's unit square, for inline
// images as for XObjects.
TEST_F(PaintkitImagesTest, InlineImagesDrawTopRowFirst)
{
    Canvas canvas = Draw("q 100 0 0 100 0 0 cm BI /W 1 /H 2 /CS /RGB /BPC 8 /F /AHx ID FF00000000FF> EI Q", "", {});
    EXPECT_EQ(canvas.At(50, 90), 0xFFFF0000u);
    EXPECT_EQ(canvas.At(50, 10), 0xFF0000FFu);
}

// A page drawn twice with one render context decodes each image once;
// after PurgeCaches it decodes them again. Every decoded bitmap put into
// the cache takes a new id of the process-wide "BitmapCache", so the ids a
// probe bitmap receives between drawings count the decodings.
TEST_F(PaintkitImagesTest, TheImagesCacheDecodesEachImageOncePerContext)
{
    const auto file = Scratch("cache") / "page.pdf";
    WritePdf(file,
        {"q 50 0 0 50 0 0 cm /I Do Q q 50 0 0 50 50 50 cm /I Do Q "
         "q 40 0 0 40 5 55 cm BI /W 1 /H 1 /CS /G /BPC 8 /F /AHx ID 80> EI Q"},
        "/XObject << /I 100 0 R >>",
        {ImageStream("/ColorSpace /DeviceRGB /Width 1 /Height 1 /BitsPerComponent 8 /SMask 101 0 R", "FF0000"),
            ImageStream("/ColorSpace /DeviceGray /Width 1 /Height 1 /BitsPerComponent 8", "FF")});
    Document doc(file);
    Ptr context;
    ASSERT_EQ(0, Call(service_.get(), kCreateRenderContext, context.Receive()));
    Ptr cache = sotest::Service("BitmapCache");
    ASSERT_TRUE(cache);
    Canvas probe;
    std::vector<int32_t> ids;
    const auto nextId = [&] {
        int32_t id = 0;
        EXPECT_EQ(0, graphics_calls::bitmap_cache::Add(cache.get(), probe.bitmap.get(), &id));
        ids.push_back(id);
        return id;
    };
    const auto draw = [&] {
        Canvas canvas;
        PDEContent content = doc.Content(0);
        const RenderParams params = canvas.Params(context.get());
        EXPECT_EQ(0, Call(service_.get(), kDrawContent, content, &params));
        Release(content);
        EXPECT_EQ(canvas.At(75, 75), 0xFFFF0000u);
    };
    const int32_t start = nextId();
    draw();
    const int32_t afterFirst = nextId();
    EXPECT_EQ(afterFirst - start - 1, 3) << "the image, its soft mask and the inline image, once each";
    draw();
    const int32_t afterSecond = nextId();
    EXPECT_EQ(afterSecond - afterFirst - 1, 0) << "the second drawing decodes nothing";
    ASSERT_EQ(0, Call(context.get(), 0));
    draw();
    EXPECT_EQ(nextId() - afterSecond - 1, 3) << "a purged cache decodes again";
    for (int32_t id : ids) {
        graphics_calls::bitmap_cache::Remove(cache.get(), id);
    }
}

// Drawn at half its size or less, an image of 8-bit colour samples is
// decoded smaller, each pixel the rounded mean of its block, in opaque
// premultiplied pixels of the drawing library's own format; palette indexes and stencils keep their size.
TEST_F(PaintkitImagesTest, DrawnSmallerImagesDecodeAsBlockMeans)
{
    paintkit::ModuleTables::Bind(); // the renderer's library, called here directly
    struct Case {
        const char* what;
        std::string dictionary;
        std::string hex;
        int32_t step;
        int32_t width;
        int32_t height;
        std::vector<uint32_t> pixels; // the first row
        bool softMask = false;
    };
    const Case cases[] = {
        {"RGB 4 x 2 at 1/2", "/ColorSpace /DeviceRGB /Width 4 /Height 2 /BitsPerComponent 8",
            "000000 020406 FF0000 FF0000 040404 060606 FF0000 FF0001", 2, 2, 1, {0xFF030404u, 0xFFFF0000u}},
        {"grey 3 x 1 at 1/2: the last block holds one sample",
            "/ColorSpace /DeviceGray /Width 3 /Height 1 /BitsPerComponent 8", "1020F0", 2, 2, 1,
            {0xFF181818u, 0xFFF0F0F0u}},
        {"grey with Decode [1 0]", "/ColorSpace /DeviceGray /Width 2 /Height 1 /BitsPerComponent 8 /Decode [1 0]",
            "0000", 2, 1, 1, {0xFFFFFFFFu}},
        {"grey at step 1: its size, premultiplied", "/ColorSpace /DeviceGray /Width 2 /Height 1 /BitsPerComponent 8",
            "10F0", 1, 2, 1, {0xFF101010u, 0xFFF0F0F0u}},
        {"Indexed keeps its size",
            "/ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] /Width 2 /Height 1 /BitsPerComponent 8", "0001", 2, 2,
            1, {}},
        {"a stencil keeps its size", "/ImageMask true /Width 16 /Height 1", "FF00", 4, 16, 1, {}},
        // A soft mask of any depth averages: coverage, which a mask of tens
        // of thousands of pixels a side gives at the size it is drawn.
        {"1-bit soft mask 16 x 2 at 1/8", "/ColorSpace /DeviceGray /Width 16 /Height 2 /BitsPerComponent 1",
            "F00F FF00", 8, 2, 1, {0xFFBFBFBFu, 0xFF404040u}, true},
        {"1-bit soft mask 5 x 1 at 1/3: bits across bytes",
            "/ColorSpace /DeviceGray /Width 5 /Height 1 "
            "/BitsPerComponent 1",
            "38", 3, 2, 1, {0xFF555555u, 0xFFFFFFFFu}, true},
        {"4-bit soft mask with Decode [1 0]",
            "/ColorSpace /DeviceGray /Width 2 /Height 1 /BitsPerComponent 4 "
            "/Decode [1 0]",
            "0F", 2, 1, 1, {0xFF7E7E7Eu}, true},
        {"a 1-bit image (not a mask) keeps its size",
            "/ColorSpace /DeviceGray /Width 16 /Height 1 "
            "/BitsPerComponent 1",
            "F00F", 8, 16, 1, {}},
    };
    for (const Case& c : cases) {
        const auto file = Scratch("drawn") / "image.pdf";
        WritePdf(file, {"q 100 0 0 100 0 0 cm /Im Do Q"}, "/XObject << /Im 100 0 R >>",
            {ImageStream(c.dictionary, c.hex)});
        Document doc(file);
        PDEElement element = doc.FirstElement(0, PDE_ELEMENT_IMAGE);
        ASSERT_NE(element, nullptr) << c.what;
        PDEXObject xobject = nullptr;
        HFT_PDE_READ(Read(), PDEImageGetXObject)(element, &xobject);
        const Ptr bitmap = paintkit::DecodeImageXObjectBitmap(sotest::Service("GraphicsService"), xobject,
            paintkit::DrawnDecode{c.step, true, c.softMask});
        Release(xobject);
        Release(element);
        ASSERT_TRUE(bitmap) << c.what;
        int32_t width = 0;
        int32_t height = 0;
        graphics_calls::bitmap::GetSize(bitmap.get(), &width, &height);
        EXPECT_EQ(width, c.width) << c.what;
        EXPECT_EQ(height, c.height) << c.what;
        if (c.pixels.empty()) {
            continue;
        }
        // Premultiplied as the drawing library keeps its own pixels, so
        // that it draws the bitmap in place rather than from a converted copy.
        int32_t format = 0;
        graphics_calls::bitmap::GetPixelFormat(bitmap.get(), &format);
        EXPECT_EQ(format, int32_t(graphics::kFormatPargb32)) << c.what;
        graphics::BitmapLock lock{};
        ASSERT_EQ(0, graphics_calls::bitmap::Lock(bitmap.get(), nullptr, graphics::kLockRead, &lock));
        std::vector<uint32_t> row(c.pixels.size());
        std::memcpy(row.data(), lock.data, row.size() * 4);
        graphics_calls::bitmap::Unlock(bitmap.get());
        EXPECT_EQ(row, c.pixels) << c.what;
    }
}

// A cache bounded to the bytes of two bitmaps keeps the two used last, each
// image under the step it was decoded at.
TEST_F(PaintkitImagesTest, TheImagesCacheKeepsWithinItsBytes)
{
    paintkit::ModuleTables::Bind();
    const auto file = Scratch("bound") / "page.pdf";
    const std::string gray = "/ColorSpace /DeviceGray /Width 1 /Height 1 /BitsPerComponent 8";
    WritePdf(file, {"/A Do /B Do /C Do"}, "/XObject << /A 100 0 R /B 101 0 R /C 102 0 R >>",
        {ImageStream(gray, "00"), ImageStream(gray, "80"), ImageStream(gray, "FF")});
    Document doc(file);
    std::vector<PDEXObject> images;
    PDEContent content = doc.Content(0);
    int32_t count = 0;
    HFT_PDE_READ(Read(), PDEContentGetNumElems)(content, &count);
    for (int32_t i = 0; i < count; ++i) {
        PDEElement element = nullptr;
        HFT_PDE_READ(Read(), PDEContentGetElem)(content, i, &element);
        PDEXObject xobject = nullptr;
        HFT_PDE_READ(Read(), PDEImageGetXObject)(element, &xobject);
        images.push_back(xobject);
        Release(element);
    }
    Release(content);
    ASSERT_EQ(images.size(), 3u);
    Canvas bitmaps; // 4 bytes a pixel, as the cache counts them
    int32_t w = 0;
    int32_t h = 0;
    graphics_calls::bitmap::GetSize(bitmaps.bitmap.get(), &w, &h);
    const int64_t one = int64_t(w) * h * 4;
    pdview::ImagesCache cache(2 * one);
    cache.PutXObject(images[0], 1, bitmaps.bitmap.get());
    cache.PutXObject(images[1], 1, bitmaps.bitmap.get());
    EXPECT_TRUE(cache.GetXObject(images[0], 1)) << "used again: now the most recent";
    EXPECT_FALSE(cache.GetXObject(images[0], 2)) << "another step is another entry";
    cache.PutXObject(images[2], 1, bitmaps.bitmap.get());
    EXPECT_EQ(cache.HeldBytes(), 2 * one);
    EXPECT_TRUE(cache.GetXObject(images[0], 1));
    EXPECT_FALSE(cache.GetXObject(images[1], 1)) << "the least recently used went";
    EXPECT_TRUE(cache.GetXObject(images[2], 1));
    pdview::ImagesCache tiny(one - 1);
    tiny.PutXObject(images[0], 1, bitmaps.bitmap.get());
    EXPECT_FALSE(tiny.GetXObject(images[0], 1)) << "a bitmap past the bound is not kept";
    EXPECT_EQ(tiny.HeldBytes(), 0);
    for (PDEXObject image : images) {
        Release(image);
    }
}

// The largest whole step that keeps the image at least as large as drawn.
TEST(ImageReduction, ChoosesTheLargestStepKeepingTheDrawnSize)
{
    struct Case {
        const char* what;
        int32_t width;
        int32_t height;
        graphics::GMatrix matrix;
        int32_t expected;
    };
    const Case cases[] = {
        {"7000 x 5000 on 1240 x 1754", 7000, 5000, {1240, 0, 0, -1754, 0, 1754}, 2},
        {"7000 x 5000 on 1240 x 885", 7000, 5000, {1240, 0, 0, -885, 0, 885}, 5},
        {"at its size", 100, 100, {100, 0, 0, 100, 0, 0}, 1},
        {"a little smaller", 100, 100, {60, 0, 0, 60, 0, 0}, 1},
        {"smaller one way only", 100, 100, {10, 0, 0, 100, 0, 0}, 1},
        {"turned a quarter, a tenth of its size", 100, 100, {0, 10, -10, 0, 0, 0}, 10},
        {"drawn under a pixel", 100, 100, {0.5f, 0, 0, 0.5f, 0, 0}, 1},
        {"flattened to nothing", 100, 100, {0, 0, 0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paintkit::ChooseDrawnStep(c.width, c.height, c.matrix), c.expected) << c.what;
    }
}

// Smooth unless magnified more than one and a half times both ways.
TEST(ImageInterpolation, ChoosesByMagnification)
{
    struct Case {
        const char* what;
        int32_t width;
        int32_t height;
        graphics::GMatrix matrix;
        int32_t expected;
    };
    const Case cases[] = {
        {"twice the pixel size", 10, 10, {20, 0, 0, 20, 5, 5}, 0},
        {"1.4 times", 10, 10, {14, 0, 0, 14, 0, 0}, 2},
        {"magnified one way only", 10, 10, {20, 0, 0, 10, 0, 0}, 2},
        {"1000 x 1000 on 100 x 100", 1000, 1000, {100, 0, 0, -100, 0, 100}, 2},
        {"1 x 1 over a page", 1, 1, {500, 0, 0, 700, 0, 0}, 0},
        {"turned a quarter, twice the size", 10, 10, {0, 20, -20, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paintkit::ChooseInterpolationMode(c.width, c.height, c.matrix), c.expected) << c.what;
    }
}

} // namespace

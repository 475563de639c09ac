// Bitmaps built into image XObjects and placed image elements through the
// document tables: the samples and soft mask of every pixel format read
// back, the bitmaps refused, the placement by resolution, and a placed
// image saved and judged by qpdf, poppler and mupdf.
#include "imagebuilder/ImageXObjectBuilder.h"

#include "DocgraphTestSupport.h"
#include "TestSupport.h"

#include <ZURA/PDEContentHFT.h>
#include <graphics/GraphicsSlots.h>
#include <graphics/GraphicsTypes.h>

#include <service-common/ErrorsStorage.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>
#include <support-proxy/GraphicsCalls.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace docgraphtest;
using Ptr = SODetails::BasicServiceObjectPtr;
using Bytes = std::vector<uint8_t>;

// A bitmap whose every answer the test sets: pixels, row distance, the
// size the lock reports, resolution, palette and a failing lock.
struct FakeBitmap {
    // The defaults describe a single BGR pixel at 72 dpi, so a test sets only the fields its case
    // is about.
    int32_t width = 1;
    int32_t height = 1;
    int32_t format = domainset::kPixelBgr24;
    float dpiX = 72;
    float dpiY = 72;
    Bytes pixels;
    // A 0 lets Fake work the row distance out from the pixels; any other value is reported as it
    // stands, even one that is negative or too small for a row.
    int32_t stride = 0;
    int64_t lockSize = -1; // the pixels' size unless set
    int32_t lockStatus = 0;
    Ptr palette;
    // Counts the locks that succeeded, so a test can demand exactly as many unlocks.
    int locks = 0;
    int unlocks = 0;

    int32_t GetPixelFormat(int32_t* out)
    {
        *out = format;
        return 0;
    }
    int32_t GetSize(int32_t* w, int32_t* h)
    {
        *w = width;
        *h = height;
        return 0;
    }
    int32_t GetResolutionX(float* out)
    {
        *out = dpiX;
        return 0;
    }
    int32_t GetResolutionY(float* out)
    {
        *out = dpiY;
        return 0;
    }
    int32_t SetPalette(ServiceObject*) { return 1; }
    // Share takes a reference of its own and Detach passes it to the caller, so the fake keeps its
    // palette. Without a palette the answer is null with status 0, not a failure.
    int32_t GetPalette(ServiceObject** out)
    {
        *out = Ptr::Share(palette.get()).Detach();
        return 0;
    }
    int32_t Lock(const graphics::GRectI*, int32_t, graphics::BitmapLock* out)
    {
        // The throw comes before the count, so a refused lock leaves both counters at 0 and no
        // unlock is expected for it.
        if (lockStatus != 0) {
            SO_THROW(lockStatus, u"The pixels cannot be locked.");
        }
        ++locks;
        out->data = pixels.data();
        // The size is unsigned 32-bit: the 2500000000 that one case claims fits here but not in an
        // int32_t, which is why lockSize is 64 bits wide and can still use -1 for "not set".
        out->size = uint32_t(lockSize >= 0 ? lockSize : int64_t(pixels.size()));
        out->stride = stride;
        return 0;
    }
    int32_t Unlock()
    {
        ++unlocks;
        return 0;
    }
    int32_t CopyFromBitmap(const void*, ServiceObject*, const graphics::GRectI*) { return 1; }
};

// The service's slot list wraps the plain struct into a ServiceObject, so the builder calls the
// fake through the same entries as a real bitmap.
template <class Impl>
using FakeInterface = typename SOImpl::SlotInterface<"GBitmap", void GRAPHICS_BITMAP_SLOTS(SO_SLOT_METHOD)>::type;
using FakeObject = SODetails::ServiceObjectCppTheConcrete<FakeInterface<FakeBitmap>, FakeBitmap>;

// What an image XObject holds, read back through the tables.
struct ImageRead {
    PDEImageAttrs attrs{};
    int32_t components = 0;
    Bytes samples;
    bool hasSoftMask = false;
    // Stays empty when the image has no soft mask, and so equals the empty alpha of a case that
    // expects none.
    Bytes softMask;
};

// Copies the samples out of the image's buffer, so the result outlives the image handle. A missing
// buffer or an empty size gives an empty vector, which then fails the comparison instead of
// reading through null.
Bytes SamplesOf(PDEXObject image, const PDEImageAttrs& attrs, int32_t components)
{
    // Rows end on a whole byte, so the bits are rounded up: 9 one-bit pixels give (9 + 7) / 8 = 2
    // bytes, and 2 RGB pixels of 8 bits give (48 + 7) / 8 = 6.
    const int64_t rowBytes = (int64_t(components) * attrs.bitsPerComponent * attrs.width + 7) / 8;
    uint8_t* buffer = nullptr;
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetSampleBuffer)(image, &buffer), PD_OK);
    if (buffer == nullptr || rowBytes <= 0 || attrs.height <= 0) {
        return {};
    }
    return {buffer, buffer + rowBytes * attrs.height};
}

// Reads the attributes first, because the width, height and depth together with the number of
// components decide how many bytes SamplesOf may take from the buffer. The soft mask goes through
// the same path as an image with one component.
ImageRead Read(PDEXObject image)
{
    ImageRead read;
    read.attrs.size = sizeof(PDEImageAttrs);
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetAttrs)(image, &read.attrs), PD_OK);
    // A PDF image mask has no colour space and one component, so the colour space is asked for
    // only when the mask flag is off.
    read.components = 1;
    if (read.attrs.imageMask == 0) {
        PDEColorSpace space = nullptr;
        EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetColorSpace)(image, &space), PD_OK);
        if (space != nullptr) {
            HFT_PDE_READ(PDEReadTable(), PDEColorSpaceGetNumComponents)(space, &read.components);
            ReleaseHandle(space);
        }
    }
    read.samples = SamplesOf(image, read.attrs, read.components);
    // An image without a soft mask still answers PD_OK and leaves this null; only a handle that
    // was given out is read and released.
    PDEXObject mask = nullptr;
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetSMask)(image, &mask), PD_OK);
    if (mask != nullptr) {
        read.hasSoftMask = true;
        PDEImageAttrs maskAttrs{};
        maskAttrs.size = sizeof(PDEImageAttrs);
        EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetAttrs)(mask, &maskAttrs), PD_OK);
        // PDF lets a soft mask differ in size from its image, but the builder writes one alpha for
        // each pixel, so both sizes must agree.
        EXPECT_EQ(maskAttrs.width, read.attrs.width);
        EXPECT_EQ(maskAttrs.height, read.attrs.height);
        EXPECT_EQ(maskAttrs.bitsPerComponent, 8);
        EXPECT_EQ(maskAttrs.imageMask, 0);
        read.softMask = SamplesOf(mask, maskAttrs, 1);
        ReleaseHandle(mask);
    }
    return read;
}

class ImageBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library is initialised before its two tables are fetched, and each test gets them
        // afresh.
        InitLibrary();
        tables_.read = PDEReadTable();
        tables_.write = PDEWriteTable();
    }
    // Wraps a bitmap description into a service object. A row distance of 0 becomes the bytes per
    // row: 6 pixel bytes over a height of 1 give 6. The check on the height keeps the division
    // away from 0 and from a negative height turned into a huge unsigned number.
    static Ptr Fake(FakeBitmap bitmap)
    {
        if (bitmap.stride == 0 && bitmap.height > 0) {
            bitmap.stride = int32_t(bitmap.pixels.size() / size_t(bitmap.height));
        }
        return FakeObject::Create(std::move(bitmap));
    }
    // The description was moved into the object, so the lock counters have to be read from there
    // and not from the test's own FakeBitmap.
    static FakeBitmap& State(const Ptr& fake) { return FakeObject::ImplOf(fake.get()); }
    // Makes a real palette of the graphics service. A colour is written 0xAARRGGBB: 0x80445566 has
    // alpha 0x80 and comes back as the samples 0x44, 0x55, 0x66.
    static Ptr Palette(const std::vector<uint32_t>& colours)
    {
        Ptr service = sotest::Service("GraphicsService");
        Ptr palette;
        EXPECT_EQ(graphics_calls::service::CreatePalette(service.get(), colours.data(), uint32_t(colours.size()),
                      palette.Receive()),
            0);
        return palette;
    }

    domainset::ImageBuilderTables tables_;
};

// Worked examples and one case per format: samples, depth, colour
// components, mask flag and soft mask.
TEST_F(ImageBuilderTest, EveryFormatGivesItsSamplesAndSoftMask)
{
    using namespace domainset;
    // The second colour is translucent, so an image using it needs a soft mask; the black and
    // white below are both opaque and must give none.
    const std::vector<uint32_t> twoColours{0xFF112233, 0x80445566};
    const std::vector<uint32_t> blackWhite{0xFF000000, 0xFFFFFFFF};
    struct Case {
        const char* name;
        int32_t format;
        int32_t width, height, stride; // stride 0: rows without a gap
        Bytes pixels;
        std::vector<uint32_t> palette; // empty: none
        int32_t components, bits;
        bool imageMask;
        // The expected rows follow each other without a gap, whatever the bitmap's row distance
        // is.
        Bytes samples;
        bool softMask;
        Bytes alpha;
    };
    // Un-premultiplying is colour x 255 / alpha, rounded down. Blue 64 at alpha 128 gives 127.5,
    // so 127, and green 128 gives 255; 10 at alpha 100 gives 25.5, so 25, while 200 gives 510 and
    // is held at 255. An alpha of 0 has nothing to divide by and gives black. Bytes between the
    // rows (77, 0xEE) must not turn up in the samples, and an index without a palette serves as
    // its own gray value.
    const Case cases[] = {
        {"bgr", kPixelBgr24, 2, 1, 0, {1, 2, 3, 4, 5, 6}, {}, 3, 8, false, {3, 2, 1, 6, 5, 4}, false, {}},
        {"straight opaque", kPixelBgra32, 2, 1, 0, {10, 20, 30, 255, 1, 2, 3, 255}, {}, 3, 8, false,
            {30, 20, 10, 3, 2, 1}, false, {}},
        {"straight translucent", kPixelBgra32, 2, 1, 0, {10, 20, 30, 255, 1, 2, 3, 128}, {}, 3, 8, false,
            {30, 20, 10, 3, 2, 1}, true, {255, 128}},
        {"premultiplied", kPixelPbgra32, 1, 1, 0, {64, 128, 0, 128}, {}, 3, 8, false, {0, 255, 127}, true, {128}},
        {"premultiplied clear", kPixelPbgra32, 1, 1, 0, {5, 6, 7, 0}, {}, 3, 8, false, {0, 0, 0}, true, {0}},
        // A colour above its alpha is limited to 255, not wrapped.
        {"premultiplied above alpha", kPixelPbgra32, 1, 1, 0, {200, 10, 255, 100}, {}, 3, 8, false, {255, 25, 255},
            true, {100}},
        {"bgrx", kPixelBgrx32, 1, 1, 0, {1, 2, 3, 9}, {}, 3, 8, false, {3, 2, 1}, false, {}},
        {"mask8", kPixelMask8, 3, 1, 4, {0, 128, 255, 77}, {}, 1, 8, true, {0, 128, 255}, false, {}},
        {"indexed8", kPixelIndexed8, 2, 1, 0, {1, 0}, twoColours, 3, 8, false, {0x44, 0x55, 0x66, 0x11, 0x22, 0x33},
            true, {0x80, 0xFF}},
        {"indexed8 without palette", kPixelIndexed8, 2, 1, 0, {128, 255}, {}, 3, 8, false,
            {128, 128, 128, 255, 255, 255}, false, {}},
        {"gray8", kPixelGray8, 2, 2, 4, {9, 8, 0, 0, 7, 6, 0, 0}, {}, 1, 8, false, {9, 8, 7, 6}, false, {}},
        {"mask1", kPixelMask1, 9, 2, 4, {0xA5, 0x80, 0xEE, 0xEE, 0x5A, 0x00, 0xEE, 0xEE}, {}, 1, 1, true,
            {0xA5, 0x80, 0x5A, 0x00}, false, {}},
        // Bit 7 of the first byte is the first pixel; pixel 9 is bit 6 of
        // the second.
        {"indexed1", kPixelIndexed1, 10, 1, 0, {0x80, 0x40}, blackWhite, 3, 8, false,
            {255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255},
            false, {}},
        {"gray1", kPixelGray1, 10, 1, 0, {0xC3, 0xFF}, {}, 1, 1, false, {0xC3, 0xFF}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBitmap bitmap;
        bitmap.width = c.width;
        bitmap.height = c.height;
        bitmap.format = c.format;
        bitmap.pixels = c.pixels;
        bitmap.stride = c.stride;
        if (!c.palette.empty()) {
            bitmap.palette = Palette(c.palette);
        }
        const Ptr fake = Fake(std::move(bitmap));
        PDEXObject image = nullptr;
        ASSERT_EQ(BuildImageXObject(fake.get(), tables_, &image), PD_OK);
        ASSERT_NE(image, nullptr);
        const ImageRead read = Read(image);
        // Read has copied everything, so the handle can go before the checks.
        ReleaseHandle(image);
        EXPECT_EQ(read.attrs.width, c.width);
        EXPECT_EQ(read.attrs.height, c.height);
        EXPECT_EQ(read.attrs.bitsPerComponent, c.bits);
        EXPECT_EQ(read.attrs.imageMask != 0, c.imageMask);
        EXPECT_EQ(read.components, c.components);
        EXPECT_EQ(read.samples, c.samples);
        EXPECT_EQ(read.hasSoftMask, c.softMask);
        EXPECT_EQ(read.softMask, c.alpha);
        // Colours and soft mask have to come out of a single lock, and that lock must be given
        // back.
        EXPECT_EQ(State(fake).locks, 1);
        EXPECT_EQ(State(fake).unlocks, 1);
    }
}

// Bitmaps that give no image: the status, nothing handed out, and the
// pixels unlocked whenever they were locked.
TEST_F(ImageBuilderTest, RefusedBitmapsGiveTheirStatusAndStayUnlocked)
{
    using namespace domainset;
    constexpr int32_t kHuge = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* name;
        int32_t width, height, format;
        int32_t stride;
        // With -1 the lock reports the six bytes the bitmap really has.
        int64_t lockSize;
        int32_t lockStatus;
        int32_t status;
        // Locks that a single call makes: 0 when the refusal comes before the pixels are needed or
        // the lock itself fails, 1 when the locked size or row distance is what rules the bitmap
        // out.
        int locks;
    };
    // Formats 0 and 11 lie just outside the enum's range. Two rows of 3 bytes need 6, one more
    // than the 5 the lock reports. Two BGR pixels need 6 bytes, so a row distance of 3 would make
    // the rows overlap. The last case claims exactly 50000 x 50000 = 2500000000 bytes, so it
    // passes the check against the lock and fails on the size of the image alone.
    const Case cases[] = {
        {"no width", 0, 1, kPixelBgr24, 3, -1, 0, 3, 0},
        {"negative height", 1, -4, kPixelBgr24, 3, -1, 0, 3, 0},
        {"format 0", 1, 1, 0, 3, -1, 0, kImageFormatNotSupported, 0},
        {"format 11", 1, 1, 11, 3, -1, 0, kImageFormatNotSupported, 0},
        {"lock fails", 1, 1, kPixelBgr24, 3, -1, 0x1234, 0x1234, 0},
        {"rows beyond the lock", 1, 2, kPixelBgr24, 3, 5, 0, 3, 1},
        {"negative row distance", 1, 2, kPixelBgr24, -3, -1, 0, 3, 1},
        {"rows overlapping", 2, 2, kPixelBgr24, 3, -1, 0, 3, 1},
        // The sizes of the image overflow nothing and allocate nothing:
        // its rows lie far beyond what the lock holds.
        {"huge", kHuge, kHuge, kPixelBgra32, 0x7FFFFFFF, -1, 0, 3, 1},
        // Pixels the lock says it holds, but more samples than the document
        // model makes a buffer for: refused before a row is read.
        {"beyond the model's buffers", 50000, 50000, kPixelGray8, 50000, 2500000000, 0, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBitmap bitmap;
        bitmap.width = c.width;
        bitmap.height = c.height;
        bitmap.format = c.format;
        // Only six bytes exist whatever a case claims, so a builder that read rows before it had
        // checked the sizes would run past them.
        bitmap.pixels = Bytes(6, 1);
        bitmap.stride = c.stride;
        bitmap.lockSize = c.lockSize;
        bitmap.lockStatus = c.lockStatus;
        const Ptr fake = Fake(std::move(bitmap));
        // The handle starts as a non-null value that is no image, so the null check below proves
        // that a failing call clears it.
        PDEXObject image = reinterpret_cast<PDEXObject>(fake.get());
        EXPECT_EQ(BuildImageXObject(fake.get(), tables_, &image), c.status);
        EXPECT_EQ(image, nullptr);
        PDEElement element = reinterpret_cast<PDEElement>(fake.get());
        EXPECT_EQ(CreateImageElement(fake.get(), tables_, &element), c.status);
        EXPECT_EQ(element, nullptr);
        // The bitmap went through two calls, one for the XObject and one for the element, and each
        // makes the case's number of locks.
        EXPECT_EQ(State(fake).locks, 2 * c.locks);
        EXPECT_EQ(State(fake).unlocks, State(fake).locks);
        // The failure is the thread's last error, for the entry that called.
        const ServiceObjectException* stored = SODetails::ErrorsStorage::FindForCurrentThread();
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->Code(), c.status);
        EXPECT_FALSE(stored->Message().empty());
    }

    // A bitmap that would build without trouble, so the status 3 below can come only from the null
    // argument or table.
    FakeBitmap one;
    one.pixels = {1, 2, 3};
    const Ptr fine = Fake(std::move(one));
    PDEXObject image = nullptr;
    EXPECT_EQ(BuildImageXObject(nullptr, tables_, &image), 3);
    EXPECT_EQ(BuildImageXObject(fine.get(), tables_, nullptr), 3);
    EXPECT_EQ(BuildImageXObject(fine.get(), {tables_.read, nullptr}, &image), 3);
    // Bitmap and result are both null here: the call must notice the missing result before it
    // tries to clear it.
    EXPECT_EQ(CreateImageElement(nullptr, tables_, nullptr), 3);
    EXPECT_EQ(image, nullptr);
}

// The element's matrix is the bitmap's size in points at its resolution; a
// resolution that cannot size anything counts as 72 dpi, so the content
// never holds an infinite or undefined number.
TEST_F(ImageBuilderTest, ElementIsSizedByTheResolution)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float dpiX, dpiY;
        // The expected width and height in points, size x 72 / dpi: 200 x 72 / 144 = 100 and 100 x
        // 72 / 300 = 24.
        float a, d;
    };
    // The first element names the type and the other braces convert to it. The resolution 1e-45 is
    // positive and finite, yet 100 x 72 divided by it exceeds the largest float (about 3.4e38), so
    // it has to fall back to 72 dpi like the zero, negative and non-finite ones.
    for (const Case c : {Case{144, 144, 100, 50}, {72, 36, 200, 200}, {0, 0, 200, 100}, {-96, 300, 200, 24},
             {nan, inf, 200, 100}, {-inf, 1e-45f, 200, 100}}) {
        SCOPED_TRACE(std::to_string(c.dpiX) + " x " + std::to_string(c.dpiY));
        FakeBitmap bitmap;
        bitmap.width = 200;
        bitmap.height = 100;
        // 200 pixels of 3 bytes in 100 rows: Fake turns the 60000 bytes into a row distance of
        // 600.
        bitmap.pixels = Bytes(size_t(200 * 3 * 100), 0);
        bitmap.dpiX = c.dpiX;
        bitmap.dpiY = c.dpiY;
        const Ptr fake = Fake(std::move(bitmap));
        PDEElement element = nullptr;
        ASSERT_EQ(domainset::CreateImageElement(fake.get(), tables_, &element), PD_OK);
        PDEMatrix matrix{};
        ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEElementGetMatrix)(element, &matrix), PD_OK);
        ReleaseHandle(element);
        EXPECT_FLOAT_EQ(matrix.a, c.a);
        EXPECT_FLOAT_EQ(matrix.d, c.d);
        EXPECT_TRUE(std::isfinite(matrix.a) && std::isfinite(matrix.d));
        EXPECT_EQ(matrix.b, 0);
        EXPECT_EQ(matrix.c, 0);
        EXPECT_EQ(matrix.e, 0);
        EXPECT_EQ(matrix.f, 0);
    }
}

// The numbers in front of the first "cm" of a content stream.
std::vector<double> FirstMatrix(const std::string& content)
{
    std::istringstream in(content);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;) {
        // Operands precede their operator in a content stream, so the six tokens before "cm" are
        // its matrix. For "q 100 0 0 50 0 0 cm" seven tokens are stored and the loop starts at
        // index 1, past the "q".
        if (token == "cm" && tokens.size() >= 6) {
            std::vector<double> numbers;
            for (size_t i = tokens.size() - 6; i < tokens.size(); ++i) {
                numbers.push_back(std::stod(tokens[i]));
            }
            return numbers;
        }
        tokens.push_back(token);
    }
    // No matrix gives an empty vector, which cannot equal the six numbers the caller expects.
    return {};
}

// A 200 x 100 straight-alpha bitmap of the graphics service at 144 dpi,
// placed on a page and saved: poppler lists an RGB image with a soft mask,
// mupdf shows it placed at 100 x 50 points, and the extracted pixels and
// alpha equal the bitmap's.
TEST_F(ImageBuilderTest, PlacedBitmapSavesAsRgbImageWithSoftMask)
{
    const int32_t width = 200;
    const int32_t height = 100;
    const Ptr service = sotest::Service("GraphicsService");
    const graphics::BitmapProps props{width, height, graphics::kFormatArgb32, 144, 144};
    Ptr bitmap;
    ASSERT_EQ(graphics_calls::service::CreateBitmap(service.get(), &props, bitmap.Receive()), 0);
    // The expected colours and alpha are collected while the bitmap is filled, in the red, green,
    // blue order of the extracted image and not in the bitmap's blue-first order.
    Bytes rgb;
    Bytes alpha;
    graphics::BitmapLock lock{};
    ASSERT_EQ(graphics_calls::bitmap::Lock(bitmap.get(), nullptr, graphics::kLockWrite, &lock), 0);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t r = uint8_t(x);
            const uint8_t g = uint8_t(2 * y);
            // Blue wraps at 256: the last pixel has (199 + 99) x 3 = 894, stored as 126.
            const uint8_t b = uint8_t((x + y) * 3);
            // The left half is opaque and the right half runs from 55 in the first row to 253 in
            // the last, so some alpha is below 255 and the image must get a soft mask.
            const uint8_t a = x < 100 ? uint8_t(255) : uint8_t(55 + y * 2);
            // Rows are found through the lock's row distance, which may be larger than width x 4.
            uint8_t* p = lock.data + size_t(y) * size_t(lock.stride) + size_t(x) * 4;
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p[3] = a;
            rgb.insert(rgb.end(), {r, g, b});
            alpha.push_back(a);
        }
    }
    // The write lock ends here because CreateImageElement locks the bitmap itself.
    ASSERT_EQ(graphics_calls::bitmap::Unlock(bitmap.get()), 0);

    PDDoc doc = nullptr;
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocCreate)(&doc), PD_OK);
    const SLRectF media{0, 200, 300, 0};
    PDPage page = nullptr;
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocCreatePage)(doc, -1, &media, &page), PD_OK);
    PDEElement element = nullptr;
    ASSERT_EQ(domainset::CreateImageElement(bitmap.get(), tables_, &element), PD_OK);
    PDEContent content = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDPageGetContent)(page, &content), PD_OK);
    // The current number of elements is the index at which the new one is appended.
    int32_t count = -1;
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEContentGetNumElems)(content, &count), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEContentAddElem)(content, count, element), PD_OK);
    // The test gives up its own handles once the element is in the page's content; the saved file
    // must still hold the image.
    ReleaseHandle(element);
    ReleaseHandle(content);
    constexpr uint32_t kPageReleaseSlot = 63;
    ZURA::EntryAt<HFTHandleReleaseProc>(Docgraph(), kPageReleaseSlot)(page);

    const auto folder = ScratchFolder("placed-bitmap");
    const auto pdf = folder / "placed.pdf";
    // New 8-bit images are saved as JPEG unless the save asks for Flate:
    // pixels compared exactly need the lossless save.
    constexpr int32_t kFlate = 3;
    _PDDocSaveOptionsRec lossless{};
    lossless.imagesEnabled = 1;
    lossless.colorImages[3] = kFlate;
    lossless.grayscaleImages[3] = kFlate;
    // The save parameters hold only a pointer to this text, so it needs a name and must live until
    // PDDocSave returns.
    const std::u16string target = Wide(pdf.string());
    const _PDDocSaveParamsRec params{
        sizeof(_PDDocSaveParamsRec), 0, nullptr, target.c_str(), nullptr, nullptr, &lossless};
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocSave)(doc, &params), PD_OK);
    HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc);
    // qpdf exits with 0 only when it has neither errors nor warnings to report.
    EXPECT_EQ(docgraphtest::Run("qpdf --check " + ShellQuote(pdf) + " >/dev/null"), 0);

    // pdfimages -list: page num type width height color comp bpc ...
    std::istringstream list(Output("pdfimages -list " + ShellQuote(pdf)));
    std::vector<std::string> rows;
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string pageNumber, number, type, w, h, colour, comp, bpc;
        fields >> pageNumber >> number >> type >> w >> h >> colour >> comp >> bpc;
        // Keeps the rows of page 1 and thereby drops the heading and the dashed line. Comparing
        // the whole list also shows that the page has no further image.
        if (pageNumber == "1") {
            rows.push_back(type + " " + w + " " + h + " " + colour + " " + comp + " " + bpc);
        }
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"image 200 100 rgb 3 8", "smask 200 100 gray 1 8"}));

    const std::string shown = Output("mutool show -b " + ShellQuote(pdf) + " pages/1/Contents");
    // 200 and 100 pixels at 144 dpi are 100 and 50 points.
    EXPECT_EQ(FirstMatrix(shown), (std::vector<double>{100, 0, 0, 50, 0, 0})) << shown;

    // Files are numbered in the order of the listing: out-000.png is the image and out-001.png its
    // soft mask.
    ASSERT_EQ(docgraphtest::Run("pdfimages -png " + ShellQuote(pdf) + " " + ShellQuote(folder / "out")), 0);
    // The stream is a temporary that closes at the end of its statement, as do the two below, so
    // the files are complete before Python opens them.
    std::ofstream(folder / "rgb.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    std::ofstream(folder / "alpha.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(alpha.data()), std::streamsize(alpha.size()));
    // Pillow's tobytes gives the rows without gaps, the layout in which the raw files were
    // written, so equal bytes mean equal pixels.
    const std::string compare = "from PIL import Image\n"
                                "import sys\n"
                                "d = sys.argv[1]\n"
                                "image = Image.open(d + '/out-000.png')\n"
                                "mask = Image.open(d + '/out-001.png')\n"
                                "print(image.mode, image.size, mask.mode, mask.size)\n"
                                "print(image.tobytes() == open(d + '/rgb.raw', 'rb').read(),\n"
                                "      mask.tobytes() == open(d + '/alpha.raw', 'rb').read())\n";
    std::ofstream(folder / "compare.py") << compare;
    EXPECT_EQ(Output("/usr/bin/python3 " + ShellQuote(folder / "compare.py") + " " + ShellQuote(folder)),
        "RGB (200, 100) L (200, 100)\nTrue True\n");
}

} // namespace

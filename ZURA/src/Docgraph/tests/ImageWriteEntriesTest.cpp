// The image write entries through the tables: new image XObjects and
// elements, cropping of both image kinds, and the attribute, mask, colour
// key, Matte and optional-content setters.
#include "DocgraphTestSupport.h"

#include <ZURA/PDEContentHFT.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

// Builds the text of one PDF stream object. /Length counts the bytes of data alone, so the
// newlines put around the data are not part of it: eight bytes of data give /Length 8.
std::string Stream(const std::string& dictionary, const std::string& data)
{
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Each test gets a fresh empty document in doc_, and the handles it passes to Keep are released at
// the end whether the test passed or stopped at a failed ASSERT. Space and NewImage keep their own
// handles, so their callers must not release them.
class ImageWriteEntriesTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can use doc_ without
    // checking it.
    void SetUp() override
    {
        InitLibrary();
        ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocCreate)(&doc_), PD_OK);
    }
    void TearDown() override { Close(); }
    void Close()
    {
        // Handles go newest first, so one obtained from another is released before its source, and
        // all of them before the document is closed below.
        for (auto it = handles_.rbegin(); it != handles_.rend(); ++it) {
            ReleaseHandle(*it);
        }
        // Emptying the list makes a second Close harmless, since no handle is left to be released
        // twice.
        handles_.clear();
        // The inline image test closes the document itself and sets doc_ to null. If opening its
        // own file then fails, there may be nothing left to close.
        if (doc_ != nullptr) {
            HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc_);
            doc_ = nullptr;
        }
    }
    // Returns the same handle with its type unchanged, so a call can be wrapped in place. Null is
    // passed through without being stored, and a handle must be kept once only or it would be
    // released twice.
    template <class Handle>
    Handle Keep(Handle handle)
    {
        if (handle != nullptr) {
            handles_.push_back(handle);
        }
        return handle;
    }
    // Answers device RGB (three components) or device gray (one). The check is an EXPECT because
    // gtest's ASSERT macros cannot be used in a function that returns a value; a failure therefore
    // hands null on to the caller.
    PDEColorSpace Space(bool rgb)
    {
        PDEColorSpace space = nullptr;
        EXPECT_EQ(rgb ? HFT_PDE_READ(PDEReadTable(), PDEColorSpaceGetDeviceRGB)(doc_, &space)
                      : HFT_PDE_READ(PDEReadTable(), PDEColorSpaceGetDeviceGray)(doc_, &space),
            PD_OK);
        return Keep(space);
    }
    // A new image XObject whose samples are `samples` (exactly its size).
    PDEXObject NewImage(int32_t width, int32_t height, int32_t bits, bool rgb, const std::vector<uint8_t>& samples)
    {
        // The second field is the image mask flag, zero here for an ordinary picture; width,
        // height and bits per component come last.
        const PDEImageAttrs attrs{sizeof(PDEImageAttrs), 0, {}, width, height, bits};
        PDEXObject image = nullptr;
        EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateXObject)(&attrs, Space(rgb), &image), PD_OK);
        Keep(image);
        uint8_t* buffer = nullptr;
        // PDEImageGetSamples makes the buffer for a new image. PDEImageGetSampleBuffer would still
        // answer null at this point.
        EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetSamples)(image, &buffer), PD_OK);
        if (buffer != nullptr) {
            // Nothing bounds this copy, so the caller must not pass more bytes than the image
            // holds. A 4 x 2 RGB image at 8 bits takes 24, and a 10 x 1 image at 1 bit takes 2.
            std::copy(samples.begin(), samples.end(), buffer);
        }
        return image;
    }
    // Works out how many bytes the image should hold from its size, depth and colour space and
    // copies that many out. The buffer carries no length of its own, so a wrong attribute would
    // show up as a wrong number of bytes.
    std::vector<uint8_t> Samples(PDEXObject image)
    {
        PDEImageAttrs attrs{sizeof(PDEImageAttrs), 0, {}, 0, 0, 0};
        EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetAttrs)(image, &attrs), PD_OK);
        PDEColorSpace space = nullptr;
        EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetColorSpace)(image, &space), PD_OK);
        // Stays at one when the image has no colour space to ask.
        int32_t components = 1;
        if (space != nullptr) {
            HFT_PDE_READ(PDEReadTable(), PDEColorSpaceGetNumComponents)(space, &components);
            // Released at once instead of kept, because the handle is needed for this single
            // question.
            HFT_PDE_READ(PDEReadTable(), HFTHandleRelease)(space);
        }
        // Rows are padded to whole bytes. Ten 1-bit gray pixels take (1 * 1 * 10 + 7) / 8 = 2
        // bytes, and three 4-bit RGB pixels take (3 * 4 * 3 + 7) / 8 = 5.
        const int64_t rowBytes = (int64_t(components) * attrs.bitsPerComponent * attrs.width + 7) / 8;
        uint8_t* buffer = nullptr;
        // This getter does not create missing samples, so looking at an image here leaves it as it
        // was. The test of a newly created image depends on that.
        EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetSampleBuffer)(image, &buffer), PD_OK);
        // An image without samples and a crop of zero width or height both come back as an empty
        // vector.
        if (buffer == nullptr || rowBytes <= 0 || attrs.height <= 0) {
            return {};
        }
        return {buffer, buffer + rowBytes * attrs.height};
    }
    PDEImageAttrs Attrs(PDEXObject image)
    {
        // The sizes start at -1, so a getter that succeeds without filling them in cannot pass for
        // an empty image of size zero.
        PDEImageAttrs attrs{sizeof(PDEImageAttrs), 0, {}, -1, -1, -1};
        EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetAttrs)(image, &attrs), PD_OK);
        return attrs;
    }

    PDDoc doc_ = nullptr;
    // Handles in the order they were obtained, stored as void* because their types differ. Close
    // walks the list backwards.
    std::vector<void*> handles_;
};

using SlotRefusingRecordProc = int32_t ZURA_STDCALL(const int32_t* record, int32_t value, void* unused);

TEST_F(ImageWriteEntriesTest, UnnamedRecordSlotAnswersNotSupportedOrBadArgument)
{
    // The slot is fetched by its index and given a signature declared just above, as there is no
    // named entry to go through.
    auto* slot = ZURA::EntryAt<SlotRefusingRecordProc>(PDEWriteTable(), 98);
    const int32_t filled[2] = {20, 7};
    const int32_t emptySecond[2] = {20, 0};
    // A filled record with a nonzero value is the one combination that gets as far as the not
    // supported answer. A zero value, a zero second number or a null record is reported as a bad
    // argument first.
    EXPECT_EQ(slot(filled, 1, nullptr), PD_NOT_SUPPORTED);
    EXPECT_EQ(slot(filled, 0, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(slot(emptySecond, 1, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(slot(nullptr, 1, nullptr), PD_BAD_ARGUMENT);
}

TEST_F(ImageWriteEntriesTest, CreatedImageHasTheRecordsSizeAndNoSamplesUntilAsked)
{
    // The leading size field is left at zero on purpose: creation must succeed all the same. The
    // picture is 3 wide, 2 high, at 8 bits.
    const PDEImageAttrs attrs{0, 0, {}, 3, 2, 8};
    PDEXObject image = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateXObject)(&attrs, Space(true), &image), PD_OK)
        << "the record's size is not examined";
    Keep(image);
    const PDEImageAttrs read = Attrs(image);
    EXPECT_EQ(read.width, 3);
    EXPECT_EQ(read.height, 2);
    EXPECT_EQ(read.bitsPerComponent, 8);
    EXPECT_EQ(read.imageMask, 0);
    // The starting values differ from the expected defaults, so the getters must really write. A
    // new image has intent 1 and interpolation on, and no Decode list.
    int32_t intent = -1;
    PDBool interpolate = 0;
    float decode[2] = {};
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetIntent)(image, &intent), PD_OK);
    EXPECT_EQ(intent, 1);
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetInterpolate)(image, &interpolate), PD_OK);
    EXPECT_EQ(interpolate, 1);
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetDecode)(image, decode), PD_NOT_FOUND);
    // Starts as a non-null pointer so that the null checked below must have been written by the
    // getter.
    uint8_t* buffer = reinterpret_cast<uint8_t*>(image);
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetSampleBuffer)(image, &buffer), PD_OK);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(Samples(image), std::vector<uint8_t>{});
    // The first request for samples creates them, zero-filled: 3 pixels * 3 components * 2 rows =
    // 18 bytes. From then on PDEImageGetSampleBuffer sees them too, which is how Samples reads
    // them on the next check.
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetSamples)(image, &buffer), PD_OK);
    EXPECT_NE(buffer, nullptr);
    EXPECT_EQ(Samples(image), std::vector<uint8_t>(18, 0));

    PDEXObject out = nullptr;
    // The record, the colour space and the output pointer are each required. One is null in each
    // call while the other two are valid, so each check is tested alone.
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateXObject)(nullptr, Space(true), &out), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateXObject)(&attrs, nullptr, &out), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateXObject)(&attrs, Space(true), nullptr), PD_BAD_ARGUMENT);
}

// Each per-component setter reads exactly one entry per colour component
// from an array of exactly that size (AddressSanitizer catches a read past
// it) and writes back no more than that; null empties the list.
TEST_F(ImageWriteEntriesTest, PerComponentListsTakeOneEntryPerComponent)
{
    // Three components, so Decode and the colour key take 2 * 3 = 6 entries and Matte takes 3.
    PDEXObject rgb = NewImage(1, 1, 8, true, {1, 2, 3});
    auto decode = std::make_unique<float[]>(6);
    // The values run 0, 0.5, 1, 1.5, 2, 2.5. Those above 1 must come back as given, because Decode
    // is not clamped.
    for (int i = 0; i < 6; ++i) {
        decode[i] = 0.5f * float(i);
    }
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetDecode)(rgb, decode.get()), PD_OK);
    // Eight slots for six values: the last two must still be -1 afterwards, which shows that the
    // getter stops at the sixth.
    std::vector<float> decodeOut(8, -1);
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetDecode)(rgb, decodeOut.data()), PD_OK);
    EXPECT_EQ(decodeOut, (std::vector<float>{0, 0.5f, 1, 1.5f, 2, 2.5f, -1, -1}));
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetDecode)(rgb, nullptr), PD_OK);
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetDecode)(rgb, decodeOut.data()), PD_NOT_FOUND);

    auto key = std::make_unique<int32_t[]>(6);
    // Two entries lie outside the range a 16-bit sample can have: -5 is stored as 0 and 70000 as
    // 65535, while the other four are stored unchanged.
    const int32_t keyValues[6] = {0, 10, -5, 70000, 30, 40};
    std::copy(keyValues, keyValues + 6, key.get());
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetColorKeyMask)(rgb, key.get()), PD_OK);
    std::vector<int32_t> keyOut(8, -1);
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetColorKeyMask)(rgb, keyOut.data()), PD_OK);
    EXPECT_EQ(keyOut, (std::vector<int32_t>{0, 10, 0, 65535, 30, 40, -1, -1})) << "limited to 16-bit samples";
    // Null removes the list altogether, so the getter then answers not found instead of giving
    // zeros.
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetColorKeyMask)(rgb, nullptr), PD_OK);
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetColorKeyMask)(rgb, keyOut.data()), PD_NOT_FOUND);

    auto matte = std::make_unique<float[]>(3);
    matte[0] = 0.25f;
    matte[1] = 0.5f;
    matte[2] = 0.75f;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetMatte)(rgb, matte.get()), PD_OK);
    // One slot more than the three Matte values, again to catch a getter that writes too far.
    std::vector<float> matteOut(4, -1);
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetMatte)(rgb, matteOut.data()), PD_OK);
    EXPECT_EQ(matteOut, (std::vector<float>{0.25f, 0.5f, 0.75f, -1}));
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetMatte)(rgb, nullptr), PD_OK);
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetMatte)(rgb, matteOut.data()), PD_NOT_FOUND);

    // An image mask has no colour components: a list is refused, nothing
    // changes; null still empties.
    const PDEImageAttrs maskAttrs{sizeof(PDEImageAttrs), 1, {}, 8, 1, 1};
    // A colour space is still passed when an image mask is created, yet the result counts as
    // having no components: the refusals below follow from the mask flag in the record.
    PDEXObject mask = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateXObject)(&maskAttrs, Space(false), &mask), PD_OK);
    Keep(mask);
    EXPECT_EQ(Attrs(mask).imageMask, 1);
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetDecode)(mask, decode.get()), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetColorKeyMask)(mask, key.get()), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetMatte)(mask, matte.get()), PD_BAD_ARGUMENT);
    // The refused Decode list must not have been stored in part.
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetDecode)(mask, decodeOut.data()), PD_NOT_FOUND);
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetDecode)(mask, nullptr), PD_OK);
}

// The two mask setters accept an image XObject or null and turn down a form, whether the form is
// offered as the mask or is the object to be masked.
TEST_F(ImageWriteEntriesTest, MasksAreImagesOrNull)
{
    PDEXObject image = NewImage(2, 1, 8, true, {1, 2, 3, 4, 5, 6});
    PDEXObject soft = NewImage(2, 1, 8, false, {7, 8});
    PDEXObject form = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEFormCreate)(doc_, &form), PD_OK);
    Keep(form);

    // The form is a valid XObject of the wrong sort, so the answer is wrong kind. A null target,
    // tried below, is a bad argument instead.
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetSMask)(image, form), PD_WRONG_KIND);
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetMask)(image, form), PD_WRONG_KIND);
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetMask)(form, soft), PD_WRONG_KIND);
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetMask)(nullptr, soft), PD_BAD_ARGUMENT);

    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetSMask)(image, soft), PD_OK);
    // The same 8-bit gray image serves in both places. PDEImageSetMask does not insist on an image
    // created with the mask flag.
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetMask)(image, soft), PD_OK);
    PDEXObject read = nullptr;
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetSMask)(image, &read), PD_OK);
    Keep(read);
    // Handles are compared through the table and not as pointers, since the getter may give a
    // different handle to the same object. Zero means equal.
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), HFTHandleCompare)(read, soft), 0);
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetSMask)(image, nullptr), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetMask)(image, nullptr), PD_OK);
    // Both getters have the same function type, which lets one braced list hold them. A getter
    // with another signature would need a loop of its own.
    for (auto* get : {HFT_PDE_READ(PDEReadTable(), PDEImageGetSMask), HFT_PDE_READ(PDEReadTable(), PDEImageGetMask)}) {
        // Starts as a real handle, so the null expected below has to be written by the getter.
        // Having no mask is a success with a null result, not a not found answer.
        PDEXObject none = image;
        EXPECT_EQ(get(image, &none), PD_OK);
        EXPECT_EQ(none, nullptr);
    }
}

// Cropping an image XObject: the rectangle is clamped to the picture and
// put in order; one outside it gives an empty picture.
TEST_F(ImageWriteEntriesTest, CroppedXObjectsCopyTheRectanglesPixels)
{
    // 4 x 2 RGB: pixel (x, y) holds 10y + x in each of its components.
    std::vector<uint8_t> samples;
    // The rows hold 0 1 2 3 and 10 11 12 13, so a wrong column shows in the last digit and a wrong
    // row in the tens.
    for (uint8_t y = 0; y < 2; ++y) {
        for (uint8_t x = 0; x < 4; ++x) {
            samples.insert(samples.end(), 3, uint8_t(10 * y + x));
        }
    }
    PDEXObject image = NewImage(4, 2, 8, true, samples);
    struct Case {
        PDEImageCropRect rect;
        int32_t width, height;
        std::vector<uint8_t> pixels; // one value per pixel
    };
    // The right and lower edges are exclusive: {1, 0, 3, 2} takes columns 1 and 2 of both rows.
    // {3, 2, 1, 0} is the same rectangle with its corners swapped. {10, 10, 20, 20} clamps to the
    // corner (4, 2) and gives 0 x 0, while {4, 0, 8, 2} loses its width but keeps height 2.
    const Case cases[] = {
        {{1, 0, 3, 2}, 2, 2, {1, 2, 11, 12}},
        {{0, 1, 4, 2}, 4, 1, {10, 11, 12, 13}},
        {{-10, -10, 40, 20}, 4, 2, {0, 1, 2, 3, 10, 11, 12, 13}},
        {{3, 2, 1, 0}, 2, 2, {1, 2, 11, 12}},
        {{10, 10, 20, 20}, 0, 0, {}},
        {{4, 0, 8, 2}, 0, 2, {}},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.rect.x0) + "," + std::to_string(c.rect.y0) + ","
            + std::to_string(c.rect.x1) + "," + std::to_string(c.rect.y1);
        PDEXObject cropped = nullptr;
        // An empty result is still a success with a real XObject, so the cases outside the picture
        // pass through the same checks as the others.
        ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateCroppedXObject)(image, &c.rect, &cropped), PD_OK)
            << name;
        Keep(cropped);
        const PDEImageAttrs attrs = Attrs(cropped);
        EXPECT_EQ(attrs.width, c.width) << name;
        EXPECT_EQ(attrs.height, c.height) << name;
        std::vector<uint8_t> expected;
        // Each listed value stands for one pixel and is repeated for its three components, as when
        // the source was filled.
        for (uint8_t value : c.pixels) {
            expected.insert(expected.end(), 3, value);
        }
        EXPECT_EQ(Samples(cropped), expected) << name;
    }
    const PDEImageCropRect rect{0, 0, 1, 1};
    PDEXObject out = nullptr;
    PDEXObject form = nullptr;
    // A form shows that the source must be an image; the two calls after it leave out the
    // rectangle and the output pointer in turn.
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEFormCreate)(doc_, &form), PD_OK);
    Keep(form);
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateCroppedXObject)(form, &rect, &out), PD_WRONG_KIND);
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateCroppedXObject)(image, nullptr, &out), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateCroppedXObject)(image, &rect, nullptr), PD_BAD_ARGUMENT);
}

// Below a byte per sample every component of every pixel in the span is
// repacked: 1-bit gray and 4-bit RGB.
TEST_F(ImageWriteEntriesTest, CropsBelowAByteRepackEverySample)
{
    // 1-bit gray, 10 x 1: 1011 0011 10.. ; columns 3 to 8: 1 0011 1 -> 100111..
    PDEXObject bits = NewImage(10, 1, 1, false, {0xB3, 0x80});
    // Columns 3 up to but not including 9, six pixels that begin in the middle of the first byte
    // and end in the second.
    const PDEImageCropRect bitRect{3, 0, 9, 1};
    PDEXObject bitCrop = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateCroppedXObject)(bits, &bitRect, &bitCrop), PD_OK);
    Keep(bitCrop);
    EXPECT_EQ(Attrs(bitCrop).width, 6);
    // The six bits 100111 are moved to the top of the byte and filled up with two zero bits: 1001
    // 1100 is 0x9C.
    EXPECT_EQ(Samples(bitCrop), std::vector<uint8_t>{0x9C});

    // 4-bit RGB, 3 x 1: pixels (1,2,3) (4,5,6) (7,8,9); the last two.
    PDEXObject nibbles = NewImage(3, 1, 4, true, {0x12, 0x34, 0x56, 0x78, 0x90});
    // Pixels 1 and 2 start at the fourth nibble, half way through the second byte. Their six
    // nibbles 4 5 6 7 8 9 fill three bytes exactly, and the source's padding nibble is dropped.
    const PDEImageCropRect nibbleRect{1, 0, 3, 1};
    PDEXObject nibbleCrop = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateCroppedXObject)(nibbles, &nibbleRect, &nibbleCrop), PD_OK);
    Keep(nibbleCrop);
    EXPECT_EQ(Samples(nibbleCrop), (std::vector<uint8_t>{0x45, 0x67, 0x89}));
}

// The rectangle is taken in units of the largest of the image and its
// masks; the soft mask is cut by the same fractions, the colour key kept.
TEST_F(ImageWriteEntriesTest, ACroppedImageCutsItsSoftMaskByTheSameFractions)
{
    PDEXObject image = NewImage(4, 2, 8, false, {1, 2, 3, 4, 5, 6, 7, 8});
    // The mask is 8 x 4 with each sample holding its own index, so a value tells its place: 8 is
    // the start of the second row.
    std::vector<uint8_t> softSamples(32);
    for (size_t i = 0; i < softSamples.size(); ++i) {
        softSamples[i] = uint8_t(i);
    }
    PDEXObject soft = NewImage(8, 4, 8, false, softSamples);
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetSMask)(image, soft), PD_OK);
    // One component, so the key is a single pair.
    const int32_t key[2] = {3, 5};
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetColorKeyMask)(image, key), PD_OK);

    // Measured on the 8 x 4 mask, the larger of the two, this is the left half and upper half. The
    // image itself is 4 x 2, so it is cut to 2 x 1; taken in the image's own units the same
    // rectangle would be the whole picture.
    const PDEImageCropRect rect{0, 0, 4, 2};
    PDEXObject cropped = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateCroppedXObject)(image, &rect, &cropped), PD_OK);
    Keep(cropped);
    EXPECT_EQ(Attrs(cropped).width, 2);
    EXPECT_EQ(Attrs(cropped).height, 1);
    EXPECT_EQ(Samples(cropped), (std::vector<uint8_t>{1, 2}));
    PDEXObject croppedSoft = nullptr;
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetSMask)(cropped, &croppedSoft), PD_OK);
    Keep(croppedSoft);
    // The cropped image must have a soft mask of its own size, as the next checks show; the whole
    // 8 x 4 mask would no longer fit the picture.
    ASSERT_NE(croppedSoft, nullptr);
    EXPECT_EQ(Attrs(croppedSoft).width, 4);
    // The first four samples of rows 0 and 1. Rows are 8 samples long, so the second group starts
    // at 8.
    EXPECT_EQ(Samples(croppedSoft), (std::vector<uint8_t>{0, 1, 2, 3, 8, 9, 10, 11}));
    int32_t keyOut[2] = {};
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetColorKeyMask)(cropped, keyOut), PD_OK);
    // The key speaks of sample values and not of positions, so cutting the picture leaves it at 3
    // to 5.
    EXPECT_EQ(keyOut[0], 3);
    EXPECT_EQ(keyOut[1], 5);
}

// Image elements: a new one draws the XObject in the unit square; a cropped
// one draws the cut picture where the source showed those pixels.
TEST_F(ImageWriteEntriesTest, ImageElementsCreatedCroppedAndRepointed)
{
    PDEXObject image = NewImage(200, 100, 8, false, std::vector<uint8_t>(20000, 9));
    PDEElement element = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreate)(image, &element), PD_OK);
    Keep(element);
    int32_t type = 0;
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEElementGetType)(element, &type), PD_OK);
    EXPECT_EQ(type, 6);
    // One unit per pixel: the 200 x 100 picture is shown at its own size with its lower left
    // corner at (10, 20).
    const PDEMatrix placed{200, 0, 0, 100, 10, 20};
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEElementSetMatrix)(element, &placed), PD_OK);

    // Columns 50 to 149 at full height, half of the width.
    const PDEImageCropRect middle{50, 0, 150, 100};
    PDEElement cropped = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateCropped)(element, &middle, &cropped), PD_OK);
    Keep(cropped);
    PDEMatrix m{};
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEElementGetMatrix)(cropped, &m), PD_OK);
    // The width becomes 200 * 100 / 200 = 100 and the left edge moves by 50 to 10 + 50 = 60.
    // Height and lower edge stay, because no rows were cut away.
    EXPECT_FLOAT_EQ(m.a, 100);
    EXPECT_FLOAT_EQ(m.d, 100);
    EXPECT_FLOAT_EQ(m.e, 60);
    EXPECT_FLOAT_EQ(m.f, 20);
    PDEXObject croppedImage = nullptr;
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetXObject)(cropped, &croppedImage), PD_OK);
    Keep(croppedImage);
    EXPECT_EQ(Attrs(croppedImage).width, 100);
    EXPECT_EQ(Attrs(croppedImage).height, 100);
    PDEMatrix source{};
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEElementGetMatrix)(element, &source), PD_OK);
    EXPECT_FLOAT_EQ(source.a, 200) << "the source is not changed";

    // A lower band: rows run downward from the top of the unit square.
    const PDEImageCropRect bottom{0, 50, 200, 100};
    // The band takes rows 50 to 99, the lower half of the picture.
    PDEElement band = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateCropped)(element, &bottom, &band), PD_OK);
    Keep(band);
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEElementGetMatrix)(band, &m), PD_OK);
    // Half the rows give a height of 50. The lower edge stays at 20, since the cut took rows from
    // the top.
    EXPECT_FLOAT_EQ(m.d, 50);
    EXPECT_FLOAT_EQ(m.f, 20);

    // The element is pointed at the cropped image while its handle stays the same.
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetXObject)(element, croppedImage), PD_OK);
    PDEXObject now = nullptr;
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetXObject)(element, &now), PD_OK);
    Keep(now);
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), HFTHandleCompare)(now, croppedImage), 0);

    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetXObject)(element, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreate)(nullptr, &cropped), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateCropped)(element, nullptr, &cropped), PD_BAD_ARGUMENT);
    // PDEPathCreate returns its handle directly and has no status to check, so the call can go
    // straight into Keep.
    PDEElement path = Keep(HFT_PDE_WRITE(PDEWriteTable(), PDEPathCreate)());
    // The failing calls reuse cropped as their output; its earlier handle is already in handles_
    // and is released from there.
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateCropped)(path, &middle, &cropped), PD_WRONG_KIND);
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetXObject)(path, image), PD_WRONG_KIND);
    // An element drawing an image XObject is not an inline image, and the inline entries refuse it
    // although both show pictures.
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEInlineImageCreateCropped)(element, &middle, &cropped), PD_WRONG_KIND);
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEInlineImageSetIntent)(element, 2), PD_WRONG_KIND);
}

// Inline images: attributes set in place, Decode fitted to the colour
// space, and cropped copies placed over the part of the source they show.
TEST_F(ImageWriteEntriesTest, InlineImagesSetAndCropped)
{
    // This test needs a document read from a file, so the empty one from SetUp goes first. Setting
    // doc_ to null keeps TearDown from closing it again if the open fails.
    HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc_);
    doc_ = nullptr;
    // The samples are 1 to 8 because a zero byte would end the C string early and cut the content
    // short. The matrix makes the 4 x 2 picture 40 x 20 units, 10 by 10 for each pixel.
    const std::string content = "q 40 0 0 20 0 0 cm BI /W 4 /H 2 /BPC 8 /CS /G ID \x01\x02\x03\x04\x05\x06\x07\x08"
                                "\nEI Q";
    const auto path = ScratchFolder("ImageWriteInline") / "in.pdf";
    // The objects refer to each other by their place in this list, counted from 1: catalog, page
    // tree, page, content.
    WriteObjects(path,
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>", Stream("", content)});
    ASSERT_EQ(OpenFile(path, &doc_), PD_OK);
    PDPage page = nullptr;
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, 0, &page), PD_OK);
    Keep(page);
    PDEContent content_ = nullptr;
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDPageGetReadOnlyContent)(page, &content_), PD_OK);
    Keep(content_);
    PDEElement image = nullptr;
    // The inline image is element 0; the q and cm operators before it do not count as elements.
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEContentGetElem)(content_, 0, &image), PD_OK);
    Keep(image);

    // Remembered so that it can be compared after the three setters: a pointer a caller already
    // holds must stay good.
    uint8_t* before = nullptr;
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEInlineImageGetSampleBuffer)(image, &before), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEInlineImageSetInterpolate)(image, 1), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEInlineImageSetIntent)(image, 2), PD_OK);
    // Gray has one component, so Decode is exactly two values; 1 then 0 turns the picture
    // negative.
    auto decode = std::make_unique<float[]>(2);
    decode[0] = 1;
    decode[1] = 0;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEInlineImageSetDecode)(image, decode.get()), PD_OK);
    PDBool interpolate = 0;
    int32_t intent = 0;
    float decodeOut[4] = {-1, -1, -1, -1};
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEInlineImageGetInterpolate)(image, &interpolate), PD_OK);
    EXPECT_EQ(interpolate, 1);
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEInlineImageGetIntent)(image, &intent), PD_OK);
    EXPECT_EQ(intent, 2);
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEInlineImageGetDecode)(image, decodeOut), PD_OK);
    EXPECT_EQ(decodeOut[1], 0.0f);
    // The third slot still holding -1 shows that the getter wrote two values and no more.
    EXPECT_EQ(decodeOut[2], -1.0f);
    uint8_t* after = nullptr;
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEInlineImageGetSampleBuffer)(image, &after), PD_OK);
    EXPECT_EQ(after, before) << "setters do not move the samples";
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEInlineImageSetDecode)(image, nullptr), PD_OK);
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEInlineImageGetDecode)(image, decodeOut), PD_NOT_FOUND);

    struct Case {
        PDEImageCropRect rect;
        int32_t width, height;
        std::vector<uint8_t> samples;
        PDEMatrix matrix;
    };
    // At 10 units a pixel, columns 2 and 3 give a 20 wide picture starting at x = 20, and the
    // lower row alone gives a 10 high one at y = 0. The last rectangle clamps to the corner (4,
    // 2), which leaves zero scale at x = 40, y = 0.
    const Case cases[] = {
        {{2, 0, 4, 2}, 2, 2, {3, 4, 7, 8}, {20, 0, 0, 20, 20, 0}},
        {{0, 1, 4, 2}, 4, 1, {5, 6, 7, 8}, {40, 0, 0, 10, 0, 0}},
        {{-5, -5, 4, 2}, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {40, 0, 0, 20, 0, 0}},
        {{9, 9, 12, 12}, 0, 0, {}, {0, 0, 0, 0, 40, 0}},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.rect.x0) + "," + std::to_string(c.rect.y0);
        PDEElement cropped = nullptr;
        ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEInlineImageCreateCropped)(image, &c.rect, &cropped), PD_OK) << name;
        Keep(cropped);
        // The size field holds an arbitrary 77, and the getter must fill the record regardless.
        PDEImageAttrs attrs{77, 0, {}, -1, -1, -1};
        ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEInlineImageGetAttrs)(cropped, &attrs), PD_OK);
        EXPECT_EQ(attrs.width, c.width) << name;
        EXPECT_EQ(attrs.height, c.height) << name;
        uint8_t* buffer = nullptr;
        ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEInlineImageGetSampleBuffer)(cropped, &buffer), PD_OK);
        // The buffer is read for as many bytes as the case expects; width and height have been
        // compared separately just before. An empty crop may answer null.
        const std::vector<uint8_t> samples =
            buffer != nullptr ? std::vector<uint8_t>(buffer, buffer + c.samples.size()) : std::vector<uint8_t>{};
        EXPECT_EQ(samples, c.samples) << name;
        PDEMatrix m{};
        ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEElementGetMatrix)(cropped, &m), PD_OK);
        EXPECT_FLOAT_EQ(m.a, c.matrix.a) << name;
        EXPECT_FLOAT_EQ(m.d, c.matrix.d) << name;
        EXPECT_FLOAT_EQ(m.e, c.matrix.e) << name;
        EXPECT_FLOAT_EQ(m.f, c.matrix.f) << name;
    }
    PDEElement out = nullptr;
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEInlineImageCreateCropped)(image, nullptr, &out), PD_BAD_ARGUMENT);
    // A null list alone is valid and empties Decode, so it is the null element that is refused
    // here.
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEInlineImageSetDecode)(nullptr, nullptr), PD_BAD_ARGUMENT);
}

} // namespace

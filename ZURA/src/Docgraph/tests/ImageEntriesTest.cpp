// The image XObject entries of the read table: masks, colour key, Matte,
// sample buffers, optional content, and samples handed to "StreamService".
#include "DocgraphTestSupport.h"

#include "TestSupport.h"

#include <ZURA/PDEContentHFT.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObject.h>
#include <support-proxy/StreamServiceSlots.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

// The table is looked up on the first call and kept in a static, so all tests of the process share
// it.
HFTTable R()
{
    static HFTTable table = Table(ZURA::kPDEReadServiceName);
    return table;
}

// The length is the byte count of the data, 6 for "abcdef", without the line break before
// endstream. Data given as a string literal ends at its first zero byte, so the tests use none.
std::string Stream(const std::string& dictionary, const std::string& data)
{
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One page drawing /Im (object 5) and an inline image; `extra` objects
// follow from 6 on.
class ImageEntriesTest : public ::testing::Test {
protected:
    void SetUp() override { InitLibrary(); }
    void TearDown() override { Close(); }
    // Releases the kept handles, then the page, then the document they came from. Everything
    // released is cleared or set to null, so a test may close midway and TearDown may close again.
    // Handles a test still holds in locals are stale afterwards, and so is content_ until the next
    // Open.
    void Close()
    {
        for (void* handle : handles_) {
            HFT_PDE_READ(R(), HFTHandleRelease)(handle);
        }
        handles_.clear();
        if (page_ != nullptr) {
            HFT_PDE_READ(R(), HFTHandleRelease)(page_);
            page_ = nullptr;
        }
        if (doc_ != nullptr) {
            HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc_);
            doc_ = nullptr;
        }
    }
    // The image XObject of /Im; the page also shows a 2 x 1 gray inline image.
    PDEXObject Open(const std::string& image, const std::vector<std::string>& extra = {})
    {
        // The order of drawing fixes the element indexes the tests use: the XObject image is
        // element 0 and the inline image element 1. The inline image has two samples of 8 bits,
        // hence its two data bytes.
        const std::string content =
            "q 10 0 0 10 0 0 cm /Im Do Q q 5 0 0 5 0 0 cm BI /W 2 /H 1 /BPC 8 /CS /G ID \x11\x22"
            "\nEI Q";
        // Position decides the object number: the image is fifth and so becomes object 5, which
        // the page's resources refer to. An object inserted before it would break that reference.
        std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /Im 5 0 R >> >> "
            "/Contents 4 0 R >>",
            Stream("", content), image};
        objects.insert(objects.end(), extra.begin(), extra.end());
        // The folder is named after the running test, so a test that opens twice writes the same
        // path again and must call Close first.
        const auto path = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()) / "image.pdf";
        WriteObjects(path, objects);
        // EXPECT is used because gtest's ASSERT macros need a function returning void. After a
        // failure the function therefore carries on with whatever handles it has.
        EXPECT_EQ(OpenFile(path, &doc_), PD_OK);
        EXPECT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, 0, &page_), PD_OK);
        PDEContent read = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetReadOnlyContent)(page_, &read), PD_OK);
        Keep(read);
        // A plain copy of the pointer: the reference belongs to handles_, so content_ is not
        // released separately.
        content_ = read;
        PDEXObject xobject = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEImageGetXObject)(Element(0), &xobject), PD_OK);
        return Keep(xobject);
    }
    PDEElement Element(int32_t index)
    {
        PDEElement element = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEContentGetElem)(content_, index, &element), PD_OK);
        return Keep(element);
    }
    // Hands the reference to the fixture, which releases it in Close, so a test must not release a
    // kept handle itself. Null is passed through without being stored, which lets callers keep a
    // result before checking it.
    template <class Handle>
    Handle Keep(Handle handle)
    {
        if (handle != nullptr) {
            handles_.push_back(handle);
        }
        return handle;
    }

    PDDoc doc_ = nullptr;
    PDPage page_ = nullptr;
    PDEContent content_ = nullptr;
    std::vector<void*> handles_;
};

// Two pixels of three one-byte components need 6 bytes, which is why the tests pair this
// dictionary with "abcdef".
const std::string kRgb2x1 = "/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 "
                            "/ColorSpace /DeviceRGB";

TEST_F(ImageEntriesTest, MasksAndSoftMasksAreImageHandlesOrNull)
{
    // The extra objects become 6, the soft mask, and 7, the stencil mask. The stencil has 4
    // one-bit samples per row, each row padded to a byte, so its 3 rows take 3 bytes.
    PDEXObject image = Open(Stream(kRgb2x1 + " /SMask 6 0 R /Mask 7 0 R", "abcdef"),
        {Stream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
                "/Matte [0.5 0.25 0.125 9 9]",
             "\x10\x20"),
            Stream("/Type /XObject /Subtype /Image /Width 4 /Height 3 /ImageMask true", "\xF0\x0F\xFF")});
    ASSERT_NE(image, nullptr);
    PDEXObject soft = nullptr;
    PDEXObject mask = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEImageGetSMask)(image, &soft), PD_OK);
    Keep(soft);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEImageGetMask)(image, &mask), PD_OK);
    Keep(mask);
    ASSERT_TRUE(soft && mask);
    PDEImageAttrs attrs{sizeof(PDEImageAttrs), 0, {}, 0, 0, 0};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEImageGetAttrs)(mask, &attrs), PD_OK);
    EXPECT_EQ(attrs.imageMask, 1);
    EXPECT_EQ(attrs.width, 4);

    // The soft mask's /Matte is fitted to the three components of the
    // image it masks: the values past them never reach the caller.
    float matte[5] = {7, 7, 7, 7, 7};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEImageGetMatte)(soft, matte), PD_OK);
    EXPECT_EQ(matte[0], 0.5f);
    EXPECT_EQ(matte[2], 0.125f);
    // The file's array has five numbers and the buffer was filled with 7, so a 7 left at index 3
    // shows that the fourth number, 9, was not written.
    EXPECT_EQ(matte[3], 7.0f) << "one value per colour component of the masked image";
    // The entry belongs to the soft mask, so asking the masked image itself finds nothing.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEImageGetMatte)(image, matte), PD_NOT_FOUND);

    // Masks of a mask are absent: null handles and 0.
    PDEXObject none = image;
    // An absent mask is a success with a null handle, not PD_NOT_FOUND. The variable starts as a
    // valid handle, so the null must have been written by the call.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEImageGetSMask)(soft, &none), PD_OK);
    EXPECT_EQ(none, nullptr);
    // The /Mask of this image refers to a stream and not to an array of ranges, so there is no
    // colour key to report.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEImageGetColorKeyMask)(image, reinterpret_cast<int32_t*>(matte)), PD_NOT_FOUND);
}

// Colour keys: one pair per component, or none when the array does not
// have exactly that many; a short /Matte is dropped whole.
TEST_F(ImageEntriesTest, ColorKeyHoldsOnePairPerComponent)
{
    struct Case {
        const char* mask;
        int32_t result;
        std::vector<int32_t> expected;
    };
    // Three components need six numbers. Eight and four are both refused, and the expected -1
    // values show that a refusal leaves the caller's buffer untouched.
    const Case cases[] = {
        {"[1 2 3 4 5 6]", PD_OK, {1, 2, 3, 4, 5, 6, -1, -1}},
        {"[1 2 3 4 5 6 7 8]", PD_NOT_FOUND, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {"[1 2 3 4]", PD_NOT_FOUND, {-1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        Close();
        PDEXObject image = Open(Stream(kRgb2x1 + " /Mask " + c.mask, "abcdef"));
        // Two places more than the six numbers of a valid key, so a write past the end of the key
        // would show as a lost -1.
        std::vector<int32_t> key(8, -1);
        EXPECT_EQ(HFT_PDE_READ(R(), PDEImageGetColorKeyMask)(image, key.data()), c.result) << c.mask;
        EXPECT_EQ(key, c.expected) << c.mask;
    }
}

TEST_F(ImageEntriesTest, SampleBuffersAndWrongKinds)
{
    PDEXObject image = Open(Stream(kRgb2x1, "abcdef"));
    uint8_t* buffer = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEImageGetSampleBuffer)(image, &buffer), PD_OK);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 6), "abcdef");
    uint8_t* samples = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEImageGetSamples)(image, &samples), PD_OK);
    EXPECT_EQ(samples, buffer) << "the loaded buffer, not a new one";

    PDEElement inlineImage = Element(1);
    uint8_t* inlineSamples = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEInlineImageGetSampleBuffer)(inlineImage, &inlineSamples), PD_OK);
    ASSERT_NE(inlineSamples, nullptr);
    EXPECT_EQ(inlineSamples[0], 0x11);
    EXPECT_EQ(inlineSamples[1], 0x22);

    // Starts from a non-null value so that the null below proves the entry wrote its answer. An
    // image without /OC gives PD_OK and null.
    PDOCMD membership = reinterpret_cast<PDOCMD>(image);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEImageGetOCMD)(image, &membership), PD_OK);
    EXPECT_EQ(membership, nullptr);

    // Element 0 draws an XObject, so the inline image entry refuses it by kind although the handle
    // is valid.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEInlineImageGetSampleBuffer)(Element(0), &inlineSamples), PD_WRONG_KIND);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEImageGetSampleBuffer)(image, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEImageGetMask)(nullptr, &image), PD_BAD_ARGUMENT);
}

// A 16 x 8 RGB JPEG (red rising left to right, blue falling).
std::string Jpeg16x8()
{
    const char* hex =
        "FFD8FFE000104A46494600010100000100010000FFDB004300100B0C0E0C0A100E0D0E1211101318281A181616183123251D"
        "283A333D3C3933383740485C4E404457453738506D51575F626768673E4D71797064785C656763FFDB004301111212181518"
        "2F1A1A2F63423842636363636363636363636363636363636363636363636363636363636363636363636363636363636363"
        "6363636363636363FFC00011080008001003012200021101031101FFC4001600010101000000000000000000000000000003"
        "04FFC4001510010100000000000000000000000000000003FFC40014010100000000000000000000000000000002FFC40016"
        "1100030000000000000000000000000000000541FFDA000C03010002110311003F00849B2404DA85643FFFD9";
    std::string bytes;
    // Takes two digits at a time, so "FF" becomes the byte 255. The first digit is tested before
    // the second is read, which keeps the loop inside the string, and an odd last digit would be
    // dropped.
    for (size_t i = 0; hex[i] != 0 && hex[i + 1] != 0; i += 2) {
        bytes.push_back(char(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    }
    return bytes;
}

// A JPEG image's reduced samples at each level, and the answers for levels
// it cannot give, images of other filters and missing pointers.
TEST_F(ImageEntriesTest, ReducedSamplesOfJpegImages)
{
    PDEXObject image = Open(Stream("/Type /XObject /Subtype /Image /Width 16 /Height 8 /BitsPerComponent 8 "
                                   "/ColorSpace /DeviceRGB /Filter /DCTDecode",
        Jpeg16x8()));
    struct Case {
        int32_t level;
        int32_t status;
        int32_t width;
        int32_t height;
    };
    // Each level halves both sides: level 1 turns 16 x 8 into 8 x 4, and level 3 gives 2 x 1.
    // Levels 0 and 4 lie outside what the entry offers and fail.
    for (const Case& c :
        {Case{1, PD_OK, 8, 4}, Case{3, PD_OK, 2, 1}, Case{0, PD_FAILED, 0, 0}, Case{4, PD_FAILED, 0, 0}}) {
        uint8_t* samples = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEImageGetReduced)(image, c.level, &samples, &width, &height), c.status)
            << c.level;
        if (c.status == PD_OK) {
            EXPECT_EQ(width, c.width) << c.level;
            EXPECT_EQ(height, c.height) << c.level;
            ASSERT_NE(samples, nullptr);
            // Red rises from left to right.
            EXPECT_LT(samples[0], samples[3 * (width - 1)]) << c.level;
        }
    }
    uint8_t* buffer = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEImageGetSampleBuffer)(image, &buffer), PD_OK);
    ASSERT_NE(buffer, nullptr) << "the whole samples still decode";
    // Offset 45 is the red byte of the sixteenth pixel, the last of the first full-size row.
    EXPECT_GT(buffer[3 * 15], buffer[0]);

    uint8_t* samples = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_EQ(HFT_PDE_READ(R(), PDEImageGetReduced)(image, 1, nullptr, &width, &height), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEImageGetReduced)(image, 1, &samples, nullptr, &height), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEImageGetReduced)(nullptr, 1, &samples, &width, &height), PD_BAD_ARGUMENT);
    // The JPEG image handle is gone after this, so the checks that use it have to come before.
    Close();
    PDEXObject plain = Open(Stream(kRgb2x1, "abcdef"));
    // Level 1 worked for the JPEG, so the missing filter alone decides here, and the status
    // differs from the PD_FAILED of a level out of range.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEImageGetReduced)(plain, 1, &samples, &width, &height), PD_NOT_FOUND)
        << "samples of another filter";
}

TEST_F(ImageEntriesTest, OptionalContentOfAnImage)
{
    PDEXObject image = Open(Stream(kRgb2x1 + " /OC 6 0 R", "abcdef"), {"<< /Type /OCG /Name (Layer) >>"});
    PDOCMD membership = nullptr;
    // /OC names a group directly and not a membership dictionary, yet the entry still answers with
    // a membership handle.
    ASSERT_EQ(HFT_PDE_READ(R(), PDEImageGetOCMD)(image, &membership), PD_OK);
    EXPECT_NE(membership, nullptr);
    if (membership != nullptr) {
        // Memberships are released through the document table.
        ZURA::EntryAt<HFTHandleReleaseProc>(Docgraph(), 315)(membership);
    }
}

// The sample bytes reach the stream the caller opened in "StreamService";
// a stream that is not open is the service's failure.
TEST_F(ImageEntriesTest, WriteSamplesHandsTheBytesToTheStreamService)
{
    PDEXObject image = Open(Stream(kRgb2x1, "abcdef"));
    const SODetails::BasicServiceObjectPtr streams = sotest::Service("StreamService");
    ASSERT_TRUE(streams);
    uint32_t stream = 0;
    ASSERT_EQ(stream_service::Open(streams.get(), &stream), SO_OK);

    ASSERT_EQ(HFT_PDE_READ(R(), PDEImageWriteSamples)(image, stream), PD_OK);
    // The second write goes on after the first: 6 bytes of the XObject image and 2 of the inline
    // image make the 8 read back below, well within the 16 offered.
    ASSERT_EQ(HFT_PDE_READ(R(), PDEInlineImageWriteSamples)(Element(1), stream), PD_OK);
    uint8_t written[16] = {};
    uint32_t count = 0;
    ASSERT_EQ(stream_service::Read(streams.get(), stream, written, 16u, &count), SO_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(written), count), "abcdef\x11\x22");
    EXPECT_EQ(stream_service::Close(streams.get(), stream), SO_OK);

    // The number of the closed stream is used on purpose. The service's own status comes back
    // unchanged instead of being turned into a PD_ code.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEImageWriteSamples)(image, stream), SO_NOT_FOUND) << "a closed stream";
    // The stream is closed here too, so PD_WRONG_KIND shows that the kind of the element is
    // reported ahead of the stream's failure.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEInlineImageWriteSamples)(Element(0), stream), PD_WRONG_KIND);
}

} // namespace

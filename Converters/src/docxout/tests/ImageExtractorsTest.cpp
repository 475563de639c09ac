// The picture extractors over a fixture written at test time
// (make_picture_fixtures.py): which images keep their own JPEG bytes, which
// are saved as files and at what size, their frames, shadings over their
// box or the page, damaged input, and a picture that cannot be saved.
#include "docxout/ExtractorChain.h"
#include "docxout/ImageExtractors.h"

#include "converter/BaseConverter.h"
#include "converter/ConvDocument.h"
#include "converter/CoreEnvironment.h"
#include "converter/TablePrepass.h"
#include "docxout/WordPageElementExtractor.h"
#include "docx/FileLocker.h"
#include "docx/MainStream.h"

#include "content/PageElementSequence.h"
#include "pages/Page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace picture_tests {

namespace fs = std::filesystem;

constexpr float kCmPerPoint = 0.0352777f;

// Set once for the suite. The process id in its name keeps test processes running side by side
// from sharing or deleting each other's files.
fs::path g_folder;

// Widens byte by byte, which is right for ASCII only, so the paths used here must be ASCII.
std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

std::string Narrow(const std::u16string& s)
{
    return std::string(s.begin(), s.end());
}

// A file that cannot be opened gives an empty vector, which PictureSize reports as 0 x 0, so the
// size checks of the tests fail instead of reading past the end.
std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Width and height of a PNG (its header) or a baseline or progressive JPEG
// (its frame header); 0 x 0 for anything else.
void PictureSize(const std::vector<uint8_t>& bytes, int& width, int& height)
{
    width = height = 0;
    auto be16 = [&](size_t at) { return int(bytes[at]) << 8 | bytes[at + 1]; };
    if (bytes.size() > 24 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G') {
        // Width and height are four-byte big-endian numbers at offsets 16 and 20. Only their lower
        // halves are read, which is enough up to 65535 pixels.
        width = be16(18);
        height = be16(22);
        return;
    }
    // Starts behind the two-byte start marker and steps from segment to segment. The furthest byte
    // read is at + 8, which the bound covers; a byte other than 0xFF where a marker is due ends
    // the walk with 0 x 0.
    for (size_t at = 2; at + 9 < bytes.size() && bytes[at] == 0xFF;) {
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // Behind the marker come two length bytes and one precision byte, then the height and
            // only then the width.
            height = be16(at + 5);
            width = be16(at + 7);
            return;
        }
        // The length counts its own two bytes but not the marker's, hence the extra 2: a segment
        // of length 16 moves the position by 18.
        at += 2 + be16(at + 2);
    }
}

// The page's top-level elements, then those inside marked content, in
// content order.
std::vector<std::shared_ptr<Core::PageElement>> Elements(const std::shared_ptr<Core::Page>& page)
{
    page->EnsureLoaded();
    // Held until the function returns, so the children are walked under the lock. The result
    // shares ownership of the elements and can be used after it.
    Core::SequenceReadLock content(page);
    std::vector<std::shared_ptr<Core::PageElement>> out;
    if (!content.Get())
        return out;
    // Pushed in reverse so that the first child is popped first. Nested sequences are opened where
    // they stand: A, [B, C], D comes out as A, B, C, D, and the sequence itself is not listed.
    std::vector<std::shared_ptr<Core::PageElement>> stack(content->GetChildren().rbegin(),
        content->GetChildren().rend());
    while (!stack.empty()) {
        auto element = stack.back();
        stack.pop_back();
        if (const auto sequence = std::dynamic_pointer_cast<Core::PageElementSequence>(element)) {
            stack.insert(stack.end(), sequence->GetChildren().rbegin(), sequence->GetChildren().rend());
            continue;
        }
        out.push_back(element);
    }
    return out;
}

// The fixture files are made once for the suite, while each test loads its own document, so a test
// may unload pages or drop the document without affecting the next.
class ImageExtractors : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_folder = fs::path(ZURA_TEST_BINARY_DIR) / ("picture-fixtures-" + std::to_string(::getpid()));
        const std::u16string temp = Wide(fs::temp_directory_path().string());
        Converter::InitCoreEnvironment(temp, temp, Wide(ZURA_BINARY_DIR));
        const std::string make = std::string("/usr/bin/python3 ") + ZURA_TEST_SOURCE_DIR + "/make_picture_fixtures.py '"
            + g_folder.string() + "'";
        // A non-zero status means the script failed, and the tests would have no PDF to load.
        ASSERT_EQ(std::system(make.c_str()), 0);
        fs::create_directories(g_folder / "work");
    }
    static void TearDownTestSuite()
    {
        // Setting the variable to any value, even an empty one, keeps the files for inspection.
        if (!std::getenv("ZURA_KEEP_FIXTURES"))
            fs::remove_all(g_folder);
    }
    void SetUp() override
    {
        // Set again before each test, because the folder outlives the fixture object and one test
        // points it at a folder that does not exist.
        Converter::WordConverter::SetWorkingFolder(Wide((g_folder / "work").string()));
        document_ = std::make_shared<Converter::ConvDocument>(u"");
        ASSERT_TRUE(document_->Load(Wide((g_folder / "pictures.pdf").string()), {}, nullptr));
        // Only the matrix is wanted from this chain, so it gets no extractors.
        const Converter::Preprocessing::Extractor chain(kCmPerPoint, nullptr, nullptr, u"");
        // The pages measure 400 x 400 points. The matrix turns the y axis over: a point y up from
        // the bottom lands (400 - y) * kCmPerPoint below the top.
        pageMatrix_ = chain.PageMatrix(0, Math::Rectangle(0, 0, 400, 400), 1);
    }
    void TearDown() override { locker_.Clear(); }

    std::shared_ptr<Converter::ConvDocument> document_;
    Math::Matrix pageMatrix_;
    Common::FileLocker locker_;
};

// Expectations are matched to the elements by index, so the table must follow the order in which
// the page draws its images.
TEST_F(ImageExtractors, RasterImagesKeepTheirBytesOrAreSavedByKind)
{
    const auto page = document_->GetPage(0);
    const auto elements = Elements(page);
    ASSERT_EQ(elements.size(), 7u);
    Converter::RasterImageExtractor extractor(document_, kCmPerPoint);
    struct Expected {
        const char* name;
        // Empty: the image's own bytes.
        const char* extension;
        float angle;
        // The size of a saved picture, 0 when it depends on the rendering.
        int width, height;
    };
    const Expected expected[] = {
        {"top level", "", 0, 0, 0},
        {"inside marked content", "jpeg", 0, 300, 200},
        {"turned by 30 degrees", "", -30, 0, 0},
        {"mirrored", "png", 0, 0, 0},
        {"soft mask", "png", 0, 0, 0},
        {"Flate, drawn smaller than its pixels", "png", 0, 300, 200},
        {"filter array of one DCT", "", 0, 0, 0},
    };
    // The same JPEG that the page's images are compared with byte for byte, so decoding and
    // compressing it again would be noticed.
    const std::vector<uint8_t> jpeg = ReadFile(g_folder / "rgb.jpg");
    for (size_t i = 0; i < elements.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        const auto picture = extractor.Extract(pageMatrix_, &locker_, elements[i], page);
        ASSERT_TRUE(picture);
        EXPECT_NEAR(picture->imageFrame.angle, e.angle, 0.01);
        if (*e.extension == 0) {
            ASSERT_TRUE(picture->encodedBytes);
            EXPECT_EQ(*picture->encodedBytes, jpeg);
            // A plain pointer into the buffer that encodedBytes owns; it stays valid only as long
            // as that buffer does.
            EXPECT_EQ(picture->encodedData, picture->encodedBytes->data());
            EXPECT_EQ(picture->encodedSize, int(jpeg.size()));
            EXPECT_TRUE(picture->imagePath.empty());
            // For the last image only the angle and the bytes are checked, since the box below is
            // not meant for it.
            if (i == 6)
                continue;
            // The unturned box: 150 x 100 points.
            const Math::Rectangle& r = picture->imageFrame.rect;
            // The frame is the box before turning, so the image at 30 degrees has the same sides
            // as the upright one. y1 is the lower edge and the larger value, as y grows downwards.
            EXPECT_NEAR(r.x2 - r.x1, 150 * kCmPerPoint, 1e-3);
            EXPECT_NEAR(r.y1 - r.y2, 100 * kCmPerPoint, 1e-3);
            continue;
        }
        // A saved picture is known by its path alone. The file must lie in the working folder and
        // be held by the locker that was passed in.
        EXPECT_FALSE(picture->encodedData);
        const std::string path = Narrow(picture->imagePath);
        EXPECT_EQ(fs::path(path).extension().string(), std::string(".") + e.extension);
        EXPECT_EQ(fs::path(path).parent_path(), g_folder / "work");
        EXPECT_TRUE(locker_.IsHeld(picture->imagePath));
        int width = 0;
        int height = 0;
        PictureSize(ReadFile(path), width, height);
        EXPECT_GT(width, 0);
        // The size in pixels, not the drawn size: the Flate image keeps its 300 x 200 although it
        // is drawn smaller. Where the table has 0, a width above 0 is enough.
        if (e.width) {
            EXPECT_EQ(width, e.width);
            EXPECT_EQ(height, e.height);
        }
    }
    // The top-level image sits where it is drawn: 10 to 160 points across,
    // 10 to 110 up, in centimetres from the top left.
    const auto first = extractor.Extract(pageMatrix_, &locker_, elements[0], page);
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->boundingBox.x1, 10 * kCmPerPoint, 1e-3);
    EXPECT_NEAR(first->boundingBox.x2, 160 * kCmPerPoint, 1e-3);
    // The lower edge is 10 points up, so 400 - 10 = 390 points below the top; the upper edge is
    // 400 - 110 = 290.
    EXPECT_NEAR(first->boundingBox.y1, 390 * kCmPerPoint, 1e-3);
    EXPECT_NEAR(first->boundingBox.y2, 290 * kCmPerPoint, 1e-3);
    // The bytes are the object's own: still there once the page is gone.
    page->Unload();
    document_.reset();
    EXPECT_EQ(std::vector<uint8_t>(first->encodedData, first->encodedData + first->encodedSize), jpeg);
}

TEST_F(ImageExtractors, ShadingsRenderOverTheirBoxOrTheWholePage)
{
    const auto page = document_->GetPage(1);
    const auto elements = Elements(page);
    ASSERT_EQ(elements.size(), 2u);
    const Converter::ShadingImageExtractor extractor;
    struct Expected {
        const char* name;
        float x0, y0, x1, y1;
        // The saved size in pixels, one for each point: a box from 50 to 150 across and 50 to 100
        // up gives 100 x 50.
        int width, height;
    };
    const Expected expected[] = {
        {"no box: the page", 0, 0, 400, 400, 400, 400}, {"its box", 50, 50, 150, 100, 100, 50}};
    for (size_t i = 0; i < elements.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        const auto picture = extractor.Extract(pageMatrix_, &locker_, elements[i], page);
        ASSERT_TRUE(picture);
        int width = 0;
        int height = 0;
        PictureSize(ReadFile(Narrow(picture->imagePath)), width, height);
        EXPECT_EQ(width, e.width);
        EXPECT_EQ(height, e.height);
        EXPECT_EQ(picture->imageFrame.angle, 0);
        EXPECT_NEAR(picture->boundingBox.x1, e.x0 * kCmPerPoint, 1e-3);
        EXPECT_NEAR(picture->boundingBox.x2, e.x1 * kCmPerPoint, 1e-3);
        // For the box, y1 is 400 - 50 = 350 points and y2 is 400 - 100 = 300, again with the lower
        // edge first.
        EXPECT_NEAR(picture->boundingBox.y1, (400 - e.y0) * kCmPerPoint, 1e-3);
        EXPECT_NEAR(picture->boundingBox.y2, (400 - e.y1) * kCmPerPoint, 1e-3);
    }
    // Both shadings as one group: one picture over the page.
    const Converter::ComplexImageExtractor group(kCmPerPoint);
    const auto picture = group.Extract(elements, pageMatrix_, &locker_, page);
    ASSERT_TRUE(picture);
    EXPECT_EQ(fs::path(Narrow(picture->imagePath)).extension(), ".png");
    // An empty group gives no picture.
    EXPECT_FALSE(group.Extract({}, pageMatrix_, &locker_, page));
}

TEST_F(ImageExtractors, DamagedImagesGiveNoPicture)
{
    const auto page = document_->GetPage(2);
    const auto elements = Elements(page);
    // The truncated JPEG and the 40,000-pixel image; the shading without a
    // function is no element.
    ASSERT_EQ(elements.size(), 2u);
    Converter::RasterImageExtractor extractor(document_, kCmPerPoint);
    for (const auto& element : elements)
        EXPECT_FALSE(extractor.Extract(pageMatrix_, &locker_, element, page));
    // A failed extraction must not leave a file held.
    EXPECT_EQ(locker_.HeldCount(), 0u);
    const std::vector<uint8_t> jpeg = ReadFile(g_folder / "rgb.jpg");
    EXPECT_TRUE(Converter::IsCompleteJpeg(jpeg));
    EXPECT_FALSE(Converter::IsCompleteJpeg(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 3)));
    // Lacks just the last two bytes, the end marker, so a file whose picture data is all there
    // still counts as incomplete without it.
    EXPECT_FALSE(Converter::IsCompleteJpeg(std::vector<uint8_t>(jpeg.begin(), jpeg.end() - 2)));
    EXPECT_FALSE(Converter::IsCompleteJpeg({}));
}

// A picture that cannot be written places nothing and leaves no file held.
TEST_F(ImageExtractors, APictureThatCannotBeSavedGivesNoObject)
{
    const auto page = document_->GetPage(0);
    const auto elements = Elements(page);
    ASSERT_EQ(elements.size(), 7u);
    // Changed only after SetUp has chosen the real folder; the next test's SetUp puts it back.
    Converter::WordConverter::SetWorkingFolder(Wide((g_folder / "no such folder").string()));
    Converter::RasterImageExtractor extractor(document_, kCmPerPoint);
    // Image 5 is the Flate one, which has no JPEG bytes to pass on and therefore depends on a file
    // being written.
    EXPECT_FALSE(extractor.Extract(pageMatrix_, &locker_, elements[5], page));
    EXPECT_EQ(locker_.HeldCount(), 0u);
    // Without a locker nothing is saved either; the image's own bytes need
    // no file.
    EXPECT_FALSE(extractor.Extract(pageMatrix_, nullptr, elements[5], page));
    // Image 0 keeps its own JPEG bytes, so neither the missing folder nor the missing locker
    // matters.
    EXPECT_TRUE(extractor.Extract(pageMatrix_, nullptr, elements[0], page));
}

// A group of overlapping images half under a link: two pictures at the
// group's place in the drawing order, the unlinked part first.
TEST_F(ImageExtractors, AGroupIsCutByTheLinksOverItsMembers)
{
    Converter::PageContext context;
    context.page = document_->GetPage(4);
    context.page->EnsureLoaded();
    context.sequence = std::make_shared<Core::PageElementSequence>();
    // The chain works on this separate sequence, which must be filled before Extract is called.
    Converter::CopyPageContent(context.page, context.sequence);
    // The page element extractor is the part that brings in the page's link annotations; the
    // raster extractor works on the same document as the page.
    Converter::Preprocessing::Extractor chain(kCmPerPoint, std::make_shared<Converter::PageElementExtractor>(), nullptr,
        u"", std::make_shared<Converter::RasterImageExtractor>(document_, kCmPerPoint));
    const Converter::ExtractedObjectList objects = chain.Extract(context, pageMatrix_, &locker_);
    ASSERT_EQ(objects.size(), 2u);
    const auto* unlinked = dynamic_cast<Converter::RasterImageObject*>(objects[0].get());
    const auto* linked = dynamic_cast<Converter::RasterImageObject*>(objects[1].get());
    // Stops the test here if either object is of another kind, since both are dereferenced below.
    ASSERT_TRUE(unlinked && linked);
    EXPECT_FALSE(unlinked->GetLink());
    ASSERT_TRUE(linked->GetLink());
    EXPECT_EQ(linked->GetLink()->target, u"https://example.com/");
    // Images 0 to 5 span 20 to 175 points, 6 to 11 170 to 325.
    EXPECT_NEAR(unlinked->boundingBox.x1, 20 * kCmPerPoint, 1e-3);
    // The two boxes overlap between 170 and 175 points: each picture spans its own members in
    // full, and no image is cut at the border of the link.
    EXPECT_NEAR(unlinked->boundingBox.x2, 175 * kCmPerPoint, 1e-3);
    EXPECT_NEAR(linked->boundingBox.x1, 170 * kCmPerPoint, 1e-3);
    EXPECT_NEAR(linked->boundingBox.x2, 325 * kCmPerPoint, 1e-3);
    // One saved file for each of the two pictures, none for the single images.
    EXPECT_EQ(locker_.HeldCount(), 2u);
}

// Shear counts from 0.001 on, whatever its sign, so 0.0009 is still taken as rounding. A mirrored
// image needs rendering even without shear.
TEST(ImageExtractorRules, ShearOrMirrorNeedsRendering)
{
    // No document is needed, because only the rule is asked and no image is extracted.
    const Converter::RasterImageExtractor extractor(nullptr, kCmPerPoint);
    struct Case {
        float shear;
        bool mirrored;
        bool sheared;
    };
    for (const Case& c : {Case{0, false, false}, Case{0.0009f, false, false}, Case{-0.0009f, false, false},
             Case{0.001f, false, true}, Case{-0.5f, false, true}, Case{0, true, true}}) {
        Math::MatrixDecomposition d;
        d.shear = c.shear;
        d.mirrored = c.mirrored;
        EXPECT_EQ(extractor.IsSheared(d), c.sheared) << c.shear << " " << c.mirrored;
    }
}

} // namespace picture_tests

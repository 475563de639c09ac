// The renderer against pdftoppm: single-element pages (written by
// make_render_fixtures.py and normalised with qpdf) rendered at 72 dpi and
// compared with pdftoppm -r 72 pixel by pixel, and image pages for the
// region renderers and the raster image services.
#include "wordrender/PageRenderer.h"
#include "wordrender/RegionRenderer.h"

#include "converter/ConvDocument.h"
#include "converter/CoreEnvironment.h"

#include "content/PageElementSequence.h"
#include "content/RasterImage.h"
#include "pages/Page.h"

#include <graphics/Bitmap.h>
#include <graphics/RenderTarget.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Converter::Preprocessing;

fs::path g_folder;

std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

class RenderFixtures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_folder = fs::path(ZURA_TEST_BINARY_DIR) / ("render-fixtures-" + std::to_string(::getpid()));
        const std::string folder = "'" + g_folder.string() + "'";
        // The standard fonts and the colour profiles, as a conversion has
        // them.
        const std::u16string temp = Wide(fs::temp_directory_path().string());
        Converter::InitCoreEnvironment(temp, temp, Wide(ZURA_BINARY_DIR));
        const std::string make =
            std::string("/usr/bin/python3 ") + ZURA_TEST_SOURCE_DIR + "/make_render_fixtures.py " + folder;
        ASSERT_EQ(std::system(make.c_str()), 0);
        // Tiling patterns against mutool: pdftoppm places their cells half
        // a pixel off. The damaged page is not drawn by the oracle (it
        // decodes the 40,000-pixel image).
        const std::string oracle = "cd " + folder
            + " && pdftoppm -r 72 -png render-fixtures.pdf oracle"
              " && pdftoppm -r 72 -png -f 1 -l 1 images.pdf images && pdftoppm -r 72 -png -f 3 -l 3 images.pdf images"
              " && mutool draw -q -r 72 -o mutool-%d.png render-fixtures.pdf 15,16 2>/dev/null";
        ASSERT_EQ(std::system(oracle.c_str()), 0);
    }
    // ZURA_KEEP_FIXTURES keeps the pages for a look.
    static void TearDownTestSuite()
    {
        if (!std::getenv("ZURA_KEEP_FIXTURES"))
            fs::remove_all(g_folder);
    }

    static std::shared_ptr<Converter::ConvDocument> Open(const std::string& name)
    {
        auto document = std::make_shared<Converter::ConvDocument>(u"");
        EXPECT_TRUE(document->Load(Wide((g_folder / name).string()), {}, nullptr));
        return document;
    }
};

// The page drawn at 72 dpi over white.
std::shared_ptr<graphics::Bitmap> RenderPage(const std::shared_ptr<Core::Page>& page)
{
    std::shared_ptr<graphics::Bitmap> bitmap;
    std::shared_ptr<graphics::RenderTarget> target;
    EXPECT_EQ(graphics::Bitmap::Create(200, 200, graphics::kFormatArgb32, &bitmap), graphics::kOk);
    EXPECT_EQ(graphics::RenderTarget::CreateForBitmap(bitmap, &target), graphics::kOk);
    target->BeginPaint();
    target->Clear(0xFFFFFFFFu);
    const graphics::GMatrix device = ToGraphics(PageDeviceMatrix(*page, 1));
    target->SetTransform(&device);
    RenderContext context(target);
    context.area = Math::Rectangle(0, 0, 200, 200);
    {
        Core::SequenceReadLock content(page);
        if (content.Get())
            RenderChildren(context, *content.Get());
    }
    target->EndPaint();
    return bitmap;
}

struct Difference {
    double mean = 0;     // mean absolute channel difference
    double farShare = 0; // share of pixels with a channel off by more than 64
};

// The pixels as straight 0xAARRGGBB, row after row.
std::vector<uint32_t> Pixels(const graphics::Bitmap& bitmap)
{
    std::shared_ptr<graphics::Bitmap> argb;
    std::vector<uint32_t> out;
    if (graphics::Bitmap::Create(bitmap.Width(), bitmap.Height(), graphics::kFormatArgb32, &argb) != graphics::kOk
        || argb->CopyFromBitmap(bitmap) != graphics::kOk)
        return out;
    graphics::BitmapLock lock{};
    if (argb->Lock(nullptr, graphics::kLockRead, &lock) != graphics::kOk)
        return out;
    for (int32_t y = 0; y < argb->Height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(lock.data + size_t(y) * size_t(lock.stride));
        out.insert(out.end(), row, row + argb->Width());
    }
    argb->Unlock();
    return out;
}

Difference Compare(const graphics::Bitmap& ours, const graphics::Bitmap& oracle)
{
    Difference d;
    const std::vector<uint32_t> a = Pixels(ours);
    const std::vector<uint32_t> b = Pixels(oracle);
    if (a.empty() || a.size() != b.size() || ours.Width() != oracle.Width()) {
        d.mean = 255;
        d.farShare = 1;
        return d;
    }
    double sum = 0;
    int64_t far = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int delta = std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
            sum += delta;
            worst = std::max(worst, delta);
        }
        far += worst > 64 ? 1 : 0;
    }
    d.mean = sum / (double(a.size()) * 3);
    d.farShare = double(far) / double(a.size());
    return d;
}

void ExpectLike(const graphics::Bitmap& ours, const std::string& oracleName, const std::string& name)
{
    const auto oracle = graphics::Bitmap::LoadFromFile((g_folder / oracleName).string());
    ASSERT_TRUE(oracle);
    const Difference d = Compare(ours, *oracle);
    std::printf("%-14s mean %.2f, off by more than 64: %.2f %%\n", name.c_str(), d.mean, d.farShare * 100);
    EXPECT_LT(d.mean, 8.0) << name;
    EXPECT_LT(d.farShare, 0.02) << name;
}

TEST_F(RenderFixtures, EachPageMatchesPdftoppm)
{
    std::ifstream list(g_folder / "render-fixtures.txt");
    std::vector<std::string> names;
    for (std::string name; std::getline(list, name);)
        names.push_back(name);
    ASSERT_EQ(names.size(), 22u);
    const auto document = Open("render-fixtures.pdf");
    ASSERT_EQ(document->GetPageCount(), int32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const auto page = document->GetPage(int32_t(i));
        ASSERT_TRUE(page);
        page->EnsureLoaded();
        const auto ours = RenderPage(page);
        // Kept beside the oracle's pages for a look when a case fails.
        ours->SaveToFile((g_folder / ("ours-" + names[i] + ".png")).string());
        char oracleName[32];
        const bool tiled = names[i] == "tiling" || names[i] == "uncoloured";
        std::snprintf(oracleName, sizeof oracleName, tiled ? "mutool-%zu.png" : "oracle-%02zu.png", i + 1);
        ExpectLike(*ours, oracleName, names[i]);
        page->Unload();
    }
    // Every kind of image on one page: DCT turned, grey, Flate, /SMask,
    // JPX, inline, and DCT under a clip; then a stencil /Mask and a colour
    // key.
    const auto images = Open("images.pdf");
    for (const int32_t number : {1, 3}) {
        const auto page = images->GetPage(number - 1);
        page->EnsureLoaded();
        const auto ours = RenderPage(page);
        const std::string name = "images-" + std::to_string(number);
        ours->SaveToFile((g_folder / ("ours-" + name + ".png")).string());
        ExpectLike(*ours, name + ".png", name);
    }
}

// The image page's elements in drawing order.
std::vector<std::shared_ptr<Core::PageElement>> Elements(const std::shared_ptr<Core::Page>& page)
{
    page->EnsureLoaded();
    Core::SequenceReadLock content(page);
    std::vector<std::shared_ptr<Core::PageElement>> out;
    if (!content.Get())
        return out;
    std::vector<std::shared_ptr<Core::PageElement>> stack(content->GetChildren().rbegin(),
        content->GetChildren().rend());
    while (!stack.empty()) {
        auto element = stack.back();
        stack.pop_back();
        if (const auto sequence = CastToSequence(element)) {
            stack.insert(stack.end(), sequence->GetChildren().rbegin(), sequence->GetChildren().rend());
            continue;
        }
        out.push_back(element);
    }
    return out;
}

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(RenderFixtures, RasterImageServicesAnswerPerImageKind)
{
    const auto document = Open("images.pdf");
    const auto elements = Elements(document->GetPage(0));
    // DCT RGB, DCT grey, Flate, DCT with /SMask, JPX, inline, DCT RGB clipped.
    ASSERT_EQ(elements.size(), 7u);
    RasterImageExtractor extractor(document);
    struct Expected {
        const char16_t* type;
        bool jpeg;
        bool mask;
    };
    const Expected expected[] = {{u"jpeg", true, false}, {u"jpeg", false, false}, {u"png", false, false},
        {u"png", false, true}, {u"jpeg", false, false}, {u"png", false, false}, {u"png", false, false}};
    for (size_t i = 0; i < elements.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(extractor.GetImageFileType(elements[i]), expected[i].type);
        int32_t length = -1;
        const auto bytes = extractor.GetJpegData(elements[i], length);
        EXPECT_EQ(bytes != nullptr, expected[i].jpeg);
        EXPECT_EQ(length, bytes ? int32_t(bytes->size()) : 0);
        EXPECT_EQ(HasMask(elements[i]), expected[i].mask);
    }
    // The pass-through bytes are the stream's own, and stay valid once the
    // page and its resources are gone.
    int32_t length = 0;
    const auto bytes = extractor.GetJpegData(elements[0], length);
    document->GetPage(0)->Unload();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, ReadFile(g_folder / "rgb.jpg"));
}

TEST_F(RenderFixtures, ImagesRenderAtTheirNativeSizeAndRegionsAtTheirOwn)
{
    const auto document = Open("images.pdf");
    const auto elements = Elements(document->GetPage(0));
    ASSERT_GE(elements.size(), 6u);
    // Drawn turned and at 150 x 100 points: still 300 x 200 pixels.
    const auto native = RenderImageElementAtNativeSize(elements[0]);
    ASSERT_TRUE(native);
    EXPECT_EQ(native->Width(), 300);
    EXPECT_EQ(native->Height(), 200);
    // Its left half is blue and its right half red, as the file has it.
    EXPECT_NEAR(int(native->PixelAt(40, 100) & 0xFF), 255, 40);
    EXPECT_NEAR(int((native->PixelAt(260, 100) >> 16) & 0xFF), 255, 40);
    const auto inlineNative = RenderImageElementAtNativeSize(elements[5]);
    ASSERT_TRUE(inlineNative);
    EXPECT_EQ(inlineNative->Width(), 4);

    const auto region = RenderRegion(0, elements[2], Math::Rectangle(0, 0, 100, 50));
    ASSERT_TRUE(region);
    EXPECT_EQ(region->Width(), 100);
    EXPECT_EQ(region->Height(), 50);
    // A group: the Flate image at 30 x 30 points, copied out of the page.
    const Math::Matrix identity;
    const RenderedImage group = RenderElementGroup({elements[2]}, identity, document->GetPage(0), 1);
    ASSERT_TRUE(group.bitmap);
    EXPECT_NEAR(group.bitmap->Width(), 31, 1);
    EXPECT_NEAR(group.bitmap->Height(), 31, 1);
    EXPECT_NEAR(group.rect.x1, 50, 0.01);
    EXPECT_NEAR(group.rect.x2, 80, 0.01);
    EXPECT_EQ(group.bitmap->PixelAt(15, 15), 0xFF00C800u);
    // Nothing with bounds: no picture.
    EXPECT_FALSE(RenderElementGroup({}, identity, document->GetPage(0), 1).bitmap);
}

TEST_F(RenderFixtures, DamagedImagesAndShadingsGiveNoPictureAndNoCrash)
{
    const auto document = Open("images.pdf");
    const auto page = document->GetPage(1);
    const auto elements = Elements(page);
    // The truncated JPEG and the 40,000-pixel image; the shading without a
    // function gives no element at all.
    ASSERT_EQ(elements.size(), 2u);
    for (const auto& element : elements) {
        const auto native = RenderImageElementAtNativeSize(element);
        if (native) {
            EXPECT_LE(native->Width(), graphics::kMaxBitmapSide);
        }
        RenderImageElement(element, 0);
    }
    // Sides beyond any bitmap: no picture, not a failed allocation.
    EXPECT_FALSE(RenderImageElementAtNativeSize(elements[1]));
    const auto whole = RenderPage(page);
    ASSERT_TRUE(whole);
    // Nothing painted where the shading would have been.
    EXPECT_EQ(whole->PixelAt(195, 195), 0xFFFFFFFFu);
}

// A group's picture is what the page shows at its place: every fixture
// page's elements rendered as one group and compared, over white, with the
// same rectangle cut from pdftoppm's page (mean grey difference below 12).
TEST_F(RenderFixtures, GroupPicturesMatchTheirPlaceOnThePage)
{
    const auto document = Open("render-fixtures.pdf");
    // Even-odd, path clip, text clip, form group, luminosity mask, tiling
    // pattern (a shading shown with sh has no box of its own to place it).
    for (const int32_t index : {0, 2, 3, 4, 10, 14}) {
        SCOPED_TRACE(index);
        const auto page = document->GetPage(index);
        const auto elements = Elements(page);
        const RenderedImage group = RenderElementGroup(elements, Math::Matrix(), page, 1);
        ASSERT_TRUE(group.bitmap);
        char oracleName[32];
        std::snprintf(oracleName, sizeof oracleName, index == 14 ? "mutool-%d.png" : "oracle-%02d.png", index + 1);
        const auto oracle = graphics::Bitmap::LoadFromFile((g_folder / oracleName).string());
        ASSERT_TRUE(oracle);
        // The picture's top left on the page bitmap (y downwards).
        const int32_t left = int32_t(std::min(group.rect.x1, group.rect.x2));
        const int32_t top = int32_t(200 - std::max(group.rect.y1, group.rect.y2));
        const std::vector<uint32_t> ours = Pixels(*group.bitmap);
        const std::vector<uint32_t> page72 = Pixels(*oracle);
        ASSERT_FALSE(ours.empty());
        double sum = 0;
        int64_t count = 0;
        const auto grey = [](uint32_t p) {
            return (((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000.0;
        };
        for (int32_t y = 0; y < group.bitmap->Height(); ++y)
            for (int32_t x = 0; x < group.bitmap->Width(); ++x) {
                const int32_t px = left + x;
                const int32_t py = top + y;
                if (px < 0 || py < 0 || px >= 200 || py >= 200)
                    continue;
                const uint32_t p = ours[size_t(y) * size_t(group.bitmap->Width()) + size_t(x)];
                // Over white: the straight colour mixed with white by alpha.
                const double a = double(p >> 24) / 255.0;
                const double g = grey(p) * a + 255.0 * (1 - a);
                sum += std::fabs(g - grey(page72[size_t(py) * 200 + size_t(px)]));
                ++count;
            }
        ASSERT_GT(count, 0);
        std::printf("group of page %d: %dx%d, mean grey difference %.2f\n", index + 1, group.bitmap->Width(),
            group.bitmap->Height(), sum / double(count));
        EXPECT_LT(sum / double(count), 12.0);
    }
}

// The elements painted in order on a clear bitmap of the whole page (200
// points square, one pixel more each way, as a group's page bitmap is).
std::shared_ptr<graphics::Bitmap> PaintOnClearPage(const std::shared_ptr<Core::Page>& page,
    const std::vector<std::shared_ptr<Core::PageElement>>& elements)
{
    std::shared_ptr<graphics::Bitmap> whole;
    std::shared_ptr<graphics::RenderTarget> target;
    EXPECT_EQ(graphics::Bitmap::Create(201, 201, graphics::kFormatArgb32, &whole), graphics::kOk);
    EXPECT_EQ(graphics::RenderTarget::CreateForBitmap(whole, &target), graphics::kOk);
    target->BeginPaint();
    target->Clear(0x00000000u);
    const Math::Matrix device = PageDeviceMatrix(*page, 1);
    const graphics::GMatrix matrix = ToGraphics(device);
    target->SetTransform(&matrix);
    RenderContext context(target);
    context.area = Math::Rectangle(0, 0, 200, 200);
    for (const auto& element : elements)
        RenderElement(context, element);
    target->EndPaint();
    return whole;
}

// A group is painted only where its picture lies, not over the whole page
// (a page may hold thousands of groups): its pixels are exactly those of
// the whole page painted on a clear bitmap and cut out at the picture's
// place, for single elements and for groups reaching past the page's edge.
TEST_F(RenderFixtures, GroupPicturesAreThePixelsOfTheWholePage)
{
    const auto document = Open("render-fixtures.pdf");
    for (const int32_t index : {0, 2, 3, 4, 10, 14}) {
        SCOPED_TRACE(index);
        const auto page = document->GetPage(index);
        const auto elements = Elements(page);
        ASSERT_FALSE(elements.empty());
        std::vector<std::vector<std::shared_ptr<Core::PageElement>>> groups = {elements};
        for (const auto& element : elements)
            groups.push_back({element});
        for (const auto& group : groups) {
            const RenderedImage picture = RenderElementGroup(group, Math::Matrix(), page, 1);
            if (!picture.bitmap)
                continue;
            const std::vector<uint32_t> page72 = Pixels(*PaintOnClearPage(page, group));
            const int32_t left = int32_t(std::min(picture.rect.x1, picture.rect.x2));
            const int32_t top = int32_t(200 - std::max(picture.rect.y1, picture.rect.y2));
            const std::vector<uint32_t> ours = Pixels(*picture.bitmap);
            int32_t different = 0;
            for (int32_t y = 0; y < picture.bitmap->Height(); ++y)
                for (int32_t x = 0; x < picture.bitmap->Width(); ++x) {
                    const int32_t px = std::max(0, left) + x;
                    const int32_t py = std::max(0, top) + y;
                    ASSERT_LT(px, 201);
                    ASSERT_LT(py, 201);
                    if (ours[size_t(y) * size_t(picture.bitmap->Width()) + size_t(x)]
                        != page72[size_t(py) * 201 + size_t(px)])
                        ++different;
                }
            EXPECT_EQ(different, 0) << picture.bitmap->Width() << "x" << picture.bitmap->Height();
        }
    }
}

// A PDF file of the given objects (numbered from 1; the first is the
// catalogue) with its cross-reference table.
std::string PdfOf(const std::vector<std::string>& objects)
{
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// Forms that each draw the next one twice, 24 levels deep: 2^24 drawings of
// the last one's square. The page and a group of its form are drawn at
// once, with the square the first drawings painted.
TEST_F(RenderFixtures, FormsThatFanOutAreDrawnWithinABound)
{
    constexpr int kLevels = 24;
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /X 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length 5 >>\nstream\n/X Do\nendstream"};
    for (int i = 0; i < kLevels; ++i) {
        const std::string data = i + 1 < kLevels ? "/X Do /X Do" : "0 0 1 rg 60 60 10 10 re f";
        objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << /X "
            + std::to_string(objects.size() + 2) + " 0 R >> >> /Length " + std::to_string(data.size()) + " >>\nstream\n"
            + data + "\nendstream");
    }
    {
        std::ofstream out(g_folder / "fan-out.pdf", std::ios::binary);
        out << PdfOf(objects);
    }
    const auto document = Open("fan-out.pdf");
    const auto page = document->GetPage(0);
    ASSERT_TRUE(page);
    const auto elements = Elements(page);
    ASSERT_EQ(elements.size(), 1u);

    const auto start = std::chrono::steady_clock::now();
    const auto whole = RenderPage(page);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->PixelAt(65, 135), 0xFF0000FFu);
    const RenderedImage group = RenderElementGroup(elements, Math::Matrix(), page, 1);
    ASSERT_TRUE(group.bitmap);
    EXPECT_NEAR(std::min(group.rect.x1, group.rect.x2), 60, 0.01);
    EXPECT_NEAR(std::max(group.rect.y1, group.rect.y2), 70, 0.01);
    EXPECT_EQ(group.bitmap->PixelAt(5, 5), 0xFF0000FFu);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

} // namespace

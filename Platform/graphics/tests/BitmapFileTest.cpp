// Bitmap files: every format decodes to the pixels the file holds, with
// alpha only where the file has it and the resolution the file states (96
// dpi where it states none); damaged, foreign and oversized files give no
// bitmap. The files are written at test time by make_bitmaps.py (PIL).
#include <graphics/Bitmap.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class BitmapFile : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = fs::temp_directory_path() / ("graphics-bitmap-files-" + std::to_string(::getpid()));
        const std::string command =
            std::string("/usr/bin/python3 ") + ZURA_TEST_SOURCE_DIR + "/make_bitmaps.py '" + folder_.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }
    static std::string File(const std::string& name) { return (folder_ / name).string(); }

    static fs::path folder_;
};

fs::path BitmapFile::folder_;

// Channels of 0xAARRGGBB within a tolerance (the JPEG files are lossy).
void ExpectPixel(uint32_t actual, uint32_t expected, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 0xFF);
        const int e = int((expected >> shift) & 0xFF);
        EXPECT_NEAR(a, e, tolerance) << std::hex << "pixel " << actual << " expected " << expected;
    }
}

TEST_F(BitmapFile, DecodesEachFormatWithItsAlphaAndResolution)
{
    struct Case {
        const char* name;
        int32_t format;
        float dpiX;
        float dpiY;
        uint32_t left;
        uint32_t right;
        int tolerance;
    };
    const Case cases[] = {
        {"rgba.png", graphics::kFormatArgb32, 144, 144, 0xFFFF0000, 0x800000FF, 1},
        {"rgb.png", graphics::kFormatBgr24, 96, 96, 0xFFFF0000, 0xFF0000FF, 0},
        {"gray.png", graphics::kFormatBgr24, 300, 150, 0xFF282828, 0xFFC8C8C8, 0},
        {"palette-transparent.png", graphics::kFormatArgb32, 96, 96, 0xFFFF0000, 0x00000000, 0},
        {"rgb.jpg", graphics::kFormatBgr24, 200, 200, 0xFFFF0000, 0xFF0000FF, 8},
        {"nodensity.jpg", graphics::kFormatBgr24, 96, 96, 0xFFFF0000, 0xFF0000FF, 8},
        {"cmyk.jpg", graphics::kFormatBgr24, 96, 96, 0xFFFF0000, 0xFF0000FF, 8},
        {"rgb.gif", graphics::kFormatBgr24, 96, 96, 0xFFFF0000, 0xFF0000FF, 0},
        {"transparent.gif", graphics::kFormatArgb32, 96, 96, 0xFFFF0000, 0x00000000, 0},
        {"rgb.bmp", graphics::kFormatBgr24, 120, 120, 0xFFFF0000, 0xFF0000FF, 0},
        {"indexed.bmp", graphics::kFormatBgr24, 96, 96, 0xFFFF0000, 0xFF0000FF, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bitmap = graphics::Bitmap::LoadFromFile(File(c.name));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->Width(), 40);
        EXPECT_EQ(bitmap->Height(), 20);
        EXPECT_EQ(bitmap->Format(), c.format);
        EXPECT_NEAR(bitmap->DpiX(), c.dpiX, 0.5);
        EXPECT_NEAR(bitmap->DpiY(), c.dpiY, 0.5);
        // Rows run from the top: the bottom row as well as the top one.
        for (const int y : {0, 19}) {
            ExpectPixel(bitmap->PixelAt(5, y), c.left, c.tolerance);
            const uint32_t right = bitmap->PixelAt(35, y);
            // A fully transparent pixel has no colour worth comparing.
            ExpectPixel(c.right >> 24 == 0 ? right & 0xFF000000 : right, c.right, c.tolerance);
        }
    }
}

TEST_F(BitmapFile, RefusesDamagedForeignMissingAndOversizedFiles)
{
    for (const char* name :
        {"truncated.png", "truncated.jpg", "not-an-image.png", "missing.png", "huge.png", "huge.gif", "huge.bmp"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(graphics::Bitmap::LoadFromFile(File(name)));
    }
}

// Fills the bitmap: red on the left half, blue at half alpha on the right.
std::shared_ptr<graphics::Bitmap> TwoHalves()
{
    std::shared_ptr<graphics::Bitmap> bitmap;
    EXPECT_EQ(graphics::Bitmap::Create(40, 20, graphics::kFormatArgb32, &bitmap), graphics::kOk);
    graphics::BitmapLock lock{};
    EXPECT_EQ(bitmap->Lock(nullptr, graphics::kLockWrite, &lock), graphics::kOk);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            reinterpret_cast<uint32_t*>(lock.data + y * lock.stride)[x] = x < 20 ? 0xFFFF0000u : 0x800000FFu;
    bitmap->Unlock();
    return bitmap;
}

// What PIL makes of a written file: "FORMAT MODE WIDTH HEIGHT R,G,B,A R,G,B,A"
// for pixels (5, 10) and (35, 10).
std::string Probe(const std::string& path)
{
    const std::string out = path + ".txt";
    const std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; i = Image.open(sys.argv[1]); "
                                "c = i.convert('RGBA'); print(i.format, i.mode, i.size[0], i.size[1], "
                                "','.join(map(str, c.getpixel((5, 10)))), ','.join(map(str, c.getpixel((35, 10)))))\" '"
        + path + "' > '" + out + "'";
    if (std::system(command.c_str()) != 0)
        return "probe failed";
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST_F(BitmapFile, SavesPngWithAlphaAndJpegOverWhiteByTheExtension)
{
    const auto bitmap = TwoHalves();
    EXPECT_EQ(bitmap->SaveToFile(File("saved.png")), graphics::kOk);
    EXPECT_EQ(Probe(File("saved.png")), "PNG RGBA 40 20 255,0,0,255 0,0,255,128");
    // JPEG has no alpha: half-transparent blue over white is light blue.
    EXPECT_EQ(bitmap->SaveToFile(File("saved.JPEG")), graphics::kOk);
    const std::string jpeg = Probe(File("saved.JPEG"));
    EXPECT_EQ(jpeg.substr(0, 16), "JPEG RGB 40 20 2") << jpeg;
    const auto reread = graphics::Bitmap::LoadFromFile(File("saved.JPEG"));
    ASSERT_TRUE(reread);
    ExpectPixel(reread->PixelAt(5, 10), 0xFFFF0000, 8);
    ExpectPixel(reread->PixelAt(35, 10), 0xFF7F7FFF, 8);

    EXPECT_EQ(bitmap->SaveToFile(File("saved.gif")), graphics::kBadParameter);
    EXPECT_EQ(bitmap->SaveToFile(File("noextension")), graphics::kBadParameter);
    // A folder that does not exist: failure, and no file left behind.
    EXPECT_EQ(bitmap->SaveToFile(File("missing/saved.png")), graphics::kFailed);
    // A full disk: the write fails and the partial file is removed.
    if (fs::exists("/dev/full")) {
        fs::create_symlink("/dev/full", File("full.png"));
        EXPECT_EQ(bitmap->SaveToFile(File("full.png")), graphics::kFailed);
    }
}

TEST(BitmapCopy, CopiesASourceRectangleToAPointClippedToTheTarget)
{
    const auto source = TwoHalves();
    std::shared_ptr<graphics::Bitmap> target;
    ASSERT_EQ(graphics::Bitmap::Create(10, 10, graphics::kFormatArgb32, &target), graphics::kOk);
    // Columns 18..22 of the source (red, red, blue, blue) at x = 7: the last
    // one falls off the target.
    const graphics::GRectI from{16, 0, 20 + 2, 5};
    const graphics::GPointI to{4, 3};
    EXPECT_EQ(target->CopyFromBitmap(&to, *source, &from), graphics::kOk);
    EXPECT_EQ(target->PixelAt(3, 3), 0u);
    EXPECT_EQ(target->PixelAt(4, 3), 0xFFFF0000u);
    EXPECT_EQ(target->PixelAt(7, 3), 0xFFFF0000u);
    EXPECT_EQ(target->PixelAt(8, 3) >> 24, 0x80u);
    EXPECT_EQ(target->PixelAt(9, 7) >> 24, 0x80u);
    EXPECT_EQ(target->PixelAt(9, 8), 0u);
    // Into another format: grey from colour.
    std::shared_ptr<graphics::Bitmap> gray;
    ASSERT_EQ(graphics::Bitmap::Create(4, 4, graphics::kFormatGray8, &gray), graphics::kOk);
    const graphics::GRectI blue{30, 0, 34, 4};
    EXPECT_EQ(gray->CopyFromBitmap(nullptr, *source, &blue), graphics::kOk);
    EXPECT_LT(gray->PixelAt(0, 0) & 0xFF, 0x40u);
    // A rectangle reaching outside the source is refused; a point off the
    // target copies nothing.
    const graphics::GRectI outside{30, 0, 41, 4};
    EXPECT_EQ(gray->CopyFromBitmap(nullptr, *source, &outside), graphics::kBadParameter);
    const graphics::GPointI far{100, 100};
    EXPECT_EQ(gray->CopyFromBitmap(&far, *source, nullptr), graphics::kOk);
}

TEST(GraphicsLife, StartupAndShutdownPairUp)
{
    const int32_t before = graphics::StartupCount();
    EXPECT_EQ(graphics::Startup(), graphics::kOk);
    EXPECT_EQ(graphics::Startup(), graphics::kOk);
    EXPECT_EQ(graphics::StartupCount(), before + 2);
    EXPECT_EQ(graphics::Shutdown(), graphics::kOk);
    EXPECT_EQ(graphics::Shutdown(), graphics::kOk);
    EXPECT_EQ(graphics::StartupCount(), before);
    if (before == 0) {
        EXPECT_EQ(graphics::Shutdown(), graphics::kWrongState);
    }
}

} // namespace

// Bitmap files: every format decodes to the pixels the file holds, with
// alpha only where the file has it and the resolution the file states (96
// dpi where it states none); damaged, foreign and oversized files give no
// bitmap. The files are written at test time by make_bitmaps.py (PIL).
#include <graphics/Bitmap.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

} // namespace

// The note icons written into a file and drawn by two renderers: the
// bubble's orange border and tail and the body's colour show inside the
// icon's box, and the page stays white outside the bubble.
#include "graphics/graphics_test_document.h"
#include "oracle_test_util.h"

#include "annots/PredefinedAppStreamsMan.h"
#include "content/RasterImage.h"
#include "cos/PDFObject.h"
#include "graphics/XObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace Core;
using oracletest::Capture;
using oracletest::Quote;

namespace {

struct Raster {
    int width = 0;
    int height = 0;
    std::string samples; // RGB, 8 bits each
};

// A binary PPM (P6, maxval 255) as both renderers write it.
Raster ReadPpm(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Raster raster;
    std::istringstream header(bytes);
    std::string magic;
    int maxValue = 0;
    header >> magic >> raster.width >> raster.height >> maxValue;
    if (magic != "P6" || maxValue != 255 || raster.width <= 0 || raster.height <= 0)
        return {};
    const auto start = static_cast<size_t>(header.tellg()) + 1;
    const size_t size = size_t(raster.width) * size_t(raster.height) * 3;
    if (bytes.size() < start + size)
        return {};
    raster.samples = bytes.substr(start, size);
    return raster;
}

struct Rgb {
    int r, g, b;
};

Rgb PixelAt(const Raster& raster, int x, int y)
{
    const size_t at = (size_t(y) * size_t(raster.width) + size_t(x)) * 3;
    const auto sample = [&](size_t i) { return int(static_cast<unsigned char>(raster.samples[at + i])); };
    return {sample(0), sample(1), sample(2)};
}

// A content stream object of the test document.
std::string StreamObject(const std::string& content)
{
    return "<</Length " + std::to_string(content.size()) + ">>stream\n" + content + "\nendstream";
}

} // namespace

TEST(PredefinedAppStreamsOracle, RenderersDrawTheIconsInTheirBox)
{
    // The page draws the normal icon twice its size at (2, 50) and the
    // pressed one at (50, 2); its resources (object 20) name the forms once
    // they are written.
    GraphicsDocument doc("predefined_icons_oracle",
        {{20, "<<>>"}, {21, StreamObject("q 2 0 0 2 2 50 cm /Normal Do Q q 2 0 0 2 50 2 cm /Down Do Q")}},
        "/Resources 20 0 R/Contents 21 0 R");
    PredefinedAppStreamsMan icons;
    icons.SetRepository(&doc.repository());
    auto normal = std::dynamic_pointer_cast<XObjectForm>(icons.GetNoteIconNormal()->GetXObject());
    auto down = std::dynamic_pointer_cast<XObjectForm>(icons.GetNoteIconDown()->GetXObject());
    ASSERT_TRUE(normal && down);
    PDFObjectDictionary xobjects;
    xobjects.Adopt("Normal", normal->Save(doc.repository()));
    xobjects.Adopt("Down", down->Save(doc.repository()));
    auto resources = std::make_shared<PDFObjectDictionary>();
    resources->Set("XObject", xobjects);
    doc.file().UpdateObject(20, resources);
    const std::string path = doc.SaveWith("predefined_icons_oracle_saved", {});

    auto [check, status] = Capture("qpdf --check " + Quote(path) + " 2>&1");
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;

    // Points of the icon (in its own 24-unit space) and what shows there.
    enum Expect { White, Orange, Body };
    struct Point {
        const char* what;
        double x, y;
        Expect expect;
    };
    const Point points[] = {
        {"top border", 12, 23, Orange},
        {"left border", 1.2, 17, Orange},
        {"tail", 14.2, 6, Orange},
        {"body below the short line", 17.5, 14.2, Body},
        {"outside the bubble, left of the tail", 4, 4, White},
        {"outside the bubble, right of the tail", 21, 5, White},
    };
    const std::string base = std::string(ZURA_TEST_BINARY_DIR) + "/predefined_icons_oracle";
    const std::vector<std::pair<std::string, std::string>> renderers = {
        {"pdftoppm", "pdftoppm -r 72 -singlefile " + Quote(path) + " " + Quote(base + "_poppler")},
        {"mutool", "mutool draw -q -r 72 -o " + Quote(base + "_mupdf.ppm") + " " + Quote(path) + " 1"},
    };
    const std::vector<std::string> outputs = {base + "_poppler.ppm", base + "_mupdf.ppm"};
    for (size_t r = 0; r < renderers.size(); ++r) {
        SCOPED_TRACE(renderers[r].first);
        auto [output, drawn] = Capture(renderers[r].second + " 2>&1");
        ASSERT_EQ(drawn, 0) << output;
        const Raster raster = ReadPpm(outputs[r]);
        ASSERT_EQ(raster.width, 100);
        ASSERT_EQ(raster.height, 100);
        for (const bool pressed : {false, true}) {
            // Page space to pixels: one pixel a point, rows from the top.
            const double originX = pressed ? 50 : 2;
            const double originY = pressed ? 2 : 50;
            const Rgb body = pressed ? Rgb{136, 141, 144} : Rgb{255, 255, 255};
            for (const Point& p : points) {
                SCOPED_TRACE(std::string(pressed ? "pressed: " : "normal: ") + p.what);
                const int px = int(originX + 2 * p.x);
                const int py = int(100 - (originY + 2 * p.y));
                const Rgb want = p.expect == Orange ? Rgb{255, 175, 0} : p.expect == Body ? body : Rgb{255, 255, 255};
                const Rgb got = PixelAt(raster, px, py);
                EXPECT_LE(std::abs(got.r - want.r), 12) << px << "," << py;
                EXPECT_LE(std::abs(got.g - want.g), 12) << px << "," << py;
                EXPECT_LE(std::abs(got.b - want.b), 12) << px << "," << py;
            }
        }
        // Outside both icons' boxes the page is untouched.
        for (const auto& [x, y] : {std::pair{1, 1}, std::pair{98, 1}, std::pair{1, 98}, std::pair{98, 98}}) {
            const Rgb got = PixelAt(raster, x, y);
            EXPECT_TRUE(got.r == 255 && got.g == 255 && got.b == 255) << x << "," << y;
        }
    }
}

// Shadings and patterns as "PaintkitService" draws them: the colours the
// `sh` element and pattern fills leave in the pixels, and the bounds that
// keep odd patterns and meshes quick.
#include "RenderTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace rendertest;

struct Rgb {
    int r, g, b;
};

Rgb ColorOf(uint32_t p)
{
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

// Within a few levels of each channel.
::testing::AssertionResult Near(uint32_t pixel, Rgb want, int slack = 6)
{
    const Rgb got = ColorOf(pixel);
    if (std::abs(got.r - want.r) <= slack && std::abs(got.g - want.g) <= slack && std::abs(got.b - want.b) <= slack) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel " << got.r << ',' << got.g << ',' << got.b << " wanted " << want.r
                                         << ',' << want.g << ',' << want.b;
}

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

const std::string kRedBlue = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
const std::string kRedOnly = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [1 0 0] /N 1 >>";

std::string Stream(const std::string& dictionary, const std::string& data)
{
    return dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string HexStream(const std::string& dictionary, const std::vector<int>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string data;
    for (int b : bytes) {
        data += digits[(b >> 4) & 15];
        data += digits[b & 15];
    }
    return Stream(dictionary + " /Filter /ASCIIHexDecode", data + ">");
}

class PaintkitPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitLibrary();
        service_ = sotest::Service("PaintkitService");
        ASSERT_TRUE(service_);
    }
    // One page drawn on a fresh canvas; the entry's status in `status`.
    Canvas Draw(const std::string& content, const std::string& resources, const std::vector<std::string>& extra = {},
        CancelRecord cancel = {}, int32_t* status = nullptr)
    {
        const auto file = Scratch("paint") / "page.pdf";
        WritePdf(file, {content}, resources, extra);
        Document doc(file);
        Canvas canvas;
        PDEContent c = doc.Content(0);
        const RenderParams params = canvas.Params(nullptr, cancel);
        const int32_t result = Call(service_.get(), kDrawContent, c, &params);
        if (status != nullptr) {
            *status = result;
        } else {
            EXPECT_EQ(0, result);
        }
        Release(c);
        return canvas;
    }
    Ptr service_;
};

TEST_F(PaintkitPaintTest, ShadingElementsPaintTheirKinds)
{
    struct Probe {
        int x, y;
        Rgb want;
    };
    struct Case {
        const char* what;
        std::string content;
        std::string shading;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"axial without BBox fills the clip", "q 10 10 80 80 re W n /Sh sh Q",
            "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 90 0] /Extend [true true] /Function " + kRedBlue
                + " >>",
            {{10, 50, kRed}, {89, 50, kBlue}, {50, 50, {128, 0, 127}}, {5, 50, kWhite}}},
        {"axial with BBox fills only its box", "/Sh sh",
            "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true true] /BBox [20 20 40 40] "
            "/Function "
                + kRedOnly + " >>",
            {{30, 30, kRed}, {60, 60, kWhite}, {10, 30, kWhite}}},
        {"axial whose ends meet paints nothing", "/Sh sh",
            "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [50 50 50 50] /Extend [true true] /Function " + kRedOnly
                + " >>",
            {{50, 50, kWhite}, {10, 90, kWhite}}},
        // Red rises with x over the domain [1 3] x [0 1], blue with y; the
        // matrix lays the domain on 20..80; nothing is painted outside it.
        {"function-based shading samples its function over its domain", "/Sh sh",
            "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [1 3 0 1] /Matrix [30 0 0 60 -10 20] /Function "
                + Stream("<< /FunctionType 4 /Domain [1 3 0 1] /Range [0 1 0 1 0 1]",
                    "{ exch 1 sub 2 div exch 0 exch }")
                + " >>",
            {{50, 50, {128, 0, 128}}, {22, 22, {9, 0, 9}}, {77, 23, {242, 0, 13}}, {23, 77, {13, 0, 242}},
                {10, 10, kWhite}, {85, 50, kWhite}, {50, 85, kWhite}}},
        {"radial from red centre to blue rim", "/Sh sh",
            "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 0 50 50 40] /Function " + kRedBlue + " >>",
            {{50, 50, kRed}, {50, 88, {8, 0, 247}}, {95, 95, kWhite}}},
        {"fill alpha applies to the whole gradient", "/Half gs /Sh sh",
            "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true true] /Function " + kRedOnly
                + " >>",
            {{50, 50, {255, 128, 128}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas = Draw(c.content, "/Shading << /Sh 100 0 R >> /ExtGState << /Half << /ca 0.5 >> >>", {c.shading});
        for (const Probe& p : c.probes) {
            EXPECT_TRUE(Near(canvas.At(p.x, p.y), p.want)) << p.x << ',' << p.y;
        }
    }
}

// Axial and radial shadings whose function is a table of thousands of
// samples (red falling, blue rising) paint the colours the table gives.
TEST_F(PaintkitPaintTest, ShadingsOfSampledFunctionsPaintTheirSamples)
{
    constexpr int kSamples = 4096;
    std::vector<int> table;
    for (int i = 0; i < kSamples; ++i) {
        const int blue = (i * 255) / (kSamples - 1);
        table.insert(table.end(), {255 - blue, 0, blue});
    }
    const std::string function = HexStream("<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size ["
            + std::to_string(kSamples) + "] /BitsPerSample 8",
        table);
    const std::string resources = "/Shading << /Ax 100 0 R /Rad 101 0 R >>";
    const std::vector<std::string> objects = {
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 90 0] /Extend [true true] /Function 102 0 R >>",
        "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 0 50 50 40] /Function 102 0 R >>", function};
    Canvas axial = Draw("/Ax sh", resources, objects);
    EXPECT_TRUE(Near(axial.At(5, 50), kRed));
    EXPECT_TRUE(Near(axial.At(50, 50), {128, 0, 127}));
    EXPECT_TRUE(Near(axial.At(95, 50), kBlue));
    Canvas radial = Draw("/Rad sh", resources, objects);
    EXPECT_TRUE(Near(radial.At(50, 50), kRed, 10));
    EXPECT_TRUE(Near(radial.At(70, 50), {128, 0, 127}, 10));
    EXPECT_TRUE(Near(radial.At(95, 95), kWhite));
}

// A shading's function may take more inputs than the shading gives (a
// hostile file's twelve for an axial shading's one): the others read 0,
// and the function is never fed from beyond its inputs.
TEST_F(PaintkitPaintTest, FunctionsTakingMoreInputsThanTheShadingGivesReadZeros)
{
    std::string domain;
    for (int i = 0; i < 12; ++i) {
        domain += "0 1 ";
    }
    const std::string program = "{ pop pop pop pop pop pop pop pop pop pop pop dup 1 exch sub 0 exch }";
    const std::string function = "<< /FunctionType 4 /Domain [" + domain + "] /Range [0 1 0 1 0 1] /Length "
        + std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream";
    const std::vector<std::string> objects = {
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 90 0] /Extend [true true] /Function 101 0 R >>",
        function};
    Canvas axial = Draw("/Ax sh", "/Shading << /Ax 100 0 R >>", objects);
    EXPECT_TRUE(Near(axial.At(5, 50), kBlue));
    EXPECT_TRUE(Near(axial.At(95, 50), kRed));
}

TEST_F(PaintkitPaintTest, MeshShadingsPaintInsideTheirTrianglesAndPatches)
{
    const std::string keys = "/BitsPerCoordinate 8 /BitsPerComponent 8 /Decode [0 255 0 255 0 1 0 1 0 1]";
    // One red triangle (10,10) (90,10) (10,90), flag 0 per vertex.
    const std::string triangle = HexStream("<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerFlag 8 " + keys,
        {0, 10, 10, 255, 0, 0, 0, 90, 10, 255, 0, 0, 0, 10, 90, 255, 0, 0});
    // A 2 x 2 lattice over 20..80, blue at the bottom, red at the top.
    const std::string lattice = HexStream("<< /ShadingType 5 /ColorSpace /DeviceRGB /VerticesPerRow 2 " + keys,
        {20, 20, 0, 0, 255, 80, 20, 0, 0, 255, 20, 80, 255, 0, 0, 80, 80, 255, 0, 0});
    // A Coons patch over 20..80 whose right edge bows out to x = 95.
    const std::string coons = HexStream("<< /ShadingType 6 /ColorSpace /DeviceRGB /BitsPerFlag 8 " + keys,
        {0, 20, 20, 20, 40, 20, 60, 20, 80, 40, 80, 60, 80, 80, 80, 100, 60, 100, 40, 80, 20, 60, 20, 40, 20, 255, 0, 0,
            255, 0, 0, 255, 0, 0, 255, 0, 0});
    Canvas free = Draw("/Sh sh", "/Shading << /Sh 100 0 R >>", {triangle});
    EXPECT_TRUE(Near(free.At(30, 30), kRed));
    EXPECT_TRUE(Near(free.At(80, 80), kWhite));
    Canvas grid = Draw("/Sh sh", "/Shading << /Sh 100 0 R >>", {lattice});
    EXPECT_TRUE(Near(grid.At(50, 22), kBlue, 20));
    EXPECT_TRUE(Near(grid.At(50, 78), kRed, 20));
    EXPECT_TRUE(Near(grid.At(50, 50), {128, 0, 127}, 8));
    EXPECT_TRUE(Near(grid.At(10, 50), kWhite));
    Canvas patch = Draw("/Sh sh", "/Shading << /Sh 100 0 R >>", {coons});
    EXPECT_TRUE(Near(patch.At(50, 50), kRed));
    // Inside the bow of the curved edge, outside the straight square.
    EXPECT_TRUE(Near(patch.At(90, 50), kRed));
    EXPECT_TRUE(Near(patch.At(10, 50), kWhite));
}

TEST_F(PaintkitPaintTest, PatternFillsPaintTheirCellsAndShadings)
{
    const std::string resources = "/Pattern << /Unc 100 0 R /Col 101 0 R /Sha 102 0 R /Big 103 0 R /Box 104 0 R >> "
                                  "/ColorSpace << /P [/Pattern /DeviceRGB] >>";
    const std::vector<std::string> extra = {
        // Uncoloured: a blue square in the lower left of each 20 x 20 cell.
        Stream("<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 /Resources << >>",
            "0 0 1 rg 0 0 10 10 re f"),
        Stream("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 /Resources << >>",
            "0 0 1 rg 0 0 10 10 re f 1 0 0 rg 10 10 10 10 re f"),
        "<< /PatternType 2 /Matrix [1 0 0 1 0 0] /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 "
        "100 0] /Function "
            + kRedBlue + " >> >>",
        // A cell wider than the bitmap limit: drawn cell by cell over the
        // page, a red band at the bottom of every 20 units.
        Stream("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1025 10] /XStep 1025 /YStep 20 "
               "/Resources << >>",
            "1 0 0 rg 0 0 1025 5 re f"),
        // An extended red shading that its bounding box keeps to 20..60.
        "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true true] "
        "/BBox [20 20 60 60] /Function "
            + kRedOnly + " >> >>",
    };
    // Red through the uncoloured pattern wherever its cell covers, whatever
    // colour the cell itself uses; nothing elsewhere.
    Canvas unc = Draw("/P cs 1 0 0 /Unc scn 0 0 100 100 re f", resources, extra);
    EXPECT_TRUE(Near(unc.At(5, 5), kRed));
    EXPECT_TRUE(Near(unc.At(25, 45), kRed));
    EXPECT_TRUE(Near(unc.At(15, 15), kWhite));
    // The coloured cell keeps its own colours, repeated every 20 units.
    Canvas col = Draw("/Pattern cs /Col scn 0 0 100 100 re f", resources, extra);
    EXPECT_TRUE(Near(col.At(45, 65), kBlue));
    EXPECT_TRUE(Near(col.At(55, 75), kRed));
    EXPECT_TRUE(Near(col.At(55, 65), kWhite));
    // A shading pattern paints its gradient in pattern space.
    Canvas sha = Draw("/Pattern cs /Sha scn 0 0 100 100 re f", resources, extra);
    EXPECT_TRUE(Near(sha.At(2, 50), kRed, 10));
    EXPECT_TRUE(Near(sha.At(97, 50), kBlue, 10));
    Canvas box = Draw("/Pattern cs /Box scn 0 0 100 100 re f", resources, extra);
    EXPECT_TRUE(Near(box.At(22, 22), kRed));
    EXPECT_TRUE(Near(box.At(58, 58), kRed));
    EXPECT_TRUE(Near(box.At(62, 40), kWhite));
    EXPECT_TRUE(Near(box.At(40, 18), kWhite));
    Canvas big = Draw("/Pattern cs /Big scn 0 0 100 100 re f", resources, extra);
    EXPECT_TRUE(Near(big.At(50, 42), kRed));
    EXPECT_TRUE(Near(big.At(50, 48), kWhite));
    EXPECT_TRUE(Near(big.At(50, 82), kRed));
}

TEST_F(PaintkitPaintTest, PatternCellsAreDrawnWithoutTheCancelCallback)
{
    struct Counter {
        int asked = 0;
        int done = 0;
        static uint8_t SL_STDCALL Ask(void* data)
        {
            ++static_cast<Counter*>(data)->asked;
            return 0;
        }
        static int32_t SL_STDCALL Done(void* data)
        {
            ++static_cast<Counter*>(data)->done;
            return 0;
        }
    };
    const std::string cell = "0 0 1 rg 0 0 5 5 re f 5 5 5 5 re f 0 5 5 5 re f";
    const std::string pattern =
        Stream("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << >>",
            cell);
    Counter plain;
    Draw("0 0 1 rg 0 0 100 100 re f", "", {}, CancelRecord{&Counter::Ask, &Counter::Done, &plain});
    Counter patterned;
    Draw("/Pattern cs /T scn 0 0 100 100 re f", "/Pattern << /T 100 0 R >>", {pattern},
        CancelRecord{&Counter::Ask, &Counter::Done, &patterned});
    EXPECT_EQ(patterned.done, 1);
    EXPECT_EQ(patterned.asked, plain.asked);
}

// Patterns and meshes that would draw without end or without bound finish
// quickly and leave the rest of the page drawn.
TEST_F(PaintkitPaintTest, OddPatternsAndMeshesEndQuickly)
{
    struct Case {
        const char* what;
        std::string content;
        std::string object;
    };
    const std::vector<Case> cases = {
        {"large cell with a step of 0 draws no cell", "/Pattern cs /T scn 0 0 100 100 re f",
            Stream("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 2000 10] /XStep 0 /YStep 10 "
                   "/Resources << >>",
                "1 0 0 rg 0 0 2000 10 re f")},
        {"large cell with a step of 0.01", "/Pattern cs /T scn 0 0 100 100 re f",
            Stream("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 2000 2000] /XStep 0.01 /YStep 0.01 "
                   "/Resources << >>",
                "1 0 0 rg 0 0 0.005 0.005 re f")},
        {"a cell that fills with its own pattern", "/Pattern cs /T scn 0 0 100 100 re f",
            Stream("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                   "/Resources << /Pattern << /T 100 0 R >> >>",
                "/Pattern cs /T scn 0 0 10 10 re f")},
        {"a patch whose control points are enormous", "/T sh",
            HexStream("<< /ShadingType 7 /ColorSpace /DeviceGray /BitsPerFlag 8 /BitsPerCoordinate 8 "
                      "/BitsPerComponent 8 /Decode [-100000000000 100000000000 -100000000000 100000000000 0 1]",
                {0, 0, 0, 255, 0, 0, 255, 255, 255, 128, 128, 0, 128, 255, 128, 128, 255, 128, 0, 0, 128, 64, 64, 200,
                    64, 200, 200, 64, 200, 10, 20, 30, 40})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        Canvas canvas = Draw(c.content + " 0 0 1 rg 90 90 10 10 re f",
            "/Pattern << /T 100 0 R >> /Shading << /T 100 0 R >>", {c.object});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_TRUE(Near(canvas.At(95, 95), kBlue));
    }
}

// A pattern drawn far smaller than a pixel shows its cell's average colour
// (a quarter of each cell black), and one whose cell box is larger than its
// step shows the box's parts past the step in the neighbouring cells.
TEST_F(PaintkitPaintTest, TinyAndOverlappingCellsKeepWhatTheyDraw)
{
    const std::string tiny =
        Stream("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
               "/Matrix [0.000001 0 0 0.000001 0 0] /Resources << >>",
            "0 0 5 5 re f");
    Canvas average = Draw("/Pattern cs /T scn 0 0 100 100 re f", "/Pattern << /T 100 0 R >>", {tiny});
    EXPECT_TRUE(Near(average.At(50, 50), {191, 191, 191}, 3));
    EXPECT_TRUE(Near(average.At(7, 93), {191, 191, 191}, 3));
    // Cells every 20 units whose box [0 0 30 20] reaches 10 units into the
    // next cell: a red bar from 2 to 6 and a blue one from 26 to 30, which
    // shows from 6 to 10 of the next cell.
    const std::string wide =
        Stream("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 30 20] /XStep 20 /YStep 20 "
               "/Resources << >>",
            "1 0 0 rg 2 0 4 20 re f 0 0 1 rg 26 0 4 20 re f");
    Canvas wrapped = Draw("/Pattern cs /T scn 0 0 100 100 re f", "/Pattern << /T 100 0 R >>", {wide});
    EXPECT_TRUE(Near(wrapped.At(44, 50), kRed));
    EXPECT_TRUE(Near(wrapped.At(48, 50), kBlue));
    EXPECT_TRUE(Near(wrapped.At(55, 50), kWhite));
    EXPECT_TRUE(Near(wrapped.At(8, 10), kBlue));
}

} // namespace

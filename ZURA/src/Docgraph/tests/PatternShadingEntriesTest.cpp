// The pattern and mesh shading entries of PDEReadHFT through the tables:
// tiling and shading patterns met as fill colours, and the vertices,
// patches and packed colours of mesh shadings.
#include "DocgraphTestSupport.h"

#include <ZURA/PDEContentHFT.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

// Builds small one-page PDFs from strings, writes them to a scratch folder and reads their
// patterns and mesh shadings back through the read service's function table, against numbers
// worked out from the source text. Hex and Mesh turn byte lists into mesh streams, and the
// fixture's Open places such objects behind the page's own and returns the page content.
// FillPattern and ShadingOf then walk from an element of that content to the object under test.
// Handles taken on the way go through Keep, so that TearDown can release them before it closes the
// document.
HFTTable R()
{
    static HFTTable table = Table(ZURA::kPDEReadServiceName);
    return table;
}

// Writes two digits a byte, high half first, so 10 becomes 0A and 255 becomes FF. The closing > is
// the end mark of ASCIIHexDecode and belongs to the stream data. Bits above the low eight of an
// int are dropped, so values must stay within 0 to 255.
std::string Hex(const std::vector<int>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (int b : bytes) {
        out += digits[(b >> 4) & 15];
        out += digits[b & 15];
    }
    return out + ">";
}

// A mesh stream of byte-sized coordinates (0..255 as they are) and colour
// components (0..255 for 0..1).
std::string Mesh(const std::string& keys, const std::vector<int>& bytes)
{
    // /Length counts the hex text, not the bytes behind it: 36 bytes give 72 digits and the end
    // mark, so 73.
    const std::string data = Hex(bytes);
    // This Decode covers x, y and three colour components. The lattice mesh also passes a Decode
    // through keys, for x, y and a single t; both arrays begin with the same six numbers, so its
    // vertices decode alike under either.
    return "<< " + keys
        + " /BitsPerCoordinate 8 /BitsPerComponent 8 /Decode [0 255 0 255 0 1 0 1 0 1] /Filter /ASCIIHexDecode "
          "/Length "
        + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Owns one document and the handles a test picks up from it. A test calls Open once, because doc_
// and the test's in.pdf have room for a single document.
class PatternShadingTest : public ::testing::Test {
protected:
    void SetUp() override { InitLibrary(); }
    void TearDown() override
    {
        // Releases in the reverse order of taking, so a handle obtained from another, such as a
        // colour from its graphics state, goes before its source. The document closes after them
        // because they were read from it.
        for (auto it = handles_.rbegin(); it != handles_.rend(); ++it) {
            HFT_PDE_READ(R(), HFTHandleRelease)(*it);
        }
        if (doc_ != nullptr) {
            HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc_);
        }
    }

    // Opens a one-page file (objects 5, 6 ... follow the page's) and takes
    // its content for reading.
    PDEContent Open(const std::string& content, const std::string& resources,
        const std::vector<std::string>& extra = {})
    {
        // Positions in this list, counted from 1, are the object numbers: catalog 1, page tree 2,
        // page 3, content stream 4. The first entry of extra is therefore 5 0 R, the number the
        // tests' resource strings rely on.
        std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << " + resources
                + " >> /Contents 4 0 R >>",
            "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        };
        objects.insert(objects.end(), extra.begin(), extra.end());
        // The running test's name picks the folder, which keeps one test's in.pdf apart from
        // another's.
        const auto path = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()) / "in.pdf";
        WriteObjects(path, objects);
        // The helpers use EXPECT because a failing ASSERT returns without a value, which a
        // function with a result cannot do. A failure is recorded and the helper runs on.
        EXPECT_EQ(OpenFile(path, &doc_), PD_OK);
        PDPage page = nullptr;
        EXPECT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, 0, &page), PD_OK);
        PDEContent read = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetReadOnlyContent)(page, &read), PD_OK);
        // The page handle is given back at once instead of being kept; from here on the content is
        // read through its own handle.
        HFT_PDE_READ(R(), HFTHandleRelease)(page);
        return Keep(read);
    }
    // Returns its argument so that it can wrap a getter's result. Null passes through unrecorded,
    // which spares TearDown from releasing it. An entry is released once per recording, so a
    // handle must be kept once for each time it was handed out.
    template <class Handle>
    Handle Keep(Handle handle)
    {
        if (handle != nullptr) {
            handles_.push_back(handle);
        }
        return handle;
    }
    PDEElement Elem(PDEContent content, int32_t index)
    {
        PDEElement element = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEContentGetElem)(content, index, &element), PD_OK);
        return Keep(element);
    }
    // The pattern of element `index`'s fill colour.
    PDEPattern FillPattern(PDEContent content, int32_t index)
    {
        // The pattern is reached in steps: element, graphics state, fill colour, pattern. The
        // handle of each step is kept as well, since each getter hands out one of its own.
        PDEGState gs = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEElementGetGState)(Elem(content, index), &gs), PD_OK);
        Keep(gs);
        PDEColor color = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEGStateGetFillColor)(gs, &color), PD_OK);
        Keep(color);
        PDEPattern pattern = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEColorGetPattern)(color, &pattern), PD_OK);
        return Keep(pattern);
    }
    // For elements painted by sh, which lead to their shading directly and not through a fill
    // colour.
    PDEShading ShadingOf(PDEContent content, int32_t index)
    {
        PDEShading shading = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEShadingElementGetShading)(Elem(content, index), &shading), PD_OK);
        return Keep(shading);
    }

    PDDoc doc_ = nullptr;
    std::vector<void*> handles_;
};

// The page fills one rectangle with each pattern, so element 0 leads to object 5 and element 1 to
// object 6. The numbers in the dictionaries are whole or, like 0.25, exact in binary, so floats
// can be compared without a tolerance.
TEST_F(PatternShadingTest, TilingAndShadingPatternsReadAsTheirDictionaries)
{
    const std::string cell = "0 0 5 5 re f";
    PDEContent content = Open("/Pattern cs /T scn 0 0 10 10 re f /S scn 0 0 10 10 re f",
        "/Pattern << /T 5 0 R /S 6 0 R >>",
        {"<< /PatternType 1 /PaintType 2 /TilingType 3 /BBox [1 2 21 32] /XStep 20 /YStep -30 /Matrix [2 0 0 2 5 6] "
         "/Resources << >> /Length "
                + std::to_string(cell.size()) + " >>\nstream\n" + cell + "\nendstream",
            "<< /PatternType 2 /Matrix [1 0 0 1 7 8] /ExtGState << /ca 0.25 >> /Shading << /ShadingType 2 "
            "/ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function << /FunctionType 2 /Domain [0 1] /N 1 >> >> >>"});
    PDEPattern tiling = FillPattern(content, 0);
    PDEPattern shading = FillPattern(content, 1);
    ASSERT_NE(tiling, nullptr);
    ASSERT_NE(shading, nullptr);

    int32_t value = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEPatternGetType)(tiling, &value), PD_OK);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEPatternGetType)(shading, &value), PD_OK);
    EXPECT_EQ(value, 2);
    ASSERT_EQ(HFT_PDE_READ(R(), PDETilingPatternGetPaintType)(tiling, &value), PD_OK);
    EXPECT_EQ(value, 2);
    ASSERT_EQ(HFT_PDE_READ(R(), PDETilingPatternGetTilingType)(tiling, &value), PD_OK);
    EXPECT_EQ(value, 3);
    SLRectF box{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDETilingPatternGetBBox)(tiling, &box), PD_OK);
    // The PDF array [1 2 21 32] runs left, bottom, right, top, while the record has top second,
    // hence 1, 32, 21, 2. The outer parentheses stop the preprocessor from splitting the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ((std::vector<float>{box.left, box.top, box.right, box.bottom}), (std::vector<float>{1, 32, 21, 2}));
    float step = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDETilingPatternGetXStep)(tiling, &step), PD_OK);
    EXPECT_EQ(step, 20.0f);
    ASSERT_EQ(HFT_PDE_READ(R(), PDETilingPatternGetYStep)(tiling, &step), PD_OK);
    // A negative step keeps its sign.
    EXPECT_EQ(step, -30.0f);
    PDEMatrix m{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDETilingPatternGetMatrix)(tiling, &m), PD_OK);
    EXPECT_EQ((std::vector<float>{m.a, m.d, m.e, m.f}), (std::vector<float>{2, 2, 5, 6}));
    // The cell's content: its own elements, readable like a page's.
    PDEContent cellContent = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDETilingPatternGetContent)(tiling, &cellContent), PD_OK);
    Keep(cellContent);
    int32_t count = 0;
    HFT_PDE_READ(R(), PDEContentGetNumElems)(cellContent, &count);
    // The cell stream paints a single rectangle, so it yields one element.
    ASSERT_EQ(count, 1);
    int32_t kind = 0;
    HFT_PDE_READ(R(), PDEElementGetType)(Elem(cellContent, 0), &kind);
    EXPECT_EQ(kind, 3);

    PDEShading inner = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingPatternGetShading)(shading, &inner), PD_OK);
    Keep(inner);
    HFT_PDE_READ(R(), PDEShadingGetType)(inner, &value);
    EXPECT_EQ(value, 2);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingPatternGetMatrix)(shading, &m), PD_OK);
    EXPECT_EQ((std::vector<float>{m.a, m.e, m.f}), (std::vector<float>{1, 7, 8}));
    // The pattern's ExtGState applied to a default state.
    PDEGState gs = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingPatternGetGState)(shading, &gs), PD_OK);
    Keep(gs);
    float alpha = 0;
    HFT_PDE_READ(R(), PDEGStateGetFillAlpha)(gs, &alpha);
    EXPECT_EQ(alpha, 0.25f);

    // Entries of one pattern type refuse the other, and missing handles or
    // outputs.
    EXPECT_EQ(HFT_PDE_READ(R(), PDETilingPatternGetXStep)(shading, &step), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDETilingPatternGetContent)(shading, &cellContent), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEShadingPatternGetShading)(tiling, &inner), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEShadingPatternGetMatrix)(tiling, &m), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEPatternGetType)(nullptr, &value), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEPatternGetType)(tiling, nullptr), PD_BAD_ARGUMENT);
}

// A type 4 vertex takes six bytes here: flag, x, y, red, green, blue. A type 5 vertex has no flag
// and one t in place of the colours, so three bytes. The indices below count strip vertices,
// repeats included, not the records of the stream.
TEST_F(PatternShadingTest, TriangleMeshesComeAsTheStripTheModelKeeps)
{
    // Two separate triangles (flag 0 each): a strip of 3 + 2 joining + 3.
    PDEContent content = Open("/F sh /L sh", "/Shading << /F 5 0 R /L 6 0 R >>",
        {Mesh("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerFlag 8",
             {0, 10, 20, 255, 0, 0, 0, 30, 20, 0, 255, 0, 0, 20, 40, 0, 0, 255, 0, 100, 100, 255, 255, 255, 0, 120, 100,
                 0, 0, 0, 0, 110, 120, 128, 128, 128}),
            // A 2 x 2 lattice through a function of t: one band of 2·2 + 2.
            Mesh("/ShadingType 5 /ColorSpace /DeviceRGB /VerticesPerRow 2 /Decode [0 255 0 255 0 1] /Function << "
                 "/FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [1 0 0] /N 1 >>",
                {0, 0, 0, 50, 0, 255, 0, 50, 0, 50, 50, 255})});
    PDEShading free = ShadingOf(content, 0);
    PDEShading lattice = ShadingOf(content, 1);

    int32_t count = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFreeFormShadingGetVertexCount)(free, &count), PD_OK);
    EXPECT_EQ(count, 8);
    float xy[2] = {};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFreeFormShadingGetVertex)(free, 1, xy), PD_OK);
    EXPECT_EQ((std::vector<float>{xy[0], xy[1]}), (std::vector<float>{30, 20}));
    uint32_t packed = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFreeFormShadingGetVertexColor)(free, 0, 0, &packed), PD_OK);
    // Packed colours hold alpha in the top byte, then red, green and blue: the first vertex, 255 0
    // 0, is opaque red.
    EXPECT_EQ(packed, 0xFFFF0000u);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFreeFormShadingGetVertexColor)(free, 7, 0, &packed), PD_OK);
    // Index 7 ends the strip and is the sixth record of the stream, whose components of 128 come
    // back as 0x80.
    EXPECT_EQ(packed, 0xFF808080u);
    // With 8 strip vertices the valid indices are 0 to 7, so 8 is the first one refused.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEFreeFormShadingGetVertex)(free, 8, xy), PD_OUT_OF_RANGE);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEFreeFormShadingGetVertexColor)(free, 8, 0, &packed), PD_OUT_OF_RANGE);
    // Starts as a non-null address that is never followed, so finding null afterwards proves that
    // the getter wrote it.
    PDEFunction function = reinterpret_cast<PDEFunction>(&count);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFreeFormShadingGetFunction)(free, &function), PD_OK);
    EXPECT_EQ(function, nullptr);

    ASSERT_EQ(HFT_PDE_READ(R(), PDELatticeShadingGetVertexCount)(lattice, &count), PD_OK);
    // The stream holds four vertices; the count is that of the strip built from them.
    EXPECT_EQ(count, 6);
    ASSERT_EQ(HFT_PDE_READ(R(), PDELatticeShadingGetVerticesPerRow)(lattice, &count), PD_OK);
    EXPECT_EQ(count, 2);
    // The strip starts P0 P0 R0: vertex 2 is the first of the second row,
    // t = 0 through the function gives blue; its last vertex (t = 1) red.
    ASSERT_EQ(HFT_PDE_READ(R(), PDELatticeShadingGetVertex)(lattice, 2, xy), PD_OK);
    EXPECT_EQ((std::vector<float>{xy[0], xy[1]}), (std::vector<float>{0, 50}));
    ASSERT_EQ(HFT_PDE_READ(R(), PDELatticeShadingGetVertexColor)(lattice, 2, 0, &packed), PD_OK);
    EXPECT_EQ(packed, 0xFF0000FFu);
    ASSERT_EQ(HFT_PDE_READ(R(), PDELatticeShadingGetVertexColor)(lattice, 5, 0, &packed), PD_OK);
    EXPECT_EQ(packed, 0xFFFF0000u);
    ASSERT_EQ(HFT_PDE_READ(R(), PDELatticeShadingGetFunction)(lattice, &function), PD_OK);
    ASSERT_NE(function, nullptr);
    Keep(function);
    EXPECT_EQ(HFT_PDE_READ(R(), PDELatticeShadingGetFunction)(lattice, nullptr), PD_BAD_ARGUMENT);

    // Each family's entries refuse the other's shadings.
    EXPECT_EQ(HFT_PDE_READ(R(), PDELatticeShadingGetVertexCount)(free, &count), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEFreeFormShadingGetVertex)(lattice, 0, xy), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEPatchShadingGetPatchCount)(free, &count), PD_BAD_ARGUMENT);
}

// The stream is one flag byte, twelve boundary points and four colours: 1 + 24 + 12 = 37 bytes.
// The points go round the edge from (0,0) to (0,30), (30,30), (30,0) and back towards the start.
TEST_F(PatternShadingTest, PatchesComeWithSixteenPointsAndFourCornerColours)
{
    // One Coons patch on the square 0..30, boundary points every 10 units:
    // its inner points are computed on the same grid.
    PDEContent content = Open("/C sh", "/Shading << /C 5 0 R >>",
        {Mesh("/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerFlag 8",
            {0, 0, 0, 0, 10, 0, 20, 0, 30, 10, 30, 20, 30, 30, 30, 30, 20, 30, 10, 30, 0, 20, 0, 10, 0, 255, 0, 0, 0,
                255, 0, 0, 0, 255, 255, 255, 255})});
    PDEShading coons = ShadingOf(content, 0);
    int32_t count = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEPatchShadingGetPatchCount)(coons, &count), PD_OK);
    EXPECT_EQ(count, 1);
    float points[32] = {};
    // A point takes two floats, so p(1,1), point 5, sits at 10 and 11. On this even grid p(i,j) is
    // (10·i, 10·j). p(1,1) is not in the stream, so its (10,10) checks a computed inner point.
    ASSERT_EQ(HFT_PDE_READ(R(), PDEPatchShadingGetPatchPoints)(coons, 0, points), PD_OK);
    // Point 4·i + j is row i, column j: p(0,0), p(0,3), p(1,1), p(3,3).
    EXPECT_EQ((std::vector<float>{
                  points[0], points[1], points[6], points[7], points[10], points[11], points[30], points[31]}),
        (std::vector<float>{0, 0, 0, 30, 10, 10, 30, 30}));
    uint32_t colors[4] = {};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEPatchShadingGetPatchColors)(coons, 0, 0, colors), PD_OK);
    // The corner colours keep the order of the stream: red, green, blue, white.
    EXPECT_EQ((std::vector<uint32_t>(colors, colors + 4)),
        (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}));
    EXPECT_EQ(HFT_PDE_READ(R(), PDEPatchShadingGetPatchPoints)(coons, 1, points), PD_OUT_OF_RANGE);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEPatchShadingGetPatchColors)(coons, 1, 0, colors), PD_OUT_OF_RANGE);
    PDEFunction function = nullptr;
    EXPECT_EQ(HFT_PDE_READ(R(), PDEPatchShadingGetFunction)(coons, &function), PD_OK);
    EXPECT_EQ(function, nullptr);
}

} // namespace

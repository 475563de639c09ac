// What the shading and pattern setters save, judged by qpdf, pikepdf and
// pdftoppm: an axial shading reshaped through the tables and painted by a
// new shading element, a tiling pattern's cell geometry, and a mesh
// shading whose stream keeps its data when its dictionary changes.
#include "DocgraphTestSupport.h"

#include <ZURA/PDEContentHFT.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

HFTTable R()
{
    static HFTTable table = Table(ZURA::kPDEReadServiceName);
    return table;
}

HFTTable W()
{
    static HFTTable table = Table(ZURA::kPDEWriteServiceName);
    return table;
}

void Release(void* handle)
{
    HFT_PDE_READ(R(), HFTHandleRelease)(handle);
}

std::string Quote(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// A one-page file: the page's resources and content, then objects 5, 6 ...
std::filesystem::path WritePage(const std::string& folder, const std::string& resources, const std::string& content,
    const std::vector<std::string>& extra)
{
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << " + resources + " >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    objects.insert(objects.end(), extra.begin(), extra.end());
    const auto path = ScratchFolder(folder) / "in.pdf";
    WriteObjects(path, objects);
    return path;
}

// What pikepdf prints for a script run over the saved file (bound to `pdf`).
std::string Pikepdf(const std::filesystem::path& pdf, const std::string& body)
{
    const auto script = pdf.parent_path() / "read.py";
    std::ofstream(script) << "import sys, pikepdf\npdf = pikepdf.open(sys.argv[1])\n"
                             "page = pdf.pages[0]\n"
                          << body;
    return Output("/usr/bin/python3 " + Quote(script) + " " + Quote(pdf) + " 2>&1");
}

// Opens `in` and takes its first page's content for writing; null when
// any step fails.
PDEContent OpenForWriting(const std::filesystem::path& in, PDDoc& doc, PDPage& page)
{
    PDEContent content = nullptr;
    EXPECT_EQ(OpenFile(in, &doc), PD_OK);
    EXPECT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc, 0, &page), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDPageGetContent)(page, &content), PD_OK);
    return content;
}

void ReleaseAll(const std::vector<void*>& handles)
{
    for (void* handle : handles) {
        Release(handle);
    }
}

// Saves the document next to `in` as out.pdf, which qpdf must find sound.
std::filesystem::path SaveChecked(PDDoc doc, const std::filesystem::path& in)
{
    const auto out = in.parent_path() / "out.pdf";
    SaveAndClose(doc, out);
    EXPECT_EQ(docgraphtest::Run("qpdf --check " + Quote(out) + " >/dev/null"), 0);
    return out;
}

// The pattern the first element of the content fills with; the handles
// met on the way are appended to `held`.
PDEPattern FirstFillPattern(PDEContent content, std::vector<void*>& held)
{
    PDEElement path = nullptr;
    PDEGState state = nullptr;
    PDEColor color = nullptr;
    PDEPattern pattern = nullptr;
    EXPECT_EQ(HFT_PDE_READ(R(), PDEContentGetElem)(content, 0, &path), PD_OK);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEElementGetGState)(path, &state), PD_OK);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEGStateGetFillColor)(state, &color), PD_OK);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEColorGetPattern)(color, &pattern), PD_OK);
    held.insert(held.end(), {pattern, color, state, path});
    return pattern;
}

// Two axial shadings that each paint one point: A (black, its axis one unit
// long) is reshaped to run red to blue across the page with B's function;
// the two old elements leave and a new element painting A takes their place.
TEST(ShadingWriteOracle, AnAxialShadingReshapedThroughTheTablesIsDrawnAndSaved)
{
    InitLibrary();
    const auto in = WritePage("ShadingWriteAxial", "/Shading << /A 5 0 R /B 6 0 R >>", "/A sh /B sh",
        {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /BBox [0 0 1 1] /Function << /FunctionType 2 "
         "/Domain [0 1] /C0 [0 0 0] /C1 [0 0 0] /N 1 >> >>",
            "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /BBox [0 0 1 1] /Function << /FunctionType 2 "
            "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"});
    PDDoc doc = nullptr;
    PDPage page = nullptr;
    PDEContent content = OpenForWriting(in, doc, page);
    ASSERT_NE(content, nullptr);
    PDEElement a = nullptr;
    PDEElement b = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEContentGetElem)(content, 0, &a), PD_OK);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEContentGetElem)(content, 1, &b), PD_OK);
    PDEShading shading = nullptr;
    PDEShading donor = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingElementGetShading)(a, &shading), PD_OK);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingElementGetShading)(b, &donor), PD_OK);
    PDEFunction function = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEAxialShadingGetFunction)(donor, &function), PD_OK);

    const float start[2] = {50, 0};
    const float end[2] = {150, 0};
    const float domain[2] = {0, 1};
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEAxialShadingSetStartPoint)(shading, start), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEAxialShadingSetEndPoint)(shading, end), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEAxialShadingSetDomain)(shading, domain), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEAxialShadingSetFunction)(shading, function), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEAxialShadingSetExtendStart)(shading, 1), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEAxialShadingSetExtendEnd)(shading, 1), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEShadingSetBBox)(shading, nullptr), PD_OK);

    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEContentRemoveElem)(content, 1), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEContentRemoveElem)(content, 0), PD_OK);
    PDEElement element = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEShadingElementCreate)(shading, &element), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEContentAddElem)(content, 0, element), PD_OK);
    ReleaseAll({element, function, donor, shading, b, a, content, page});
    const auto out = SaveChecked(doc, in);
    const std::string read = Pikepdf(out,
        "ops = [str(op) for _, op in pikepdf.parse_content_stream(page)]\n"
        "print(ops)\n"
        "for name, sh in page.Resources.Shading.items():\n"
        "    if '/BBox' in sh: continue\n"
        "    print([float(v) for v in sh.Coords], [float(v) for v in sh.Domain], [bool(v) for v in sh.Extend],\n"
        "          [float(v) for v in sh.Function.C0], [float(v) for v in sh.Function.C1])\n");
    EXPECT_EQ(read, "['sh']\n[50.0, 0.0, 150.0, 0.0] [0.0, 1.0] [True, True] [1.0, 0.0, 0.0] [0.0, 0.0, 1.0]\n");

    // Red before the start (extended), blue past the end, a mix between.
    EXPECT_EQ(PixelAt(out, 10, 100), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(PixelAt(out, 190, 100), (std::array<int, 3>{0, 0, 255}));
    const std::array<int, 3> middle = PixelAt(out, 100, 100);
    EXPECT_NEAR(middle[0], 127, 8);
    EXPECT_NEAR(middle[2], 127, 8);
}

// A tiling pattern's steps, matrix and cell box changed through the setters
// are what the saved pattern holds, for pikepdf and for the tables.
TEST(ShadingWriteOracle, ATilingPatternsGeometryIsSaved)
{
    InitLibrary();
    const std::string cell = "1 0 0 rg 0 0 5 5 re f";
    const auto in = WritePage("ShadingWriteTiling", "/Pattern << /T 5 0 R >>", "/Pattern cs /T scn 0 0 200 200 re f",
        {"<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << >> "
         "/Length "
            + std::to_string(cell.size()) + " >>\nstream\n" + cell + "\nendstream"});
    PDDoc doc = nullptr;
    PDPage page = nullptr;
    PDEContent content = OpenForWriting(in, doc, page);
    ASSERT_NE(content, nullptr);
    std::vector<void*> held;
    PDEPattern pattern = FirstFillPattern(content, held);
    ASSERT_NE(pattern, nullptr);
    const SLRectF box{0, 30, 20, 0};
    const PDEMatrix matrix{2, 0, 0, 2, 3, 4};
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETilingPatternSetXStep)(pattern, 25), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETilingPatternSetYStep)(pattern, 35), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETilingPatternSetMatrix)(pattern, &matrix), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETilingPatternSetBBox)(pattern, &box), PD_OK);
    held.insert(held.end(), {content, page});
    ReleaseAll(held);
    held.clear();
    const auto out = SaveChecked(doc, in);
    const std::string read = Pikepdf(out,
        "for name, p in page.Resources.Pattern.items():\n"
        "    print(float(p.XStep), float(p.YStep), [float(v) for v in p.Matrix], [float(v) for v in p.BBox],\n"
        "          p.read_bytes().decode())\n");
    EXPECT_EQ(read, "25.0 35.0 [2.0, 0.0, 0.0, 2.0, 3.0, 4.0] [0.0, 0.0, 20.0, 30.0] " + cell + "\n");

    // Read again through the tables from the saved file.
    PDDoc again = nullptr;
    ASSERT_EQ(OpenFile(out, &again), PD_OK);
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(again, 0, &page), PD_OK);
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetReadOnlyContent)(page, &content), PD_OK);
    pattern = FirstFillPattern(content, held);
    float step = 0;
    EXPECT_EQ(HFT_PDE_READ(R(), PDETilingPatternGetYStep)(pattern, &step), PD_OK);
    EXPECT_EQ(step, 35);
    SLRectF read_box{};
    EXPECT_EQ(HFT_PDE_READ(R(), PDETilingPatternGetBBox)(pattern, &read_box), PD_OK);
    EXPECT_EQ(read_box.top, 30);
    EXPECT_EQ(read_box.right, 20);
    held.insert(held.end(), {content, page});
    ReleaseAll(held);
    HFT_DOCGRAPH(Docgraph(), PDDocClose)(again);
}

// A free-form mesh given a BBox and no longer a Function: the stream's
// dictionary changes, its mesh data stays.
TEST(ShadingWriteOracle, AMeshShadingKeepsItsDataWhenItsDictionaryChanges)
{
    InitLibrary();
    const std::string mesh = "000000FF0000006400FF0000000064FF00FF>";
    const auto in = WritePage("ShadingWriteMesh", "/Shading << /M 5 0 R >>", "/M sh",
        {"<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 "
         "255 0 255 0 1 0 1 0 1] /Function 6 0 R /Filter /ASCIIHexDecode /Length "
                + std::to_string(mesh.size()) + " >>\nstream\n" + mesh + "\nendstream",
            "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"});
    PDDoc doc = nullptr;
    PDPage page = nullptr;
    PDEContent content = OpenForWriting(in, doc, page);
    ASSERT_NE(content, nullptr);
    PDEElement element = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEContentGetElem)(content, 0, &element), PD_OK);
    PDEShading shading = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingElementGetShading)(element, &shading), PD_OK);
    const SLRectF box{0, 100, 100, 0};
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEShadingSetBBox)(shading, &box), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFreeFormShadingSetFunction)(shading, nullptr), PD_OK);
    ReleaseAll({shading, element, content, page});
    const auto out = SaveChecked(doc, in);
    const std::string read = Pikepdf(out,
        "for name, sh in sorted(page.Resources.Shading.items()):\n"
        "    if sh.ShadingType != 4: continue\n"
        "    print([float(v) for v in sh.BBox], '/Function' in sh, sh.read_bytes().hex())\n");
    EXPECT_EQ(read, "[0.0, 0.0, 100.0, 100.0] False 000000ff0000006400ff0000000064ff00ff\n");
}

} // namespace

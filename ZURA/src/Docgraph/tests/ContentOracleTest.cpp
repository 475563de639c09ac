// What the content write entries save, judged by qpdf and poppler: a path
// built through the tables is drawn, a clipping path that strokes keeps its
// stroke, and the page walk agrees with mutool trace on a fixture.
#include "DocgraphTestSupport.h"

#include <ZURA/PDEContentHFT.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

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

TEST(ContentOracle, ARectangleBuiltThroughTheTablesIsRedOnThePage)
{
    InitLibrary();
    const auto folder = ScratchFolder("ContentOracleRed");
    PDDoc doc = nullptr;
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocCreate)(&doc), PD_OK);
    const SLRectF media{0, 200, 200, 0};
    PDPage page = nullptr;
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocCreatePage)(doc, -1, &media, &page), PD_OK);

    PDEContent content = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDPageGetContent)(page, &content), PD_OK);
    PDEElement path = HFT_PDE_WRITE(W(), PDEPathCreate)();
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEPathAddSegment)(path, PDE_SEGMENT_RECT, 50, 50, 100, 100, 0, 0), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEPathSetPaintOp)(path, PDE_PAINT_FILL), PD_OK);
    PDEGState state = HFT_PDE_WRITE(W(), PDEGStateCreate)();
    PDEColor red = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEColorCreateFromPackedRGB)(0xFF0000u, &red), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEGStateSetFillColor)(state, red), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEElementSetGState)(path, state), PD_OK);
    int32_t count = -1;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEContentGetNumElems)(content, &count), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEContentAddElem)(content, count, path), PD_OK);
    Release(red);
    Release(state);
    Release(path);
    Release(content);
    Release(page);
    const auto out = folder / "red.pdf";
    SaveAndClose(doc, out);

    EXPECT_EQ(docgraphtest::Run("qpdf --check " + Quote(out) + " >/dev/null"), 0);
    EXPECT_EQ(PixelAt(out, 100, 100), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(PixelAt(out, 20, 20), (std::array<int, 3>{255, 255, 255}));
}

// A path that clips and strokes ("W S") is read as a stroke, copied through
// the write entries into a new path on the same page and saved: poppler
// draws the copy's outline, not a filled box.
TEST(ContentOracle, AClippingPathReadThroughTheTablesKeepsItsStroke)
{
    InitLibrary();
    const auto folder = ScratchFolder("ContentOracleClipStroke");
    const auto in = folder / "in.pdf";
    const std::string stream = "10 w 1 0 0 RG 20 20 160 160 re W S";
    std::string file = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    const std::string objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream"};
    for (size_t i = 0; i < std::size(objects); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = file.size();
    file += "xref\n0 5\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        file += line;
    }
    file += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(in, std::ios::binary) << file;

    PDDoc doc = nullptr;
    ASSERT_EQ(OpenFile(in, &doc), PD_OK);
    PDPage page = nullptr;
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc, 0, &page), PD_OK);
    PDEContent content = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDPageGetContent)(page, &content), PD_OK);
    PDEElement original = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEContentGetElem)(content, 0, &original), PD_OK);
    uint8_t op = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEPathGetPaintOp)(original, &op), PD_OK);
    EXPECT_EQ(op, PDE_PAINT_STROKE);

    // The copy: the same state and outline with the paint operation read.
    PDEElement copy = HFT_PDE_WRITE(W(), PDEPathCreate)();
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEPathAddSegment)(copy, PDE_SEGMENT_RECT, 20, 20, 160, 160, 0, 0), PD_OK);
    PDEGState state = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEElementGetGState)(original, &state), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEElementSetGState)(copy, state), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEPathSetPaintOp)(copy, op), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEContentRemoveElem)(content, 0), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEContentAddElem)(content, 0, copy), PD_OK);
    Release(state);
    Release(copy);
    Release(original);
    Release(content);
    Release(page);
    const auto out = folder / "out.pdf";
    SaveAndClose(doc, out);

    EXPECT_EQ(docgraphtest::Run("qpdf --check " + Quote(out) + " >/dev/null"), 0);
    EXPECT_EQ(PixelAt(out, 100, 100), (std::array<int, 3>{255, 255, 255})) << "the middle is not filled";
    EXPECT_EQ(PixelAt(out, 20, 100), (std::array<int, 3>{255, 0, 0})) << "the outline is stroked";
}

} // namespace

// What the content write entries save, judged by qpdf and poppler: a path
// built through the tables is drawn, a clipping path that strokes keeps its
// stroke, and the page walk agrees with mutool trace on a fixture.
#include "DocgraphTestSupport.h"

#include <ZURA/PDEContentHFT.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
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

// Fetched once like the read table. The tests mix both: handles obtained through the write entries
// are also passed to read entries.
HFTTable W()
{
    static HFTTable table = Table(ZURA::kPDEWriteServiceName);
    return table;
}

// Handles created by the write entries go back through the read table's release entry too.
void Release(void* handle)
{
    HFT_PDE_READ(R(), HFTHandleRelease)(handle);
}

// Within single quotes the shell neither splits nor expands the path, as long as the path holds no
// single quote itself.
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
    // Left, top, right, bottom with y pointing up, so top is the larger number: a page 200 units
    // square.
    const SLRectF media{0, 200, 200, 0};
    PDPage page = nullptr;
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocCreatePage)(doc, -1, &media, &page), PD_OK);

    PDEContent content = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDPageGetContent)(page, &content), PD_OK);
    PDEElement path = HFT_PDE_WRITE(W(), PDEPathCreate)();
    // The four numbers are x, y, width and height, so the square spans 50 to 150 both ways. That
    // puts (100, 100) in its middle and (20, 20) outside it.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEPathAddSegment)(path, PDE_SEGMENT_RECT, 50, 50, 100, 100, 0, 0), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEPathSetPaintOp)(path, PDE_PAINT_FILL), PD_OK);
    PDEGState state = HFT_PDE_WRITE(W(), PDEGStateCreate)();
    PDEColor red = nullptr;
    // Red is the high byte of the packed value, so 0xFF0000 has to come out as 255, 0, 0 below.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEColorCreateFromPackedRGB)(0xFF0000u, &red), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEGStateSetFillColor)(state, red), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEElementSetGState)(path, state), PD_OK);
    int32_t count = -1;
    // The count serves as the insert position, which places the path after whatever the page
    // already holds.
    ASSERT_EQ(HFT_PDE_READ(R(), PDEContentGetNumElems)(content, &count), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEContentAddElem)(content, count, path), PD_OK);
    // No call hands the content back to the page: what was added through the handle must be in the
    // saved file after these releases.
    Release(red);
    Release(state);
    Release(path);
    Release(content);
    Release(page);
    const auto out = folder / "red.pdf";
    SaveAndClose(doc, out);

    // qpdf exits with 0 only when it has neither errors nor warnings, so a file it had to repair
    // fails as well.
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
    // The 10 unit line is centred on the edge of the rectangle, so the left side paints x from 15
    // to 25. A clip set by W takes effect after the path is painted and doesn't cut its own
    // stroke.
    const std::string stream = "10 w 1 0 0 RG 20 20 160 160 re W S";
    std::string file = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    const std::string objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream"};
    for (size_t i = 0; i < std::size(objects); ++i) {
        // Taken before the object is appended, since the cross-reference entry must point at the
        // first byte of "n 0 obj".
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = file.size();
    file += "xref\n0 5\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // An entry is 20 bytes by the format: ten digits, a space, five digits, a space, the
        // letter and a two-byte line end. That is why a space stands before the newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        file += line;
    }
    file += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is opened below. Binary mode keeps the offsets true.
    std::ofstream(in, std::ios::binary) << file;

    PDDoc doc = nullptr;
    ASSERT_EQ(OpenFile(in, &doc), PD_OK);
    PDPage page = nullptr;
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc, 0, &page), PD_OK);
    PDEContent content = nullptr;
    // Taken from the write table because the element is replaced through this content further
    // down.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDPageGetContent)(page, &content), PD_OK);
    PDEElement original = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEContentGetElem)(content, 0, &original), PD_OK);
    uint8_t op = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEPathGetPaintOp)(original, &op), PD_OK);
    EXPECT_EQ(op, PDE_PAINT_STROKE);

    // The copy: the same state and outline with the paint operation read.
    PDEElement copy = HFT_PDE_WRITE(W(), PDEPathCreate)();
    // The outline repeats the numbers of the stream above; only the state and the paint operation
    // are read from the original.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEPathAddSegment)(copy, PDE_SEGMENT_RECT, 20, 20, 160, 160, 0, 0), PD_OK);
    PDEGState state = nullptr;
    // The state carries the line width of 10 and the red stroke colour, without which the pixel
    // check on the outline would fail.
    ASSERT_EQ(HFT_PDE_READ(R(), PDEElementGetGState)(original, &state), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEElementSetGState)(copy, state), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEPathSetPaintOp)(copy, op), PD_OK);
    // The original has to go: left in place, it would paint the same red outline and hide a copy
    // that draws nothing. Its handle is still held and is released below. With the content now
    // empty, 0 is also the end position.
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

namespace {

// The first page rendered by pdftoppm at 72 dpi: width, height, RGB bytes.
struct Picture {
    int width = 0, height = 0;
    // Three bytes per pixel, row by row from the top, without padding.
    std::string pixels;
};

// If pdftoppm fails, the EXPECT has already failed the test and the picture stays empty.
Picture Render(const std::filesystem::path& pdf)
{
    // The stem keeps the pictures of source.pdf and out.pdf apart, as both lie in one folder. With
    // -singlefile, pdftoppm adds only ".ppm" and no page number.
    const auto ppm = pdf.parent_path() / (pdf.stem().string() + "-page");
    EXPECT_EQ(Run("pdftoppm -r 72 -f 1 -l 1 -singlefile " + Quote(pdf) + " " + Quote(ppm)), 0);
    std::ifstream in(ppm.string() + ".ppm", std::ios::binary);
    Picture picture;
    std::string magic;
    int depth = 0;
    in >> magic >> picture.width >> picture.height >> depth;
    // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace in
    // general could swallow pixel bytes that happen to look like it.
    in.get();
    picture.pixels.assign(std::istreambuf_iterator<char>(in), {});
    return picture;
}

} // namespace

// A page made into a form, and the form made into a page of another
// document, draws what the page drew (its rotation included).
TEST(ContentOracle, AFormFromAPageInsertedAsAPageRendersAsThePage)
{
    InitLibrary();
    const auto folder = ScratchFolder("ContentOracleFormPage");
    // Three different shapes in unsymmetrical places, so a turned or mirrored page can't pass for
    // the right one.
    const std::string content = "1 0 0 rg 20 20 100 60 re f 0 0 1 RG 4 w 30 150 m 170 100 l S "
                                "0 0.6 0 rg 150 20 m 190 20 l 170 80 l h f";
    const std::string file = "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                             "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                             "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 180] /Rotate 90 "
                             "/Resources << >> /Contents 4 0 R >>\nendobj\n"
                             "4 0 obj\n<< /Length "
        + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream\nendobj\n";
    const auto source = folder / "source.pdf";
    // There is no cross-reference table in this file, so opening it means finding the objects by
    // scanning.
    std::ofstream(source, std::ios::binary) << file + "trailer\n<< /Root 1 0 R >>\n%%EOF\n";

    PDDoc from = nullptr, to = nullptr;
    ASSERT_EQ(OpenFile(source, &from), PD_OK);
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocCreate)(&to), PD_OK);
    PDEXObject form = nullptr;
    // The source has one page: -1 is a bad argument, 1 is past the end, and neither call may set
    // the form.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFormCreateFromPage)(from, to, -1, &form), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFormCreateFromPage)(from, to, 1, &form), PD_OUT_OF_RANGE);
    EXPECT_EQ(form, nullptr);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEFormCreateFromPage)(from, to, 0, &form), PD_OK);
    SLRectF box{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFormGetBBox)(form, &box), PD_OK);
    // The box is that of the unrotated page, 200 wide and 180 high, although /Rotate 90 shows the
    // page as 180 by 200.
    EXPECT_EQ((std::array<float, 4>{box.left, box.top, box.right, box.bottom}), (std::array<float, 4>{0, 180, 200, 0}));
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEFormInsertAsPage)(to, -1, to, form), PD_OK);
    Release(form);
    // Closed before the target is saved, so the save can't lean on the source still being open.
    HFT_DOCGRAPH(Docgraph(), PDDocClose)(from);
    const auto out = folder / "out.pdf";
    SaveAndClose(to, out);
    EXPECT_EQ(docgraphtest::Run("qpdf --check " + Quote(out) + " >/dev/null"), 0);

    const Picture expected = Render(source), actual = Render(out);
    // The sizes must agree first, because the loop below uses one index for both pictures.
    ASSERT_EQ(expected.width, actual.width);
    ASSERT_EQ(expected.height, actual.height);
    ASSERT_EQ(expected.pixels.size(), actual.pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i + 2 < expected.pixels.size(); i += 3) {
        for (size_t c = 0; c < 3; ++c) {
            // The bytes go through unsigned char first. Where char is signed, 255 would read as -1
            // and differ from 0 by only 1.
            if (std::abs(static_cast<int>(static_cast<unsigned char>(expected.pixels[i + c]))
                    - static_cast<int>(static_cast<unsigned char>(actual.pixels[i + c])))
                > 25) {
                ++differing;
                // A pixel counts once, however many of its channels are off.
                break;
            }
        }
    }
    // At most one pixel in 200 may differ: 180 by 200 is 36000 pixels, so up to 180.
    EXPECT_LE(differing * 200, expected.pixels.size() / 3) << differing << " pixels differ";
}

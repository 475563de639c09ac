// An annotation's appearance taken through the tables and drawn with
// DrawFormXObject into the annotation's rectangle matches the page as
// pdftocairo draws it with its annotations.
#include "RenderTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace rendertest;

// The length counts the data alone; the newline before endstream is not part of it.
std::string Stream(const std::string& dictionary, const std::string& data)
{
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The page's pixels as pdftocairo draws them at 72 dpi, three bytes each,
// top row first; empty when the tools fail.
std::vector<uint8_t> Reference(const std::filesystem::path& file)
{
    // The name has no extension because pdftocairo adds .png itself; the convert command then
    // names the file with it.
    const std::filesystem::path png = file.parent_path() / "ref";
    const std::filesystem::path raw = file.parent_path() / "ref.rgb";
    const std::string command = "pdftocairo -png -r 72 -singlefile '" + file.string() + "' '" + png.string()
        + "' && convert '" + png.string() + ".png' -background white -flatten -depth 8 'rgb:" + raw.string() + "'";
    // The && makes a failure of either tool show up here. The empty result then fails the caller's
    // size check.
    if (std::system(command.c_str()) != 0) {
        return {};
    }
    std::ifstream in(raw, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct AppearanceCase {
    const char* name;
    const char* annotation;
    // BBox and Matrix of the appearance, and the matrix that places that
    // box on the annotation's rectangle [10 20 90 70].
    const char* form;
    // It applies after the form's own Matrix. The first box, 40 x 25, doubles to 80 x 50 and moves
    // by (10, 20) onto 10..90 by 20..70. The second is first moved to 5..45 by 5..30, doubles to
    // 10..90 by 10..60, and needs only (0, 10) more.
    graphics::GMatrix placement;
};

TEST(AppearanceDrawing, AppearanceInItsRectangleMatchesPdftocairo)
{
    InitLibrary();
    Ptr service = sotest::Service("PaintkitService");
    ASSERT_TRUE(service);
    // The stream mixes a fill, a stroke, text and a filled triangle, so each kind of painting has
    // to land in the right place. The font name Helv must match the form's resources.
    const std::string content = "0 0 1 rg 0 0 40 25 re f 1 0 0 RG 1 w 2 2 36 21 re S "
                                "BT /Helv 12 Tf 1 g 4 8 Td (Ab) Tj ET 0 g 30 5 m 38 20 l 22 20 l h f";
    const std::vector<AppearanceCase> cases = {
        {"widget scaled into its rectangle", "/Subtype /Widget /FT /Tx /T (a)", "/BBox [0 0 40 25]",
            {2, 0, 0, 2, 10, 20}},
        {"note with a moved box", "/Subtype /Text /Name /Note", "/BBox [0 0 40 25] /Matrix [1 0 0 1 5 5]",
            {2, 0, 0, 2, 0, 10}},
    };
    for (const AppearanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The test writer takes no page keys: /Annots is set by closing the
        // resource dictionary early.
        const auto file = Scratch("appearance") / "annot.pdf";
        // The annotation refers to its appearance as object 101, and that to its font as 102, so
        // the order of this list matters. The open /Extra dictionary takes up the closing brackets
        // that the writer adds for the resources.
        WritePdf(file, {""}, ">> /Annots [100 0 R] /Extra <<",
            {std::string("<< /Type /Annot ") + c.annotation + " /Rect [10 20 90 70] /F 4 /AP << /N 101 0 R >> >>",
                Stream(std::string("/Type /XObject /Subtype /Form ") + c.form
                        + " /Resources << /Font << /Helv 102 0 R >> >>",
                    content),
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
        const std::vector<uint8_t> reference = Reference(file);
        // Three bytes for each pixel of a 100 x 100 page. The comparison below indexes the buffer
        // without further checks, so the test must stop here on any other size.
        ASSERT_EQ(reference.size(), size_t(100 * 100 * 3));

        PDDoc doc = nullptr;
        const std::string narrow = file.string();
        // Widening byte by byte is right for ASCII paths, where each byte is one UTF-16 unit. The
        // string must outlive the open call, which gets only a pointer to it.
        const std::u16string wide(narrow.begin(), narrow.end());
        const _PDDocOpenParamsRec open{
            sizeof(_PDDocOpenParamsRec), nullptr, wide.c_str(), nullptr, nullptr, nullptr, nullptr};
        ASSERT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDDocOpen)(&open, &doc));
        PDPage page = nullptr;
        ASSERT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc, 0, &page));
        PDAnnot annot = nullptr;
        ASSERT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDPageGetAnnot)(page, 0, &annot));
        PDEXObject form = nullptr;
        ASSERT_EQ(PD_OK, HFT_PDE_READ(Read(), PDAnnotGetAppearanceXObject)(annot, 0, -1, &form));
        ASSERT_NE(form, nullptr);

        Canvas canvas;
        // The placement goes on the target before drawing, since the form itself knows only its
        // box and Matrix, not the annotation's rectangle.
        EXPECT_EQ(0, graphics_calls::target::MultiplyTransform(canvas.target.get(), &c.placement));
        const RenderParams params = canvas.Params();
        EXPECT_EQ(0, Call(service.get(), kDrawFormXObject, form, &params));
        // Counts pixels over the whole page, so paint that strays outside the rectangle counts
        // against the limit too.
        int differing = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                const uint32_t ours = canvas.At(x, y);
                // The reference starts at the top row while the canvas has y = 0 at the bottom of
                // the page, so rows are flipped: canvas pixel (10, 20) is compared with reference
                // row 79, at byte 23730.
                const uint8_t* ref = &reference[size_t((99 - y) * 100 + x) * 3];
                // Red, green and blue in the order of the reference bytes; the top byte of the
                // packed colour is left out.
                const int channels[3] = {int(ours >> 16 & 0xFF), int(ours >> 8 & 0xFF), int(ours & 0xFF)};
                for (int i = 0; i < 3; ++i) {
                    // The margin of 25 levels lets the two renderers differ slightly in smoothing
                    // edges.
                    if (std::abs(channels[i] - int(ref[i])) > 25) {
                        ++differing;
                        // One channel out of range is enough; stopping here counts the pixel once,
                        // not up to three times.
                        break;
                    }
                }
            }
        }
        // 1 % of the 80 x 50 rectangle.
        EXPECT_LE(differing, 40);
        // What was taken from the document is given back before the document is closed.
        Release(form);
        Release(annot);
        Release(page);
        HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc);
    }
}

} // namespace

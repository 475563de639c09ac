// "PaintkitService" through the provider: its registration, the codes of
// its entries, and what its drawings leave in the pixels (the walk's
// cancel and done callbacks, render modes, form opacity and blend modes,
// forms that draw themselves, geometry conversion).
#include "RenderTestSupport.h"

#include "TestSupport.h"

#include <service-common/ServiceObject.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <set>
#include <string>

namespace {

using namespace rendertest;

constexpr int32_t kWrongKind = 0x2000a;

uint8_t Red(uint32_t p)
{
    return uint8_t(p >> 16);
}
uint8_t Green(uint32_t p)
{
    return uint8_t(p >> 8);
}
uint8_t Blue(uint32_t p)
{
    return uint8_t(p);
}

// Counts the callbacks of a drawing; `stopAt` asks to stop at that many
// shouldStop calls (0: never).
struct Counter {
    int asked = 0;
    int done = 0;
    int stopAt = 0;
    static uint8_t SL_STDCALL ShouldStop(void* data)
    {
        Counter& c = *static_cast<Counter*>(data);
        ++c.asked;
        return c.stopAt != 0 && c.asked >= c.stopAt ? 1 : 0;
    }
    static int32_t SL_STDCALL Done(void* data)
    {
        ++static_cast<Counter*>(data)->done;
        return 0;
    }
    CancelRecord Record() { return CancelRecord{&ShouldStop, &Done, this}; }
};

class PaintkitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitLibrary();
        service_ = sotest::Service("PaintkitService");
        ASSERT_TRUE(service_);
    }
    // One page per content, drawn on a fresh canvas. Without a cancel
    // record the page is also drawn as its content is read, on a page not
    // loaded, which must paint the same pixels.
    Canvas Draw(const std::string& content, const std::string& resources = "",
        const std::vector<std::string>& extra = {}, CancelRecord cancel = {})
    {
        const auto file = Scratch("draw") / "page.pdf";
        WritePdf(file, {content}, resources, extra);
        Canvas streamed;
        if (cancel.shouldStop == nullptr) {
            Document doc(file);
            PDPage page = doc.Page(0);
            const RenderParams params = streamed.Params();
            EXPECT_EQ(0, Call(service_.get(), kDrawPageContent, page, &params));
            Release(page);
        }
        Document doc(file);
        Canvas canvas;
        PDEContent c = doc.Content(0);
        const RenderParams params = canvas.Params(nullptr, cancel);
        EXPECT_EQ(0, Call(service_.get(), kDrawContent, c, &params));
        Release(c);
        if (cancel.shouldStop == nullptr) {
            int differing = 0;
            for (int y = 0; y < 100; ++y) {
                for (int x = 0; x < 100; ++x) {
                    differing += canvas.At(x, y) != streamed.At(x, y) ? 1 : 0;
                }
            }
            EXPECT_EQ(differing, 0) << "pixels that the page drawn as read paints otherwise: " << content;
        }
        return canvas;
    }
    Ptr service_;
};

TEST_F(PaintkitTest, TheModuleOffersOnlyThePaintkitService)
{
    void* module = dlopen(ZURA_MODULES_DIR "/paintkit.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, module) << dlerror();
    using Reflect = int32_t (*)(ServiceObjectInfoPair**, int32_t*);
    auto reflect = reinterpret_cast<Reflect>(dlsym(module, "ReflectServiceObjectInfo"));
    ASSERT_NE(nullptr, reflect);
    ServiceObjectInfoPair* pairs = nullptr;
    int32_t count = 0;
    ASSERT_EQ(0, reflect(&pairs, &count));
    ASSERT_EQ(1, count);
    EXPECT_STREQ("PaintkitService", pairs[0].name);
    dlclose(module);

    EXPECT_STREQ("PaintkitService", service_->interfaceName);
    EXPECT_EQ(32u, service_->tableSize);
    Ptr context;
    ASSERT_EQ(0, Call(service_.get(), kCreateRenderContext, context.Receive()));
    EXPECT_STREQ("PaintkitContext", context->interfaceName);
    EXPECT_EQ(4u, context->tableSize);
    EXPECT_EQ(0, Call(context.get(), 0));
}

TEST_F(PaintkitTest, EntriesAnswerTheirCodes)
{
    const auto file = Scratch("codes") / "kinds.pdf";
    WritePdf(file,
        {"0 0 1 rg 10 10 20 20 re f BT /F1 12 Tf 10 50 Td (Hi) Tj ET /Im1 Do", "BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI"},
        "/Font << /F1 100 0 R >> /XObject << /Im1 101 0 R >>",
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
            "/Length 1 >>\nstream\n\x80\nendstream"});
    Document doc(file);
    PDEElement path = doc.FirstElement(0, PDE_ELEMENT_PATH);
    PDEElement text = doc.FirstElement(0, PDE_ELEMENT_TEXT);
    PDEElement image = doc.FirstElement(0, PDE_ELEMENT_IMAGE);
    PDEElement inlineImage = doc.FirstElement(1, PDE_ELEMENT_INLINE_IMAGE);
    ASSERT_TRUE(path && text && image && inlineImage);
    PDEXObject imageXObject = nullptr;
    ASSERT_EQ(PD_OK, HFT_PDE_READ(Read(), PDEImageGetXObject)(image, &imageXObject));
    PDEContent content = doc.Content(0);
    PDPage page = doc.Page(0);
    Canvas canvas;
    const RenderParams good = canvas.Params();
    RenderParams noTarget = good;
    noTarget.renderTarget = nullptr;
    ServiceObject* s = service_.get();
    Ptr out;

    struct Case {
        const char* what;
        int32_t status;
        int32_t expected;
    };
    const Case cases[] = {
        {"CreateRenderContext without out", Call(s, kCreateRenderContext, static_cast<ServiceObject**>(nullptr)), 3},
        {"DrawContent without content", Call(s, kDrawContent, static_cast<PDEContent>(nullptr), &good), 3},
        {"DrawContent without params", Call(s, kDrawContent, content, static_cast<RenderParams*>(nullptr)), 3},
        {"DrawContent without target", Call(s, kDrawContent, content, &noTarget), 3},
        {"DrawContent", Call(s, kDrawContent, content, &good), 0},
        {"DrawPageContent without page", Call(s, kDrawPageContent, static_cast<PDPage>(nullptr), &good), 3},
        {"DrawPageContent without params", Call(s, kDrawPageContent, page, static_cast<RenderParams*>(nullptr)), 3},
        {"DrawPageContent without target", Call(s, kDrawPageContent, page, &noTarget), 3},
        {"DrawFormXObject without XObject or params",
            Call(s, kDrawFormXObject, static_cast<PDEXObject>(nullptr), static_cast<RenderParams*>(nullptr)), 3},
        {"DrawFormXObject on an image", Call(s, kDrawFormXObject, imageXObject, &good), kWrongKind},
        {"ConvertPathToGeometry on text", Call(s, kConvertPathToGeometry, text, out.Receive()), kWrongKind},
        {"ConvertPathToGeometry without out",
            Call(s, kConvertPathToGeometry, path, static_cast<ServiceObject**>(nullptr)), 3},
        {"ConvertTextToGeometry on a path", Call(s, kConvertTextToGeometry, path, out.Receive()), kWrongKind},
        {"ConvertTextToGeometry without element",
            Call(s, kConvertTextToGeometry, static_cast<PDEElement>(nullptr), out.Receive()), 3},
        {"DecodeInlineImage on an image XObject element", Call(s, kDecodeInlineImage, image, out.Receive()),
            kWrongKind},
        {"DecodeImageXObject without out",
            Call(s, kDecodeImageXObject, imageXObject, static_cast<ServiceObject**>(nullptr)), 3},
        {"DecodeImageXObject without XObject",
            Call(s, kDecodeImageXObject, static_cast<PDEXObject>(nullptr), out.Receive()), 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.status) << c.what;
    }
    // The drawing that passed its checks drew the blue square.
    EXPECT_EQ(0xFF0000FFu, canvas.At(20, 20));
    for (void* handle :
        {static_cast<void*>(path), static_cast<void*>(text), static_cast<void*>(image), static_cast<void*>(inlineImage),
            static_cast<void*>(imageXObject), static_cast<void*>(content), static_cast<void*>(page)}) {
        Release(handle);
    }
}

TEST_F(PaintkitTest, CancelStopsTheWalkAndDoneCountsGraphicElements)
{
    const std::string three = "1 0 0 rg 0 0 30 30 re f 0 1 0 rg 35 0 30 30 re f 0 0 1 rg 70 0 30 30 re f";
    Counter all;
    Canvas full = Draw(three, "", {}, all.Record());
    EXPECT_EQ(3, all.done);
    EXPECT_EQ(0xFF0000FFu, full.At(85, 15));

    // Each element is asked about four times: by the walk, twice by its
    // frame and once by the path routine. The ninth question comes before
    // the third element.
    Counter stop;
    stop.stopAt = 9;
    Canvas cut = Draw(three, "", {}, stop.Record());
    EXPECT_EQ(2, stop.done);
    EXPECT_EQ(0xFFFF0000u, cut.At(15, 15));
    EXPECT_EQ(0xFF00FF00u, cut.At(50, 15));
    EXPECT_EQ(0xFFFFFFFFu, cut.At(85, 15));

    // A stop asked inside the first element's frame skips that element
    // only, without its done call.
    struct Once {
        int asked = 0;
        int done = 0;
        static uint8_t SL_STDCALL Ask(void* data) { return ++static_cast<Once*>(data)->asked == 2 ? 1 : 0; }
        static int32_t SL_STDCALL Done(void* data)
        {
            ++static_cast<Once*>(data)->done;
            return 0;
        }
    } once;
    Canvas skipped = Draw(three, "", {}, CancelRecord{&Once::Ask, &Once::Done, &once});
    EXPECT_EQ(2, once.done);
    EXPECT_EQ(0xFFFFFFFFu, skipped.At(15, 15));
    EXPECT_EQ(0xFF00FF00u, skipped.At(50, 15));

    // The drawing after a cancelled one draws everything.
    Counter again;
    Draw(three, "", {}, again.Record());
    EXPECT_EQ(3, again.done);

    // Drawn as the content is read, the page is asked and told alike, and
    // the stop ends the reading too.
    const auto file = Scratch("draw") / "read.pdf";
    WritePdf(file, {three});
    Document doc(file);
    PDPage page = doc.Page(0);
    Counter read;
    read.stopAt = 9;
    Canvas readCut;
    const RenderParams params = readCut.Params(nullptr, read.Record());
    EXPECT_EQ(0, Call(service_.get(), kDrawPageContent, page, &params));
    Release(page);
    EXPECT_EQ(2, read.done);
    EXPECT_EQ(9, read.asked);
    EXPECT_EQ(0xFF00FF00u, readCut.At(50, 15));
    EXPECT_EQ(0xFFFFFFFFu, readCut.At(85, 15));
}

TEST_F(PaintkitTest, LinesThinnerThanAPixelAreOnePixelWide)
{
    // Centred on pixel row 50 at one pixel per point: widths 0.1 and 0
    // both cover the row, as a 1-point line does; a 3-point line is wider.
    for (const char* width : {"0.1", "0", "1"}) {
        Canvas canvas = Draw(std::string(width) + " w 0 G 10 50.5 m 90 50.5 l S");
        EXPECT_EQ(0xFF000000u, canvas.At(50, 50)) << width;
        EXPECT_EQ(0xFFFFFFFFu, canvas.At(50, 52)) << width;
    }
    Canvas wide = Draw("3 w 0 G 10 50.5 m 90 50.5 l S");
    EXPECT_EQ(0xFF000000u, wide.At(50, 51));
}

TEST_F(PaintkitTest, TextRenderModes)
{
    // A square glyph run: a bold font's period scaled up covers the probe.
    const std::string res = "/Font << /F1 100 0 R >>";
    const std::vector<std::string> font = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"};
    const std::string glyph = "BT /F1 400 Tf -20 -20 Td (.) Tj ET";
    struct Case {
        int mode;
        bool painted;
    };
    for (const Case c : {Case{0, true}, Case{2, true}, Case{3, false}, Case{4, true}, Case{7, false}}) {
        Canvas canvas = Draw("1 0 0 rg 0 0 1 RG " + std::to_string(c.mode) + " Tr " + glyph, res, font);
        const uint32_t p = canvas.At(20, 20);
        if (c.painted) {
            EXPECT_EQ(255, Red(p)) << "mode " << c.mode;
            EXPECT_EQ(0, Green(p)) << "mode " << c.mode;
        } else {
            EXPECT_EQ(0xFFFFFFFFu, p) << "mode " << c.mode;
        }
    }
    // Mode 7 adds the text to the clip and leaves the background exact
    // everywhere outside what later fills paint.
    Canvas clipped = Draw("q 7 Tr " + glyph + " 0 0 1 rg 0 0 100 100 re f Q", res, font);
    EXPECT_EQ(0xFF0000FFu, clipped.At(20, 20));
    EXPECT_EQ(0xFFFFFFFFu, clipped.At(95, 95));
}

TEST_F(PaintkitTest, GlyphsReachingOntoThePageFromOutsideItAreDrawn)
{
    // A bold period at 1000 points covers about (64, 0) to (214, 146) from
    // its origin: placed outside the page, it still reaches the probe. Text
    // wholly outside the page is left out, and the glyphs left out still
    // move the pen.
    const std::string res = "/Font << /F1 100 0 R >>";
    const std::vector<std::string> font = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"};
    struct Case {
        const char* what;
        std::string text;
        bool painted;
    };
    const std::vector<Case> cases = {
        {"origin left of and below the page", "-150 -50 Td (.) Tj", true},
        {"turned, origin below the page", "0 1 -1 0 150 -150 Tm (.) Tj", true},
        {"after ten glyphs left out", "-2930 -50 Td (...........) Tj", true},
        {"wholly above the page", "-150 300 Td (.) Tj", false},
    };
    for (const Case& c : cases) {
        Canvas canvas = Draw("1 0 0 rg BT /F1 1000 Tf " + c.text + " ET", res, font);
        const uint32_t p = canvas.At(20, 20);
        if (c.painted) {
            EXPECT_EQ(0xFFFF0000u, p) << c.what;
        } else {
            EXPECT_EQ(0xFFFFFFFFu, p) << c.what;
        }
    }
}

// Type 3 glyphs draw their procedures at their origins; a code whose glyph
// has no procedure leaves a gap of its advance.
// A Type 3 font (object 100, its procedure 101) whose "a" fills its whole
// em square and whose "b" has no procedure.
std::vector<std::string> SquareGlyphFont()
{
    const std::string procedure = "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f";
    return {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
            "/CharProcs << /sq 101 0 R >> /Encoding << /Type /Encoding /Differences [97 /sq /none] >> "
            "/FirstChar 97 /LastChar 98 /Widths [1000 1000] >>",
        "<< /Length " + std::to_string(procedure.size()) + " >>\nstream\n" + procedure + "\nendstream"};
}

TEST_F(PaintkitTest, Type3GlyphsDrawTheirProcedures)
{
    Canvas canvas = Draw("BT /T3 20 Tf 10 10 Td (aba) Tj ET", "/Font << /T3 100 0 R >>", SquareGlyphFont());
    EXPECT_EQ(0xFF000000u, canvas.At(20, 20));
    EXPECT_EQ(0xFFFFFFFFu, canvas.At(40, 20));
    EXPECT_EQ(0xFF000000u, canvas.At(60, 20));
    EXPECT_EQ(0xFFFFFFFFu, canvas.At(80, 20));
    EXPECT_EQ(0xFFFFFFFFu, canvas.At(20, 50));
}

// Invisible text paints nothing with Type 3 glyphs either; in mode 7 what
// their procedures paint is the clip.
TEST_F(PaintkitTest, InvisibleType3TextPaintsNothingAndClips)
{
    const std::string res = "/Font << /T3 100 0 R >>";
    Canvas invisible = Draw("BT /T3 20 Tf 3 Tr 10 10 Td (a) Tj ET", res, SquareGlyphFont());
    EXPECT_EQ(0xFFFFFFFFu, invisible.At(20, 20));
    Canvas clipped =
        Draw("q BT /T3 20 Tf 7 Tr 10 10 Td (aba) Tj ET 0 0 1 rg 0 0 100 100 re f Q", res, SquareGlyphFont());
    EXPECT_EQ(0xFF0000FFu, clipped.At(20, 20));
    EXPECT_EQ(0xFFFFFFFFu, clipped.At(40, 20)) << "no glyph";
    EXPECT_EQ(0xFF0000FFu, clipped.At(60, 20));
    EXPECT_EQ(0xFFFFFFFFu, clipped.At(5, 5));
    EXPECT_EQ(0xFFFFFFFFu, clipped.At(20, 50));
}

// Each Type 3 glyph starts on the device pixel nearest its origin, as
// outline glyphs do, so a glyph placed between pixels keeps hard edges
// instead of smearing over a column and a row it only partly covers.
TEST_F(PaintkitTest, Type3GlyphsStartOnWholePixels)
{
    // Squares of 10 pixels from (10.4, 10.3) and (30.6, 10.3) on the page
    // land on the pixels of page points 10..19 and 31..40 across, 10..19 up.
    Canvas canvas =
        Draw("BT /T3 10 Tf 10.4 10.3 Td (a) Tj 20.2 0 Td (a) Tj ET", "/Font << /T3 100 0 R >>", SquareGlyphFont());
    struct Probe {
        int x;
        int y;
        uint32_t pixel;
    };
    const Probe probes[] = {{10, 15, 0xFF000000u}, {19, 15, 0xFF000000u}, {20, 15, 0xFFFFFFFFu}, {30, 15, 0xFFFFFFFFu},
        {31, 15, 0xFF000000u}, {40, 15, 0xFF000000u}, {41, 15, 0xFFFFFFFFu}, {15, 9, 0xFFFFFFFFu},
        {15, 10, 0xFF000000u}, {15, 19, 0xFF000000u}, {15, 20, 0xFFFFFFFFu}};
    for (const Probe& p : probes) {
        EXPECT_EQ(p.pixel, canvas.At(p.x, p.y)) << p.x << "," << p.y;
    }
}

// A "d1" glyph is a shape painted in the text's fill colour whatever colour
// its procedure sets, whether filled, stroked or a stencil image; a "d0"
// glyph paints in its own colours.
TEST_F(PaintkitTest, D1GlyphsTakeTheTextColour)
{
    const std::string d1Fill = "1000 0 0 0 1000 1000 d1 1 0 0 rg 0 0 1000 1000 re f";
    const std::string d1Stencil = std::string("1000 0 0 0 1000 1000 d1 1 0 0 rg 1000 0 0 1000 0 0 cm ")
        + "BI /IM true /W 1 /H 1 /BPC 1 ID " + std::string(1, '\0') + " EI";
    const std::string d1Stroke = "1000 0 0 0 1000 1000 d1 1 0 0 RG 400 w 0 500 m 1000 500 l S";
    const std::string d0Fill = "1000 0 d0 1 0 0 rg 0 0 1000 1000 re f";
    const auto stream = [](const std::string& content) {
        return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    };
    const std::vector<std::string> font = {
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs << /f 101 0 R /i 102 0 R /s 103 0 R /o 104 0 R >> "
        "/Encoding << /Type /Encoding /Differences [97 /f /i /s /o] >> "
        "/FirstChar 97 /LastChar 100 /Widths [1000 1000 1000 1000] >>",
        stream(d1Fill), stream(d1Stencil), stream(d1Stroke), stream(d0Fill)};
    Canvas canvas = Draw("0 0 1 rg 0 1 0 RG BT /T3 20 Tf 5 10 Td (abcd) Tj ET", "/Font << /T3 100 0 R >>", font);
    EXPECT_EQ(0xFF0000FFu, canvas.At(15, 20)) << "filled";
    EXPECT_EQ(0xFF0000FFu, canvas.At(35, 20)) << "stencil";
    EXPECT_EQ(0xFF0000FFu, canvas.At(55, 20)) << "stroked";
    EXPECT_EQ(0xFFFF0000u, canvas.At(75, 20)) << "d0";
}

TEST_F(PaintkitTest, FormOpacityLayersAndSelfDrawingForms)
{
    const std::string res = "/XObject << /Fm 100 0 R /Self 101 0 R >> /ExtGState << /A95 << /ca 0.95 >> "
                            "/A90 << /ca 0.9 >> >>";
    const auto stream = [](const std::string& dictionary, const std::string& data) {
        return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    const std::vector<std::string> forms = {
        stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50]", "0 g 0 0 100 100 re f"),
        // Draws itself, twice, a little smaller each time.
        stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Self 101 0 R >> >>",
            "0 0 1 rg 0 0 10 10 re f /Self Do 0.9 0 0 0.9 5 5 cm /Self Do")};
    // Without a group: 0.95 is opaque and clipped to the box, 0.9 a 90 % layer.
    Canvas opaque = Draw("q /A95 gs /Fm Do Q", res, forms);
    EXPECT_EQ(0xFF000000u, opaque.At(25, 25));
    EXPECT_EQ(0xFFFFFFFFu, opaque.At(75, 75));
    Canvas layered = Draw("q /A90 gs /Fm Do Q", res, forms);
    const uint32_t p = layered.At(25, 25);
    EXPECT_NEAR(26, Red(p), 1);
    EXPECT_NEAR(26, Blue(p), 1);

    const auto start = std::chrono::steady_clock::now();
    Canvas self = Draw("/Self Do", res, forms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(0xFF0000FFu, self.At(5, 5));
}

// Forms that each draw the next one twice, and Type 3 glyphs whose
// procedures show two glyphs of their own font, would be drawn 2^24 times
// within the nesting bound: the drawing stops at its work bound, soon,
// keeping what it drew.
TEST_F(PaintkitTest, FormsAndGlyphsThatFanOutStopAtTheWorkBound)
{
    constexpr int kLevels = 30;
    std::vector<std::string> forms;
    for (int i = 0; i < kLevels; ++i) {
        const std::string next = std::to_string(101 + i);
        const std::string data = i + 1 < kLevels ? "/X Do /X Do" : "0 0 1 rg 60 60 10 10 re f";
        forms.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /X " + next
            + " 0 R >> >> /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }
    // Font 100 + 2i, whose glyph (procedure 101 + 2i) shows two glyphs of
    // the next font.
    std::vector<std::string> fonts;
    for (int i = 0; i < kLevels; ++i) {
        const std::string data = "1000 0 0 0 1000 1000 d1 "
            + std::string(i + 1 < kLevels ? "BT /N 1000 Tf (aa) Tj ET" : "0 0 1 rg 0 0 1000 1000 re f");
        fonts.push_back("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                        "/CharProcs << /a "
            + std::to_string(101 + 2 * i) + " 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
            + "/Widths [1000] /Resources << /Font << /N " + std::to_string(102 + 2 * i) + " 0 R >> >> >>");
        fonts.push_back("<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }
    struct Case {
        const char* what;
        std::string content;
        std::string resources;
        std::vector<std::string> objects;
    };
    const std::vector<Case> cases = {
        {"forms", "1 0 0 rg 0 0 50 50 re f /X Do", "/XObject << /X 100 0 R >>", forms},
        {"glyphs", "1 0 0 rg 0 0 50 50 re f BT /N 20 Tf 60 60 Td (a) Tj ET", "/Font << /N 100 0 R >>", fonts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        Canvas canvas = Draw(c.content, c.resources, c.objects);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        EXPECT_EQ(0xFFFF0000u, canvas.At(20, 20));
    }
}

// An element whose drawing fails (here a radial shading with a negative
// radius, which the graphics service refuses) is left out; the elements
// after it are drawn and the page is drawn without error.
TEST_F(PaintkitTest, AFailingElementIsLeftOut)
{
    const std::string shading =
        "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 -10 50 50 40] /Function << /FunctionType 2 "
        "/Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >> >>";
    Canvas canvas = Draw("/Sh sh 0 0 1 rg 10 10 20 20 re f", "/Shading << /Sh 100 0 R >>", {shading});
    EXPECT_EQ(0xFF0000FFu, canvas.At(20, 20));
}

// A shading pattern whose shading is missing paints nothing over what lies
// below, as an unreadable shading drawn by sh does not.
TEST_F(PaintkitTest, AShadingPatternWithoutItsShadingPaintsNothing)
{
    Canvas canvas = Draw("0 0 1 rg 0 0 100 100 re f /Pattern cs /P scn 10 10 80 80 re f", "/Pattern << /P 100 0 R >>",
        {"<< /PatternType 2 /Shading 999 0 R >>"});
    EXPECT_EQ(0xFF0000FFu, canvas.At(50, 50));
}

// A form without a group starts from the graphics state of its Do: its
// elements blend one by one with the Do's blend mode unless they set their
// own. A form with a group is drawn Normal inside and composited whole.
TEST_F(PaintkitTest, FormsPassTheirBlendModeToTheirContent)
{
    const auto stream = [](const std::string& dictionary, const std::string& data) {
        return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /ExtGState << "
                             "/Dark << /BM /Darken >> >> /Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB "
                             "/Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] "
                             "/C1 [1 0 0] /N 1 >> >> >> >>";
    // Red over the lower left half, green over its lower left quarter.
    const std::string twoSquares = "1 0 0 rg 0 0 50 50 re f 0 1 0 rg 0 0 25 25 re f";
    const std::vector<std::string> forms = {stream(form, "1 0 0 rg 0 0 50 50 re f"), stream(form, twoSquares),
        stream(form + " /Group << /S /Transparency >>", twoSquares), stream(form, "/Dark gs 1 0 0 rg 0 0 50 50 re f"),
        stream(form, "q 0 0 50 50 re W n /Sh sh Q")};
    const std::string res = "/XObject << /Red 100 0 R /Two 101 0 R /Group 102 0 R /Own 103 0 R /Shade 104 0 R >> "
                            "/ExtGState << /Scr << /BM /Screen >> >>";
    struct Case {
        const char* content;
        int x;
        int y;
        uint32_t expected;
    };
    // Everything is drawn over a blue page.
    const Case cases[] = {
        {"/Red Do", 40, 40, 0xFFFF0000u},
        // Screen of red over blue: magenta.
        {"/Scr gs /Red Do", 40, 40, 0xFFFF00FFu},
        {"/Scr gs /Shade Do", 40, 40, 0xFFFF00FFu},
        // Each square screens what lies below: green over magenta is white.
        {"/Scr gs /Two Do", 10, 10, 0xFFFFFFFFu},
        {"/Scr gs /Two Do", 40, 40, 0xFFFF00FFu},
        // The group is green there, screened once over blue: cyan.
        {"/Scr gs /Group Do", 10, 10, 0xFF00FFFFu},
        {"/Scr gs /Group Do", 40, 40, 0xFFFF00FFu},
        // The content's own Darken wins: red darkened over blue is black.
        {"/Scr gs /Own Do", 40, 40, 0xFF000000u},
    };
    for (const Case& c : cases) {
        Canvas canvas = Draw(std::string("0 0 1 rg 0 0 100 100 re f ") + c.content, res, forms);
        EXPECT_EQ(c.expected, canvas.At(c.x, c.y)) << c.content << " at " << c.x << "," << c.y;
    }
}

TEST_F(PaintkitTest, DrawFormXObjectDrawsTheFormAsThePageDoes)
{
    // A form placed by its own matrix, with a box narrower than what it
    // paints: the entry draws it as the page's Do does, box clip included.
    const std::string form = "1 0 0 rg 0 0 60 60 re f 0 0 1 rg 20 20 20 20 re f";
    const std::string formObject = "<< /Type /XObject /Subtype /Form /BBox [0 0 40 40] /Matrix [1 0 0 1 10 10] "
                                   "/Length "
        + std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream";
    const auto file = Scratch("form") / "form.pdf";
    WritePdf(file, {"/Fm Do"}, "/XObject << /Fm 100 0 R >>", {formObject});
    Document doc(file);
    Canvas page = Draw("/Fm Do", "/XObject << /Fm 100 0 R >>", {formObject});
    PDEElement element = doc.FirstElement(0, PDE_ELEMENT_IMAGE);
    ASSERT_NE(nullptr, element);
    PDEXObject xobject = nullptr;
    ASSERT_EQ(PD_OK, HFT_PDE_READ(Read(), PDEImageGetXObject)(element, &xobject));
    Canvas alone;
    const RenderParams params = alone.Params();
    EXPECT_EQ(0, Call(service_.get(), kDrawFormXObject, xobject, &params));
    for (const auto& [x, y] : {std::pair{15, 15}, std::pair{35, 35}, std::pair{55, 55}, std::pair{5, 5}}) {
        EXPECT_EQ(page.At(x, y), alone.At(x, y)) << x << "," << y;
    }
    EXPECT_EQ(0xFFFF0000u, alone.At(15, 15));
    EXPECT_EQ(0xFF0000FFu, alone.At(35, 35));
    EXPECT_EQ(0xFFFFFFFFu, alone.At(55, 55));
    Release(xobject);
    Release(element);
}

TEST_F(PaintkitTest, ConvertedPathKeepsRectanglesAndFillRule)
{
    const auto file = Scratch("convert") / "paths.pdf";
    WritePdf(file, {"10 10 20 20 re f*", "0 0 m 10 0 l 10 10 l f"});
    Document doc(file);
    struct Sink {
        int figures = 0;
        int lines = 0;
        int rule = -1;
        static int32_t Rule(ServiceObject* t, int32_t r)
        {
            Of(t).rule = r;
            return 0;
        }
        static int32_t Begin(ServiceObject* t, graphics::GPoint)
        {
            ++Of(t).figures;
            return 0;
        }
        static int32_t End(ServiceObject*) { return 0; }
        static int32_t Line(ServiceObject* t, graphics::GPoint)
        {
            ++Of(t).lines;
            return 0;
        }
        static int32_t Cubic(ServiceObject*, graphics::GPoint, graphics::GPoint, graphics::GPoint) { return 0; }
        static Sink& Of(ServiceObject* t) { return *reinterpret_cast<Sink*>(t); }
    };
    const int expectedRule[] = {1, 0};
    const int expectedLines[] = {3, 2};
    for (int32_t page = 0; page < 2; ++page) {
        PDEElement path = doc.FirstElement(page, PDE_ELEMENT_PATH);
        Ptr geometry;
        ASSERT_EQ(0, Call(service_.get(), kConvertPathToGeometry, path, geometry.Receive()));
        Release(path);
        ASSERT_TRUE(geometry);
        Sink sink;
        const graphics::GeometrySinkCallbacks callbacks{reinterpret_cast<ServiceObject*>(&sink), &Sink::Rule,
            &Sink::Begin, &Sink::End, &Sink::End, &Sink::Line, &Sink::Cubic};
        ASSERT_EQ(0, graphics_calls::geometry::SendToSink(geometry.get(), &callbacks));
        EXPECT_EQ(1, sink.figures) << "page " << page;
        EXPECT_EQ(expectedLines[page], sink.lines) << "page " << page;
        EXPECT_EQ(expectedRule[page], sink.rule) << "page " << page;
    }
}

} // namespace

// Field text layouts drawn on a page, saved, and read back by mutool trace:
// where MuPDF draws each glyph must be where the layout says (wrapped
// lines one font size apart inside the box, comb glyphs centred in their
// cells, a shrunk single line inside its box, asterisks for a password,
// Omega in a font that has it); and the widths the layout measures with
// must be the font program's advances as fontTools reads them.
#include "field_text_test_util.h"
#include "oracle_test_util.h"

#include "pages/Page.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace Core;
using fieldtest::FieldSetup;
using fieldtest::FieldText;
using oracletest::Capture;
using oracletest::Quote;

namespace {

// One glyph as mutool trace reports it, in page space.
struct TracedGlyph {
    std::string unicode;
    float x = 0;
    float y = 0;
    // The advance times the font size.
    float advance = 0;
    std::string font;
};

// The glyphs of every span of the first page, in drawing order.
std::vector<TracedGlyph> Trace(const std::string& path)
{
    const auto [xml, status] = Capture("mutool trace " + Quote(path) + " 2>/dev/null");
    EXPECT_EQ(status, 0);
    std::vector<TracedGlyph> glyphs;
    const std::regex span(R"re(<span font="([^"]*)"[^>]* trm="([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+)")re");
    const std::regex
        glyph(R"re(<g unicode="([^"]*)" glyph="[^"]*" x="([-0-9.e]+)" y="([-0-9.e]+)" adv="([-0-9.e]+)")re");
    std::istringstream lines(xml);
    std::string line, font;
    float size = 0;
    for (std::smatch m; std::getline(lines, line);) {
        if (std::regex_search(line, m, span)) {
            font = m[1];
            size = std::hypot(std::stof(m[4]), std::stof(m[5]));
        } else if (std::regex_search(line, m, glyph)) {
            // Glyph positions are in the page's space; the span's transform
            // maps them to the device.
            glyphs.push_back({m[1], std::stof(m[2]), std::stof(m[3]), std::stof(m[4]) * size, font});
        }
    }
    return glyphs;
}

// A page 400 high with Helvetica as /F1; each test draws layouts on it and
// saves it as a new file.
struct TracedPage {
    TracedPage()
    {
        PdfTestWriter writer;
        writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
        writer.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 400]/Resources<</Font<</F1 10 0 R>>>>>>");
        writer.Object(10, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
        const std::string stem = "field-layout-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        fonttest::UseBuildResources();
        EXPECT_TRUE(document.Open(writer.Write(stem + ".pdf", "/Root 1 0 R")));
        out = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "docstruct_files" / (stem + "-out.pdf");
        page = document.GetPage(0);
        page->EnsureLoaded();
        BuiltContent built("BT /F1 12 Tf (A) Tj ET", page->GetResources());
        helvetica = PhraseAt(*built.sequence, 0, 0).GetTextState().font.font;
    }

    // Draws the layouts, saves and traces the saved file.
    std::vector<TracedGlyph> DrawAndTrace(const std::vector<const FieldText*>& fields)
    {
        {
            SequenceWriteLock content(page);
            EXPECT_TRUE(content.Get());
            for (const FieldText* field : fields)
                content->Add(field->layout);
        }
        page->SetModified(true);
        EXPECT_EQ(document.Save(Core::Utf8ToWString(out.string()), false, nullptr, {}), Core::Document::SaveOk);
        return Trace(out.string());
    }

    TestDocument document;
    std::shared_ptr<Page> page;
    std::shared_ptr<FontResource> helvetica;
    std::filesystem::path out;
    static inline int counter = 0;
};

std::vector<TracedGlyph> GlyphsInside(const std::vector<TracedGlyph>& glyphs, const Math::Rectangle& box)
{
    std::vector<TracedGlyph> inside;
    for (const TracedGlyph& glyph : glyphs) {
        if (glyph.x >= box.x1 - 0.5f && glyph.x <= box.x2 + 0.5f && glyph.y >= box.y1 - 0.5f && glyph.y <= box.y2)
            inside.push_back(glyph);
    }
    return inside;
}

TEST(FieldTextLayoutOracle, MutoolDrawsTheGlyphsWhereTheLayoutPutsThem)
{
    fieldtest::InstalledFonts installed;
    TracedPage page;

    FieldSetup wrapped;
    wrapped.box = {10, 200, 160, 390};
    wrapped.size = 12;
    wrapped.multiline = true;
    const std::u16string prose = u"A long multiline text wraps at the spaces between its words and every line "
                                 u"sits one font size below the one before it, inside the box.";
    FieldText text(page.helvetica, wrapped, prose);

    FieldSetup comb;
    comb.box = {200, 360, 300, 380};
    comb.comb = true;
    comb.maxLen = 4;
    FieldText cells(page.helvetica, comb, u"W1iM");

    FieldSetup single;
    single.box = {200, 320, 300, 340};
    single.size = 14;
    const std::u16string tooLong = u"This single line is far too long for its box";
    FieldText shrunk(page.helvetica, single, tooLong);

    FieldSetup password;
    password.box = {200, 280, 300, 300};
    password.password = true;
    FieldText secret(page.helvetica, password, u"hunter2");

    FieldSetup greek;
    greek.box = {200, 240, 300, 260};
    FieldText omega(page.helvetica, greek, u"Ωmega", &*page.document.GetRepository());

    const std::vector<TracedGlyph> glyphs = page.DrawAndTrace({&text, &cells, &shrunk, &secret, &omega});
    ASSERT_FALSE(glyphs.empty());

    {
        SCOPED_TRACE("wrapped lines");
        const auto drawn = GlyphsInside(glyphs, wrapped.box);
        std::u16string shownPlain;
        for (size_t i = 0; i < text.LineCount(); ++i)
            shownPlain += text.Line(i).GetUnicodeText();
        std::string joined;
        std::map<float, int> baselines;
        for (const TracedGlyph& glyph : drawn) {
            joined += glyph.unicode;
            ++baselines[glyph.y];
            EXPECT_LE(glyph.x + glyph.advance, wrapped.box.x2 + 0.01f) << glyph.unicode;
        }
        EXPECT_EQ(joined, Core::WStringToUtf8(shownPlain));
        ASSERT_EQ(baselines.size(), text.LineCount());
        ASSERT_GT(baselines.size(), 3u);
        float expected = 390 - 12;
        for (auto it = baselines.rbegin(); it != baselines.rend(); ++it, expected -= 12)
            EXPECT_NEAR(it->first, expected, 0.01);
        // Each glyph where the layout's quad of its character begins.
        for (uint32_t i = 0; i < drawn.size(); ++i) {
            const Math::Tetragon quad = text.text.GetCharQuad(i);
            EXPECT_NEAR(drawn[i].x, quad.p0.x, 0.01) << i;
        }
    }
    {
        SCOPED_TRACE("comb cells");
        const auto drawn = GlyphsInside(glyphs, comb.box);
        ASSERT_EQ(drawn.size(), 4u);
        for (size_t k = 0; k < drawn.size(); ++k)
            EXPECT_NEAR(drawn[k].x + drawn[k].advance / 2, 200 + 25 * (static_cast<float>(k) + 0.5f), 0.01) << k;
    }
    {
        SCOPED_TRACE("shrunk single line");
        const auto drawn = GlyphsInside(glyphs, single.box);
        ASSERT_EQ(drawn.size(), tooLong.size());
        EXPECT_NEAR(drawn.front().x, 200, 0.01);
        EXPECT_NEAR(drawn.back().x + drawn.back().advance, 300, 0.05);
    }
    {
        SCOPED_TRACE("password");
        const auto drawn = GlyphsInside(glyphs, password.box);
        ASSERT_EQ(drawn.size(), 7u);
        for (const TracedGlyph& glyph : drawn)
            EXPECT_EQ(glyph.unicode, "*");
        const std::string saved = fonttest::ReadFile(page.out.string());
        EXPECT_EQ(saved.find("hunter2"), std::string::npos);
    }
    {
        SCOPED_TRACE("Omega");
        const auto drawn = GlyphsInside(glyphs, greek.box);
        ASSERT_EQ(drawn.size(), 5u);
        EXPECT_EQ(drawn[0].unicode, "Ω");
        EXPECT_NE(drawn[0].font.find("LiberationSans"), std::string::npos) << drawn[0].font;
        for (uint32_t i = 0; i < drawn.size(); ++i)
            EXPECT_NEAR(drawn[i].x, omega.text.GetCharQuad(i).p0.x, 0.01) << i;
    }
}

// The advances the layout measures "Ωmega" with are the font program's.
TEST(FieldTextLayoutOracle, WidthsAreTheFontProgramsAdvances)
{
    fieldtest::InstalledFonts installed;
    fieldtest::HelveticaDocument document;
    const auto font = document.repository().CreateFont(FontKey{u"Liberation Sans", 1}, 0, true);
    ASSERT_TRUE(font);
    FieldSetup setup;
    const std::u16string value = u"Ωmega";
    FieldText field(font, setup, value);
    const std::string script = "import sys\n"
                               "from fontTools.ttLib import TTFont\n"
                               "f = TTFont(sys.argv[1])\n"
                               "cmap = f.getBestCmap()\n"
                               "upem = f['head'].unitsPerEm\n"
                               "for c in sys.argv[2]:\n"
                               "    print(f['hmtx'][cmap[ord(c)]][0] * 1000.0 / upem)\n";
    const auto [out, status] = Capture(oracletest::kPython + " -c " + Quote(script) + " "
        + Quote("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf") + " "
        + Quote(Core::WStringToUtf8(value)));
    ASSERT_EQ(status, 0);
    std::istringstream widths(out);
    const auto& symbols = field.Line(0).GetSymbols();
    ASSERT_EQ(symbols.size(), value.size());
    for (const auto& symbol : symbols) {
        float expected = 0;
        ASSERT_TRUE(widths >> expected);
        EXPECT_NEAR(symbol.width * 1000, expected, 0.5);
        // At size 10, unscaled.
        EXPECT_NEAR(symbol.xAdvance, expected / 100, 0.005);
    }
}

} // namespace

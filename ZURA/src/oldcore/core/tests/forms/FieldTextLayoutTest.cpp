// Laying a field's text out: a single line shrunk to fit and centred, wrapped
// lines one font size apart, line breaks, comb cells, password masks,
// scrolling by whole lines, fonts for other scripts, and the geometry an
// editor asks for (character under a point, quadrilateral of a
// character), which must agree with the layout.
#include "field_text_test_util.h"

#include "content/Clip_Objects.h"
#include "content/Path_Element.h"
#include "graphics/Clip_Object.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Core;
using fieldtest::FieldSetup;
using fieldtest::FieldText;
using fieldtest::HelveticaDocument;

namespace {

std::shared_ptr<FontResource> Round()
{
    return std::make_shared<fieldtest::RoundFont>();
}

const Math::Matrix& ElementMatrix(const CPhrase& line)
{
    return line.GetMatrix();
}

// Both matrices of a line move together.
void ExpectMatricesAgree(const CPhrase& line)
{
    const Math::Matrix& e = ElementMatrix(line);
    const Math::Matrix& tm = line.GetTextMatrix();
    EXPECT_FLOAT_EQ(e.a, tm.a);
    EXPECT_FLOAT_EQ(e.d, tm.d);
    EXPECT_FLOAT_EQ(e.e, tm.e);
    EXPECT_FLOAT_EQ(e.f, tm.f);
}

// Round font at size 10: glyphs 5 wide (i 2.5, W 10), 8 above and 2 below
// the baseline.
TEST(FieldTextLayoutTest, SingleLineIsCentredVerticallyAndAlignedByQuadding)
{
    struct Case {
        int32_t quadding;
        float x;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 42.5f}, Case{2, 85}}) {
        SCOPED_TRACE(c.quadding);
        FieldSetup setup;
        setup.quadding = c.quadding;
        FieldText field(Round(), setup, u"abc");
        ASSERT_EQ(field.LineCount(), 1u);
        const CPhrase& line = field.Line(0);
        EXPECT_FLOAT_EQ(ElementMatrix(line).a, 1);
        EXPECT_FLOAT_EQ(ElementMatrix(line).e, c.x);
        // The 10-high line box in the middle of the 20-high box: baseline
        // at 5 + 2.
        EXPECT_FLOAT_EQ(ElementMatrix(line).f, 7);
        ExpectMatricesAgree(line);
        EXPECT_FALSE(field.text.IsScrolled());
        EXPECT_FALSE(field.text.IsDirty());
    }
}

TEST(FieldTextLayoutTest, SingleLineOverflowShrinksToTheBox)
{
    FieldSetup setup;
    // 30 glyphs of 5 in a box 100 wide: two thirds of the size.
    FieldText field(Round(), setup, std::u16string(30, u'a'));
    ASSERT_EQ(field.LineCount(), 1u);
    const CPhrase& line = field.Line(0);
    EXPECT_NEAR(ElementMatrix(line).a, 2.0f / 3, 1e-5);
    EXPECT_NEAR(ElementMatrix(line).d, 2.0f / 3, 1e-5);
    EXPECT_NEAR(line.GetLocalBBox().x2 - line.GetLocalBBox().x1, 100, 1e-3);
    // Height 20/3 centred: baseline at (20 - 20/3) / 2 + 2 x 2/3.
    EXPECT_NEAR(ElementMatrix(line).f, 8, 1e-4);
    ExpectMatricesAgree(line);
    EXPECT_FALSE(field.text.IsScrolled());

    // Laid out again, the line stays where it is.
    const Math::Matrix before = ElementMatrix(line);
    field.text.SetText(field.text.GetText());
    field.text.BuildAppearance();
    EXPECT_FLOAT_EQ(ElementMatrix(field.Line(0)).f, before.f);
    EXPECT_FLOAT_EQ(ElementMatrix(field.Line(0)).a, before.a);
}

// A line too high for its box shrinks by the height and stays centred.
TEST(FieldTextLayoutTest, LineShrunkForItsHeightStaysCentred)
{
    FieldSetup setup;
    setup.box = {0, 0, 100, 5};
    setup.quadding = 1;
    FieldText field(Round(), setup, u"ab");
    const CPhrase& line = field.Line(0);
    EXPECT_FLOAT_EQ(ElementMatrix(line).a, 0.5f);
    // 5 wide after the shrink.
    EXPECT_FLOAT_EQ(ElementMatrix(line).e, 47.5f);
    EXPECT_FLOAT_EQ(ElementMatrix(line).f, 1);
}

TEST(FieldTextLayoutTest, MultilineWrapsAtSpacesOneLineApart)
{
    HelveticaDocument document;
    FieldSetup setup;
    setup.box = {2, 2, 150, 298};
    setup.size = 12;
    setup.multiline = true;
    const std::u16string value =
        u"The quick brown fox jumps over the lazy dog while the field keeps every word whole and "
        u"moves the next one down to a new line when it does not fit any more.";
    FieldText field(document.helvetica, setup, value);
    ASSERT_GT(field.LineCount(), 4u);
    std::u16string joined;
    for (size_t i = 0; i < field.LineCount(); ++i) {
        SCOPED_TRACE(i);
        const CPhrase& line = field.Line(i);
        ExpectMatricesAgree(line);
        // Baselines one font size apart from one size below the top.
        EXPECT_NEAR(ElementMatrix(line).f, 298 - 12 - 12.0f * static_cast<float>(i), 1e-3);
        EXPECT_FLOAT_EQ(ElementMatrix(line).e, 2);
        const std::u16string shown = line.GetUnicodeText();
        // Inside the box, and broken between words.
        EXPECT_LE(line.GetLocalBBox().x2, 150 + 1e-3);
        if (i + 1 < field.LineCount()) {
            EXPECT_EQ(shown.back(), u' ');
        }
        joined += shown;
    }
    EXPECT_EQ(joined, value);
    EXPECT_FALSE(field.text.IsScrolled());
}

TEST(FieldTextLayoutTest, WrapMovesTheWordAfterTheLastSpaceOrTheLastCharacter)
{
    struct Case {
        const char* name;
        std::u16string value;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        // 20 glyphs fill the 100-wide box; the 21st goes on.
        {"word moves", u"aaaa bbbb cccc dddd eeee", {u"aaaa bbbb cccc dddd ", u"eeee"}},
        {"no space", std::u16string(25, u'a'), {std::u16string(20, u'a'), u"aaaaa"}},
        // A glyph wider than the box is not moved off an empty line.
        {"one wide glyph a line", u"WWW", {u"W", u"W", u"W"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldSetup setup;
        setup.box = c.value == u"WWW" ? Math::Rectangle(0, 0, 8, 100) : Math::Rectangle(0, 0, 100, 100);
        setup.multiline = true;
        FieldText field(Round(), setup, c.value);
        EXPECT_EQ(field.Lines(), c.lines);
    }
}

TEST(FieldTextLayoutTest, LineBreaks)
{
    struct Case {
        const char* name;
        bool multiline;
        std::u16string value;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        // CR LF breaks once; both stay on the first line as spaces.
        {"CR LF", true, u"ab\r\ncd", {u"ab  ", u"cd"}},
        {"lone CR and lone LF", true, u"a\rb\nc", {u"a ", u"b ", u"c"}},
        {"break at the end", true, u"ab\n", {u"ab ", u""}},
        {"single line keeps them", false, u"a\rb\nc", {u"a b c"}},
        {"empty text", true, u"", {u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldSetup setup;
        setup.box = {0, 0, 100, 100};
        setup.multiline = c.multiline;
        FieldText field(Round(), setup, c.value);
        EXPECT_EQ(field.Lines(), c.lines);
    }

    FieldSetup setup;
    setup.box = {0, 0, 100, 100};
    setup.multiline = true;
    FieldText field(Round(), setup, u"ab\r\ncd");
    EXPECT_EQ(field.text.GetLineStart(1), 4u);
    EXPECT_EQ(field.text.GetLineStart(2), 6u);
    EXPECT_EQ(field.text.GetLineOfChar(3), 0u);
    EXPECT_EQ(field.text.GetLineOfChar(4), 1u);
    EXPECT_EQ(field.text.GetLineOfChar(99), 1u);
    // Right of the first line: before its line feed.
    EXPECT_EQ(field.text.GetCharIndexAtPoint(90, 92), 3u);
    // Right of the last line: the end.
    EXPECT_EQ(field.text.GetCharIndexAtPoint(90, 82), 6u);
}

TEST(FieldTextLayoutTest, CombCentresEachGlyphInItsCell)
{
    struct Case {
        const char* name;
        Math::Rectangle box;
        std::u16string value;
        float cell;
    };
    const Case cases[] = {
        {"four cells of 25", {0, 0, 100, 20}, u"AiWb", 25},
        // 10 wide in cells of 5: centred, not shrunk.
        {"glyph wider than its cell", {10, 0, 30, 20}, u"WW", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldSetup setup;
        setup.box = c.box;
        setup.comb = true;
        setup.maxLen = 4;
        setup.quadding = 2;
        FieldText field(Round(), setup, c.value);
        ASSERT_EQ(field.LineCount(), c.value.size() + 1);
        for (size_t k = 0; k < c.value.size(); ++k) {
            SCOPED_TRACE(k);
            const CPhrase& line = field.Line(k);
            ASSERT_EQ(line.GetSymbols().size(), 1u);
            const Math::Rectangle glyph = line.GetLocalBBox();
            EXPECT_FLOAT_EQ((glyph.x1 + glyph.x2) / 2, c.box.x1 + c.cell * (static_cast<float>(k) + 0.5f));
            EXPECT_FLOAT_EQ(ElementMatrix(line).a, 1);
            // The baseline the widget gave the first line.
            EXPECT_FLOAT_EQ(ElementMatrix(line).f, 10);
            ExpectMatricesAgree(line);
        }
    }

    // Without a limit there are no cells: one line as any single line.
    FieldSetup setup;
    setup.comb = true;
    setup.maxLen = 0;
    FieldText field(Round(), setup, u"abc");
    EXPECT_EQ(field.Lines(), std::vector<std::u16string>{u"abc"});
    EXPECT_FLOAT_EQ(ElementMatrix(field.Line(0)).f, 7);
}

TEST(FieldTextLayoutTest, PasswordShowsAsterisksAndWrapsAtRealSpaces)
{
    FieldSetup setup;
    setup.box = {0, 0, 22, 100};
    setup.multiline = true;
    setup.password = true;
    FieldText field(Round(), setup, u"ab cd");
    EXPECT_EQ(field.Lines(), (std::vector<std::u16string>{u"***", u"**"}));
    for (size_t i = 0; i < field.LineCount(); ++i) {
        for (const auto& symbol : field.Line(i).GetSymbols())
            EXPECT_EQ(symbol.code, "*");
    }
    // The field text itself is kept for the field.
    EXPECT_EQ(field.text.GetText(), u"ab cd");

    // Written out, the appearance holds asterisks only.
    HelveticaDocument document;
    FieldSetup single;
    single.password = true;
    FieldText secret(document.helvetica, single, u"s3cret");
    const std::string content = document.fixture.doc.Write({secret.layout}, true);
    EXPECT_NE(content.find("(******)Tj"), std::string::npos) << content;
    EXPECT_EQ(content.find("s3cret"), std::string::npos);
}

// The text box clips the text: a rectangle path in the text object's clip.
TEST(FieldTextLayoutTest, TextIsClippedToItsBox)
{
    HelveticaDocument document;
    FieldSetup setup;
    setup.box = {2, 3, 98, 17};
    FieldText field(document.helvetica, setup, u"Hello");
    const auto& clip = field.layout->GetClip();
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->GetObjects().size(), 1u);
    const Math::Rectangle box = clip->GetObjects()[0]->GetBBox();
    EXPECT_FLOAT_EQ(box.x1, 2);
    EXPECT_FLOAT_EQ(box.y1, 3);
    EXPECT_FLOAT_EQ(box.x2, 98);
    EXPECT_FLOAT_EQ(box.y2, 17);
    const std::string content = document.fixture.doc.Write({field.layout}, true);
    EXPECT_NE(content.find("2 3 96 14 re\nW n\n"), std::string::npos) << content;
    EXPECT_NE(content.find("(Hello)Tj"), std::string::npos) << content;
    // A new layout replaces the clip; it does not add one more.
    field.text.SetText(u"Bye");
    field.text.BuildAppearance();
    EXPECT_EQ(field.layout->GetClip()->GetObjects().size(), 1u);
}

// A multiline box with room for four lines of the round font at size 10.
FieldSetup FourLineBox()
{
    FieldSetup setup;
    setup.box = {0, 0, 100, 40};
    setup.multiline = true;
    return setup;
}

// "line0" to "line9", joined by the break.
std::u16string TenLines(const std::u16string& lineBreak)
{
    std::u16string value;
    for (int i = 0; i < 10; ++i)
        value += (i ? lineBreak : u"") + u"line" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    return value;
}

TEST(FieldTextLayoutTest, ScrollingKeepsTheCaretVisible)
{
    const std::u16string value = TenLines(u"\n");
    FieldText field(Round(), FourLineBox(), value);
    ASSERT_EQ(field.LineCount(), 10u);
    EXPECT_EQ(field.text.GetVisibleLineCount(), 4u);
    EXPECT_TRUE(field.text.IsScrolled());
    EXPECT_EQ(field.text.GetTopLine(), 0u);

    struct Step {
        uint32_t line;
        uint32_t top;
    };
    for (const Step& step : {Step{9, 6}, Step{2, 2}, Step{3, 2}, Step{0, 0}}) {
        SCOPED_TRACE(step.line);
        field.text.SetCaret(field.text.GetLineStart(step.line) + 1);
        EXPECT_EQ(field.text.GetTopLine(), step.top);
        // Scrolling down moves the text up, a line height a line.
        EXPECT_FLOAT_EQ(ElementMatrix(field.Line(0)).f, 30 + 10.0f * static_cast<float>(step.top));
        EXPECT_FLOAT_EQ(ElementMatrix(field.Line(step.top)).f, 30);
    }

    // Typing at the end scrolls with the caret.
    field.text.SetCaret(static_cast<uint32_t>(value.size()));
    field.text.SetAnchor(static_cast<uint32_t>(value.size()));
    field.text.InsertText(u"\nmore");
    EXPECT_EQ(field.text.GetTopLine(), 7u);
    // Fewer lines: the last line comes up to the bottom.
    field.text.SetText(value.substr(0, value.find(u"line8") - 1));
    field.text.BuildAppearance();
    EXPECT_EQ(field.LineCount(), 8u);
    EXPECT_EQ(field.text.GetTopLine(), 4u);
    // Everything fits: back to the first line.
    field.text.SetText(u"short");
    field.text.BuildAppearance();
    EXPECT_EQ(field.text.GetTopLine(), 0u);
    EXPECT_FALSE(field.text.IsScrolled());
    EXPECT_FLOAT_EQ(ElementMatrix(field.Line(0)).f, 30);
}

// A new appearance starts from a new first line at the top; the widget
// then scrolls back to the line that was first, and every line stands
// where it stood.
TEST(FieldTextLayoutTest, NewAppearanceScrollsBackToTheFirstVisibleLine)
{
    const FieldSetup setup = FourLineBox();
    const std::u16string value = TenLines(u"\r\n");
    FieldText field(Round(), setup, value);
    field.text.SetTopLine(5);
    std::vector<float> baselines;
    for (size_t i = 0; i < field.LineCount(); ++i)
        baselines.push_back(ElementMatrix(field.Line(i)).f);
    ASSERT_EQ(baselines.size(), 10u);

    const uint32_t top = field.text.GetTopLine();
    field.layout = fieldtest::NewLayout(Round(), setup);
    fieldtest::ConfigureAsWidget(field.text, field.layout, setup, value);
    EXPECT_EQ(field.text.GetTopLine(), 0u);
    field.text.SetTopLine(top);
    EXPECT_EQ(field.text.GetTopLine(), 5u);
    ASSERT_EQ(field.LineCount(), baselines.size());
    for (size_t i = 0; i < field.LineCount(); ++i)
        EXPECT_FLOAT_EQ(ElementMatrix(field.Line(i)).f, baselines[i]) << i;
    // Scrolling past the end stops at the last line.
    field.text.SetTopLine(99);
    EXPECT_EQ(field.text.GetTopLine(), 10u - 4u);
}

// Every character's quad and the character found at a point inside it
// agree, over wrapped lines, line breaks and comb cells.
TEST(FieldTextLayoutTest, HitTestAndQuadsAgreeWithTheLayout)
{
    HelveticaDocument document;
    struct Case {
        const char* name;
        FieldSetup setup;
        std::u16string value;
    };
    FieldSetup multiline;
    multiline.box = {2, 2, 120, 200};
    multiline.size = 11;
    multiline.multiline = true;
    multiline.quadding = 1;
    FieldSetup comb;
    comb.comb = true;
    comb.maxLen = 6;
    FieldSetup single;
    single.quadding = 2;
    const Case cases[] = {
        {"multiline", multiline, u"Several words wrap here\r\nthen a break\nand the end of it all"},
        {"comb", comb, u"AB12W"},
        {"single line", single, u"A single line that shrinks to fit its box"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldText field(document.helvetica, c.setup, c.value);
        const auto length = static_cast<uint32_t>(c.value.size());
        for (uint32_t i = 0; i < length; ++i) {
            SCOPED_TRACE(i);
            const Math::Tetragon quad = field.text.GetCharQuad(i);
            // Upright quads: (left, descent), (left, ascent), (right,
            // ascent), (right, descent).
            EXPECT_FLOAT_EQ(quad.p0.x, quad.p1.x);
            EXPECT_FLOAT_EQ(quad.p2.x, quad.p3.x);
            EXPECT_LT(quad.p0.x, quad.p3.x);
            EXPECT_LT(quad.p0.y, quad.p1.y);
            const float x = quad.p0.x + (quad.p3.x - quad.p0.x) * 0.25f;
            const float y = (quad.p0.y + quad.p1.y) / 2;
            EXPECT_EQ(field.text.GetCharIndexAtPoint(x, y), i);
            // The symbol's box in the layout is the quad.
            const auto cursor = field.text.GetCursorAt(i);
            ASSERT_FALSE(cursor.IsEnd());
            const Math::Rectangle box =
                field.Line(static_cast<size_t>(cursor.GetLine())).GetSymbolBBox(cursor.GetSymbol());
            EXPECT_NEAR(box.x1, quad.p0.x, 1e-3);
            EXPECT_NEAR(box.x2, quad.p3.x, 1e-3);
        }
        // The end: no width, right after the last character.
        const Math::Tetragon end = field.text.GetCharQuad(length);
        EXPECT_FLOAT_EQ(end.p0.x, end.p3.x);
        // In a comb, the caret after the last character stands in the
        // middle of the next cell.
        EXPECT_FLOAT_EQ(end.p0.x, c.setup.comb ? 100.0f / 6 * 5.5f : field.text.GetCharQuad(length - 1).p3.x);
        EXPECT_TRUE(field.text.GetCursorAt(length).IsEnd());
        // Right of the last character: the end.
        const Math::Tetragon last = field.text.GetCharQuad(length - 1);
        EXPECT_EQ(field.text.GetCharIndexAtPoint(last.p3.x - 0.1f, (last.p0.y + last.p1.y) / 2), length);
    }

    // An empty text: one empty line, the caret at 0 wherever the point is.
    FieldText empty(document.helvetica, multiline, u"");
    EXPECT_EQ(empty.LineCount(), 1u);
    for (const Math::Point& point : {Math::Point(0, 0), Math::Point(60, 190), Math::Point(500, -5)})
        EXPECT_EQ(empty.text.GetCharIndexAtPoint(point.x, point.y), 0u);
    EXPECT_TRUE(empty.text.GetCursorAt(0).IsEnd());
}

TEST(FieldTextLayoutTest, CursorWalksEverySymbolInOrder)
{
    FieldSetup setup;
    setup.box = {0, 0, 100, 100};
    setup.multiline = true;
    FieldText field(Round(), setup, u"ab\n\ncd");
    auto cursor = VariableText::CharCursor::Start(field.layout);
    std::vector<std::pair<int32_t, int32_t>> walked;
    for (; !cursor.IsEnd(); cursor.Advance())
        walked.emplace_back(cursor.GetLine(), cursor.GetSymbol());
    // Lines "ab ", " " and "cd".
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}, {2, 1}};
    EXPECT_EQ(walked, expected);
    cursor.Advance();
    EXPECT_TRUE(cursor == VariableText::CharCursor::End(field.layout));
    for (uint32_t i = 0; i < expected.size(); ++i) {
        const auto at = field.text.GetCursorAt(i);
        EXPECT_EQ(std::make_pair(at.GetLine(), at.GetSymbol()), expected[i]) << i;
    }
    EXPECT_TRUE(VariableText::CharCursor(field.layout, 1, 1).IsEnd());
    EXPECT_TRUE(VariableText::CharCursor(field.layout, 7, 0).IsEnd());
}

// "Ωmega" in a field whose font has no Omega: laid out in a font that has
// it, found through the document's fonts.
TEST(FieldTextLayoutTest, CharactersTheFontLacksGetAFontThatShowsThem)
{
    fieldtest::InstalledFonts installed;
    HelveticaDocument document;
    FieldSetup setup;
    FieldText omega(document.helvetica, setup, u"Ωmega", &document.repository());
    const CPhrase& line = omega.Line(0);
    const auto& font = line.GetTextState().font.font;
    ASSERT_TRUE(font);
    EXPECT_NE(font, document.helvetica);
    EXPECT_TRUE(font->HasGlyphForUnicode(u'Ω'));
    EXPECT_EQ(font->GetFamilyName().name, u"Liberation Sans");
    ASSERT_EQ(line.GetSymbols().size(), 5u);
    for (const auto& symbol : line.GetSymbols()) {
        EXPECT_NE(symbol.glyphIndex, 0);
        EXPECT_GT(symbol.width, 0);
    }
    EXPECT_EQ(line.GetUnicodeText(), u"Ωmega");

    // Text the font shows keeps it; without a font source nothing changes.
    FieldText latin(document.helvetica, setup, u"omega", &document.repository());
    EXPECT_EQ(latin.Line(0).GetTextState().font.font, document.helvetica);
    FieldText alone(document.helvetica, setup, u"Ωmega");
    EXPECT_EQ(alone.Line(0).GetTextState().font.font, document.helvetica);
    EXPECT_EQ(alone.Line(0).GetSymbols().size(), 5u);

    // A password shows asterisks, which the font has.
    FieldSetup password;
    password.password = true;
    FieldText masked(document.helvetica, password, u"Ωmega", &document.repository());
    EXPECT_EQ(masked.Line(0).GetTextState().font.font, document.helvetica);
}

// Long values from a file: every layout step costs in proportion to the
// text, so a value of many characters or lines lays out at once (a
// quadratic step would keep this test running for minutes).
TEST(FieldTextLayoutTest, LongTextsLayOutInOneSweep)
{
    FieldSetup single;
    const std::u16string wide(200000, u'a');
    FieldText line(Round(), single, wide);
    EXPECT_NEAR(line.Line(0).GetLocalBBox().x2, 100, 0.01);

    FieldSetup multiline;
    multiline.box = {0, 0, 100, 100};
    multiline.multiline = true;
    std::u16string lines;
    for (int i = 0; i < 50000; ++i)
        lines += u"ab\n";
    FieldText many(Round(), multiline, lines);
    EXPECT_EQ(many.LineCount(), 50001u);
    // Laid out again from the top (scrolled to the caret at the end first).
    many.text.SetCaret(static_cast<uint32_t>(lines.size()));
    EXPECT_EQ(many.text.GetTopLine(), 50001u - 10);
    many.text.SetText(u"ab");
    many.text.BuildAppearance();
    EXPECT_EQ(many.LineCount(), 1u);
    EXPECT_EQ(many.text.GetTopLine(), 0u);
}

// A long value in a font of the document: each character finds its code at
// once (the glyph list is not scanned per character), so even under the
// sanitizers this takes seconds where a scan per character took minutes.
TEST(FieldTextLayoutTest, LongValuesInADocumentsFontFindTheirCodesAtOnce)
{
    HelveticaDocument document;
    FieldSetup multiline;
    multiline.box = {0, 0, 200, 100};
    multiline.multiline = true;
    std::u16string words;
    while (words.size() < 200000)
        words += u"word \u201c\ufb01\u201d ";
    const auto start = std::chrono::steady_clock::now();
    FieldText text(document.helvetica, multiline, words, &document.repository());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ASSERT_GT(text.LineCount(), 1u);
    EXPECT_EQ(text.Line(0).GetTextState().font.font, document.helvetica);
    EXPECT_EQ(text.Line(0).GetUnicodeText().substr(0, 8), u"word \u201c\ufb01\u201d");
    // Helvetica's standard encoding: quotedblleft at 0xAA, fi at 0xAE.
    EXPECT_EQ(document.helvetica->GetCodeForUnicode(u'\u201c'), "\xaa");
    EXPECT_EQ(document.helvetica->GetCodeForUnicode(u'\ufb01'), "\xae");
}

// A widget too small for its border collapses the text box to a point; a
// size the widget did not resolve is 0. The layout then stays finite, so
// that no "nan" reaches the content stream.
TEST(FieldTextLayoutTest, DegenerateBoxesAndSizesStayFinite)
{
    HelveticaDocument document;
    struct Case {
        const char* name;
        Math::Rectangle box;
        float size;
        bool multiline;
        bool comb;
    };
    const Case cases[] = {
        {"point box, single line", {2, 2, 2, 2}, 10, false, false},
        {"point box, multiline", {2, 2, 2, 2}, 10, true, false},
        {"point box, comb", {2, 2, 2, 2}, 10, false, true},
        {"size 0, single line", {0, 0, 100, 20}, 0, false, false},
        {"size 0, multiline", {0, 0, 100, 20}, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldSetup setup;
        setup.box = c.box;
        setup.size = c.size;
        setup.multiline = c.multiline;
        setup.comb = c.comb;
        setup.maxLen = 4;
        FieldText field(document.helvetica, setup, u"Wide text\nhere");
        for (size_t i = 0; i < field.LineCount(); ++i) {
            const Math::Matrix& m = ElementMatrix(field.Line(i));
            for (float value : {m.a, m.b, m.c, m.d, m.e, m.f})
                EXPECT_TRUE(std::isfinite(value)) << i;
        }
        const std::string content = document.fixture.doc.Write({field.layout}, true);
        EXPECT_EQ(content.find("nan"), std::string::npos) << content;
        EXPECT_EQ(content.find("inf"), std::string::npos) << content;
        for (uint32_t i = 0; i <= field.text.GetText().size(); ++i) {
            const Math::Tetragon quad = field.text.GetCharQuad(i);
            EXPECT_TRUE(std::isfinite(quad.p0.x) && std::isfinite(quad.p2.y)) << i;
            EXPECT_LE(field.text.GetCharIndexAtPoint(quad.p0.x, quad.p0.y), field.text.GetText().size());
        }
    }
}

// Geometry without a layout, or with nothing laid out, answers for the end.
TEST(FieldTextLayoutTest, NoLayout)
{
    VariableText text;
    text.SetText(u"abc");
    text.BuildAppearance();
    EXPECT_TRUE(text.IsDirty());
    EXPECT_EQ(text.GetLineCount(), 0u);
    EXPECT_EQ(text.GetLineOfChar(2), 0u);
    EXPECT_EQ(text.GetLineStart(0), 3u);
    EXPECT_EQ(text.GetCharIndexAtPoint(1, 1), 3u);
    EXPECT_EQ(text.GetVisibleLineCount(), 1u);
    text.SetTopLine(5);
    EXPECT_EQ(text.GetTopLine(), 5u);
    const Math::Tetragon quad = text.GetCharQuad(0);
    EXPECT_EQ(quad.p0.x, 0);
    EXPECT_EQ(quad.p2.y, 0);
}

} // namespace

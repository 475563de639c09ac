// Text extraction and block assembly over small pages: pagination
// artifacts, orientation groups, lines and words, degenerate matrices and
// characters outside the basic plane.
#include "base/CoreStrings.h"
#include "content/MarkedContent.h"
#include "content/Phrase.h"
#include "content/PageElementSequence.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "graphics/XObject.h"
#include "cos/PDFObject.h"
#include "text/CharIterator.h"
#include "text/ExceptNumberingTextExtractor.h"
#include "text/PhrasesStoreWrapper.h"
#include "text/TextBlock.h"
#include "text/TextBlockAssembler.h"
#include "text_test_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Core;
using texttest::PageLines;
using texttest::TextDocument;

namespace {

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A page of one content and the lines it should read as, in any order.
struct LineCase {
    const char* content;
    std::vector<std::string> lines;
};

void ExpectLinesInAnyOrder(const LineCase& c)
{
    TextDocument document({c.content});
    ASSERT_TRUE(document.Opened()) << c.content;
    auto lines = PageLines(document.Blocks(0));
    std::sort(lines.begin(), lines.end());
    auto expected = c.lines;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected) << c.content;
}

TEST(TextExtraction, PaginationArtifactsOfTheSkippedKindsAreLeftOut)
{
    TextDocument document(
        {"/Artifact <</Type /Pagination /Subtype /Watermark>> BDC BT /F1 12 Tf 100 700 Td (Watermark) Tj ET EMC\n"
         "/Artifact <</Type /Pagination /Subtype /Header>> BDC BT /F1 12 Tf 100 650 Td (Heading) Tj ET EMC\n"
         "/Artifact <</Type /Pagination /Subtype /Footer>> BDC BT /F1 12 Tf 100 600 Td (Footing) Tj ET EMC\n"
         "/Artifact <</Type /Pagination>> BDC BT /F1 12 Tf 100 550 Td (Untyped) Tj ET EMC\n"
         "/Span <</Type /Pagination /Subtype /Header>> BDC BT /F1 12 Tf 100 500 Td (Spanned) Tj ET EMC\n"
         "BT /F1 12 Tf 100 450 Td (Body) Tj ET"});
    ASSERT_TRUE(document.Opened());
    const auto lines = PageLines(document.Blocks(0));
    EXPECT_FALSE(Has(lines, "Watermark"));
    EXPECT_FALSE(Has(lines, "Heading"));
    for (const char* kept : {"Footing", "Untyped", "Spanned", "Body"})
        EXPECT_TRUE(Has(lines, kept)) << kept;
}

TEST(TextExtraction, PaginationArtifactTest)
{
    struct Case {
        const char* tag;
        const char* type;
        const char* subtype;
        bool skipped;
    };
    const Case cases[] = {
        {"Artifact", "Pagination", "Background", true},
        {"Artifact", "Pagination", "Page numbering", true},
        {"Artifact", "Pagination", "PageNumber", true},
        {"Artifact", "Pagination", "Watermark", true},
        {"Artifact", "Pagination", "Header", true},
        {"Artifact", "Pagination", "Footer", false},
        {"Artifact", "Layout", "Header", false},
        {"Artifact", "Pagination", nullptr, false},
        {"Span", "Pagination", "Header", false},
    };
    for (const Case& c : cases) {
        PDFObjectDictionary properties;
        properties.Set("Type", PDFObjectName(c.type));
        if (c.subtype)
            properties.Set("Subtype", PDFObjectName(c.subtype));
        const BDCElement element(c.tag, &properties);
        EXPECT_EQ(IsPaginationArtifact(element), c.skipped)
            << c.tag << ' ' << c.type << ' ' << (c.subtype ? c.subtype : "-");
    }
    // A subtype that is a string, not a name, and properties named in the
    // resources are not read as artifacts of a skipped kind.
    PDFObjectDictionary properties;
    properties.Set("Type", PDFObjectName("Pagination"));
    properties.Set("Subtype", PDFObjectLiteral(std::string("Header")));
    EXPECT_FALSE(IsPaginationArtifact(BDCElement("Artifact", &properties)));
    EXPECT_FALSE(IsPaginationArtifact(BDCElement("Artifact", std::string("P0"))));
}

TEST(TextExtraction, TurnedTextFormsItsOwnBlockWithTheTurn)
{
    TextDocument document({"BT /F1 12 Tf 0 1 -1 0 300 300 Tm (Turned text) Tj ET\n"
                           "BT /F1 12 Tf 100 700 Td (Upright) Tj ET\n"
                           "BT /F1 12 Tf 1 0 0 -1 100 500 Tm (Mirrored) Tj ET"});
    ASSERT_TRUE(document.Opened());
    const auto blocks = document.Blocks(0);
    ASSERT_EQ(blocks.size(), 3u);
    // Unmirrored groups first by ascending angle, then mirrored ones.
    EXPECT_EQ(texttest::BlockLines(*blocks[0]), std::vector<std::string>{"Upright"});
    EXPECT_EQ(blocks[0]->rotation, 0.0f);
    EXPECT_EQ(texttest::BlockLines(*blocks[1]), std::vector<std::string>{"Turned text"});
    EXPECT_FLOAT_EQ(blocks[1]->rotation, 90.0f);
    EXPECT_FALSE(blocks[1]->flipped);
    EXPECT_EQ(texttest::BlockLines(*blocks[2]), std::vector<std::string>{"Mirrored"});
    EXPECT_TRUE(blocks[2]->flipped);
    // The turned block's box lies where the text is drawn: up from (300, 300).
    const Math::Rectangle box = blocks[1]->RectToQuad(blocks[1]->paragraphs[0].words[0].GetBBox()).GetBoundingRect();
    EXPECT_NEAR(box.y1, 300, 0.5);
    EXPECT_LT(box.x1, 300);
    EXPECT_GT(box.x2, 300);
    EXPECT_GT(box.y2, 330);
}

// A Type 3 font of the letters a to z, each drawn by object 5 and as wide
// as given (thousandths of an em), with the font matrix given.
std::string LettersTypeThree(const char* fontMatrix, int width)
{
    std::string names;
    std::string widths;
    std::string procs;
    for (char c = 'a'; c <= 'z'; ++c) {
        names += std::string("/") + c;
        widths += std::to_string(width) + ' ';
        procs += std::string("/") + c + " 5 0 R";
    }
    return std::string("<</Type/Font/Subtype/Type3/FontMatrix[") + fontMatrix
        + "]/FontBBox[0 -200 600 700]/FirstChar 97/LastChar 122/Widths[" + widths
        + "]/Encoding<</Type/Encoding/Differences[97" + names + "]>>/CharProcs<<" + procs + ">>/Resources<<>>>>";
}

// Opens a one-page document of the content with /F1 Helvetica and /F2 the
// Type 3 font, whose glyphs draw the procedure.
void OpenWithTypeThree(TestDocument& document, const loadertest::TempDir& dir, const std::string& content,
    const std::string& font, const std::string& procedure)
{
    fonttest::UseBuildResources();
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 612 792]>>");
    writer.Object(3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</Font<</F1 6 0 R/F2 7 0 R>>>>>>");
    writer.Object(4, texttest::Stream(content));
    writer.Object(5, texttest::Stream(procedure));
    writer.Object(6, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>");
    writer.Object(7, font);
    const auto path = dir.Path() / "type3.pdf";
    std::ofstream(path, std::ios::binary) << writer.Bytes("/Root 1 0 R");
    ASSERT_TRUE(document.Open(path.string()));
}

// Typewriter text of TeX's bitmap fonts: a Type 3 font whose /FontMatrix
// flips y, shown with a Tm that flips it back, so that its glyphs stand
// upright on the page. Whichever of the two flips, the phrase is measured
// with its glyphs upright: an upright glyph gets an upright box above its
// baseline and the page's orientation, and joins the words beside it in
// Helvetica; a glyph drawn upside down (one flip alone) is mirrored text.
TEST(TextExtraction, TypeThreeGlyphsUprightOnThePageWhateverFlipsThemAreUprightText)
{
    struct Case {
        const char* fontMatrix;
        const char* tm;
        bool upright;
    };
    const Case cases[] = {
        {"0.001 0 0 -0.001 0 0", "1 0 0 -1", true},
        {"0.001 0 0 0.001 0 0", "1 0 0 1", true},
        {"0.001 0 0 -0.001 0 0", "1 0 0 1", false},
        {"0.001 0 0 0.001 0 0", "1 0 0 -1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fontMatrix) + " / " + c.tm);
        // "the" in Helvetica ends at 85.9; "keyval" starts a space later.
        const std::string content = std::string("BT /F1 10 Tf 1 0 0 1 72 700 Tm (the) Tj /F2 10 Tf ") + c.tm
            + " 88.68 700 Tm [(k)24(eyval)] TJ /F1 10 Tf 1 0 0 1 127.22 700 Tm (package) Tj ET";
        loadertest::TempDir dir;
        TestDocument document;
        ASSERT_NO_FATAL_FAILURE(OpenWithTypeThree(document, dir, content, LettersTypeThree(c.fontMatrix, 600),
            "600 0 50 0 550 600 d1 50 0 500 600 re f"));
        const auto blocks = texttest::PageBlocks(document.Pages().GetDocumentPages(), 0);
        if (c.upright) {
            ASSERT_EQ(blocks.size(), 1u);
            EXPECT_FALSE(blocks[0]->flipped);
            EXPECT_EQ(texttest::BlockLines(*blocks[0]), std::vector<std::string>{"the keyval package"});
        } else {
            // Mirrored groups come after the page's own.
            ASSERT_GE(blocks.size(), 2u);
            EXPECT_TRUE(blocks.back()->flipped);
            EXPECT_EQ(texttest::BlockLines(*blocks.back()), std::vector<std::string>{"keyval"});
            EXPECT_FALSE(blocks.front()->flipped);
        }
        const auto page = document.Pages().GetDocumentPages().GetPage(0);
        ASSERT_TRUE(page);
        SequenceReadLock sequence(page);
        int measured = 0;
        for (const auto& element : sequence->GetChildren()) {
            if (element->GetType() != PageElementType::TextObject)
                continue;
            for (const auto& child : static_cast<TextObject&>(*element).GetChildren()) {
                auto& phrase = static_cast<CPhrase&>(*child);
                if (!phrase.GetTextState().font.font || !phrase.GetTextState().font.font->IsType3())
                    continue;
                ++measured;
                EXPECT_EQ(TextOrientationKey::OfPhrase(phrase).mirrored, !c.upright);
                // The box reaches from the descent below the baseline to the
                // ascent above it, in the frame where the glyphs stand upright.
                const Math::Rectangle box = phrase.GetLocalBBox();
                const float baseline = phrase.GetRenderingMatrix().f;
                EXPECT_NEAR(box.y2 - baseline, 7, 0.01);
                EXPECT_NEAR(baseline - box.y1, 2, 0.01);
                if (!c.upright)
                    continue;
                EXPECT_NEAR(baseline, 700, 0.01);
                const Math::Rectangle onPage = phrase.GetBBox();
                EXPECT_NEAR(onPage.y1, 698, 0.01);
                EXPECT_NEAR(onPage.y2, 707, 0.01);
                // Moving and turning keep the glyphs upright where the frame
                // puts them, and keep the flip of Tm.
                const float d = phrase.GetMatrix().d;
                phrase.MoveOriginTo({300, 400});
                EXPECT_NEAR(phrase.GetRenderingMatrix().e, 300, 0.01);
                EXPECT_NEAR(phrase.GetRenderingMatrix().f, 400, 0.01);
                EXPECT_EQ(phrase.GetMatrix().d, d);
                phrase.SetRotation(90);
                EXPECT_NEAR(phrase.GetLineMatrix().Decompose().rotation, 90, 0.01);
                EXPECT_FALSE(TextOrientationKey::OfPhrase(phrase).mirrored);
            }
        }
        EXPECT_EQ(measured, 2);
    }
}

// fancyvrb's letter-spaced typewriter text: a font without a space,
// squeezed to 85 %, shows each letter as a string of its own, 0.09 em
// apart, on a line whose kerned Helvetica leaves no letter gap to go by.
// The third of an em that stands in for a space is one of the font's size:
// the letters are one word, words a cell apart two.
TEST(TextExtraction, SqueezedLettersShownOneByOneFormWords)
{
    const auto spaced = [](std::initializer_list<const char*> words) {
        std::string array = "[";
        for (const char* word : words) {
            if (array.size() > 1)
                array += "-600";
            for (const char* c = word; *c; ++c)
                array += std::string(c == word ? "" : "-90") + "(" + *c + ")";
        }
        return array + "] TJ";
    };
    const std::string content = "BT /F1 11 Tf 1 0 0 1 72 700 Tm [(P)6(a)12(c)-13(kag)31(e)] TJ /F2 10.66 Tf 0.85 0 0 1 "
                                "117.5 700 Tm "
        + spaced({"fancyvrb", "example"}) + " ET";
    loadertest::TempDir dir;
    TestDocument document;
    ASSERT_NO_FATAL_FAILURE(OpenWithTypeThree(document, dir, content, LettersTypeThree("0.001 0 0 0.001 0 0", 511),
        "511 0 50 0 450 600 d1 50 0 400 600 re f"));
    const auto lines = PageLines(texttest::PageBlocks(document.Pages().GetDocumentPages(), 0));
    EXPECT_EQ(lines, std::vector<std::string>{"Package fancyvrb example"});
}

// Ghostscript sets a justified line's word gaps as character spacing of
// short strings ("Cop", then "yS" spaced by a space) and kerns the last
// letters of "DIRECTORY." with negative spacing: the negative spacing sets
// no base the line's unspaced letters would stand apart from.
TEST(TextExtraction, NegativeSpacingOfOnePieceLeavesTheLineItsWords)
{
    ExpectLinesInAnyOrder({"BT /F1 10 Tf 1 0 0 1 72 700 Tm (Cop) Tj 2.5 Tc 1 0 0 1 90.34 700 Tm (yS) Tj "
                           "0 Tc 1 0 0 1 104.51 700 Tm (OURCE to DIRECTOR) Tj -1.5 Tc 1 0 0 1 206 700 Tm (Y.) Tj ET",
        {"Copy SOURCE to DIRECTORY."}});
}

TEST(TextExtraction, SuperscriptIsNotMergedIntoItsLine)
{
    TextDocument document({"BT /F1 12 Tf 100 700 Td (Base) Tj ET BT /F1 7 Tf 126 706 Td (2) Tj ET\n"
                           "BT /F1 12 Tf 130 700 Td (tail) Tj ET"});
    ASSERT_TRUE(document.Opened());
    const auto lines = PageLines(document.Blocks(0));
    EXPECT_TRUE(Has(lines, "Base tail")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "2")) << ::testing::PrintToString(lines);
}

TEST(TextExtraction, LoweredLetterJoinsItsWord)
{
    // The TeX logo: an E set half an ex below its line, kerned into T and X.
    TextDocument document({"BT /F2 10 Tf 100 700 Td (T) Tj ET BT /F2 10 Tf 105.5 697.85 Td (E) Tj ET\n"
                           "BT /F2 10 Tf 111 700 Td (X) Tj ET BT /F2 10 Tf 122 700 Td (book) Tj ET"});
    ASSERT_TRUE(document.Opened());
    const auto lines = PageLines(document.Blocks(0));
    EXPECT_EQ(lines, std::vector<std::string>{"TEX book"});
}

// The E of a TeX logo as TeX's writers set it: kerned a sixth of an em into
// the T, an eighth into the X, and lowered 0.26 to 0.3 em (BibTeX's manual
// sets it 3 points down at 10 points, LuaTeX's title 13 points at 50, where
// the kern is 8 points); LaTeX's A, set at 7 points, raised to the top of
// the T and kerned 0.36 em back over the L. The word reads whole, as
// pdftotext and mutool read it, whether the logo is in the text object of
// its line or, as an edited page is saved, each piece in one of its own;
// text half a line down stays a line of its own, and a footnote mark is
// glued neither to its note nor to the word it follows.
TEST(TextExtraction, RaisedOrLoweredLetterOfATeXLogoJoinsItsWordAcrossTextObjects)
{
    const std::string paragraph = "1 0 0 1 100 700 Tm (This is when Bib) Tj 1 0 0 1 167.81 700 Tm (T) Tj "
                                  "1 0 0 1 172.23 696.997 Tm (E) Tj 1 0 0 1 177.07 700 Tm (X version 1.00 is out) Tj "
                                  "1 0 0 1 100 688.045 Tm (and the next line of it) Tj";
    const std::string title = "1 0 0 1 100 700 Tm (Lua) Tj 1 0 0 1 177.75 700 Tm (T) Tj 1 0 0 1 199.97 687 Tm (E) Tj "
                              "1 0 0 1 224.27 700 Tm (X) Tj 1 0 0 1 100 630 Tm (Reference) Tj";
    const auto oneObject = [](const std::string& size, const std::string& pieces) {
        return "BT /F2 " + size + " Tf " + pieces + " ET";
    };
    const auto ownObjects = [](const std::string& size, std::string pieces) {
        for (std::size_t at = pieces.find(" Tj 1 0 0 1 "); at != std::string::npos;
             at = pieces.find(" Tj 1 0 0 1 ", at + 1))
            pieces.replace(at, 4, " Tj ET BT /F2 " + size + " Tf ");
        return "BT /F2 " + size + " Tf " + pieces + " ET";
    };
    const std::vector<std::string> paragraphLines{"This is when BibTEX version 1.00 is out", "and the next line of it"};
    const std::vector<std::string> titleLines{"LuaTEX", "Reference"};
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {oneObject("9.9626", paragraph), paragraphLines},
        {ownObjects("9.9626", paragraph), paragraphLines},
        {oneObject("50", title), titleLines},
        {ownObjects("50", title), titleLines},
        {"BT /F2 10 Tf 100 700 Td (word) Tj 30 -5 Td (low) Tj ET", {"word", "low"}},
        {"BT /F2 10 Tf 1 0 0 1 100 700 Tm (L) Tj /F2 7 Tf 1 0 0 1 102.51 701.99 Tm (A) Tj /F2 10 Tf 1 0 0 1 106.06 700 "
         "Tm (T) Tj 1 0 0 1 110.51 697.85 Tm (E) Tj 1 0 0 1 115.37 700 Tm (X book) Tj ET",
            {"LATEX book"}},
        {"BT /F2 10 Tf 1 0 0 1 100 700 Tm (L) Tj ET BT /F2 7 Tf 1 0 0 1 102.51 701.99 Tm (A) Tj ET BT /F2 10 Tf 1 0 0 "
         "1 "
         "106.06 700 Tm (T) Tj ET BT /F2 10 Tf 1 0 0 1 110.51 697.85 Tm (E) Tj ET BT /F2 10 Tf 1 0 0 1 115.37 700 Tm "
         "(X "
         "book) Tj ET",
            {"LATEX book"}},
        // A footnote mark raised before its note: the larger text after it
        // is no lowered letter of the mark's word (it would read "1The").
        {"BT /F2 6 Tf 100 702.5 Td (1) Tj /F2 8 Tf 3.2 -2.5 Td (The note) Tj ET", {"1", "The note"}},
        // One raised as high as LaTeX's A after a word: it does not start
        // back over the word.
        {"BT /F2 10 Tf 1 0 0 1 40 650 Tm (The mark.) Tj /F2 7 Tf 1 0 0 1 81.4 652 Tm (1) Tj /F2 10 Tf 1 0 0 1 84.9 650 "
         "Tm ( And on) Tj ET",
            {"The mark. And on", "1"}},
    };
    for (const auto& [content, lines] : cases)
        ExpectLinesInAnyOrder(LineCase{content.c_str(), lines});
}

// LaTeX's A raised so high that its top passes its line's, which would make
// it seed a line of its own: the line is seeded from the text it is kerned
// into, whichever piece of the line comes first in reading order (the
// pieces after the logo set in a font with a taller box, as a typewriter
// word after it is). The logo reads whole, its line on one baseline, and a
// footnote mark as high still stays a word of its own, without parting its
// line.
TEST(TextExtraction, LetterRaisedAboveItsLineTopStaysInItsWord)
{
    const std::string logo = "/F2 8 Tf 1 0 0 1 102.51 702.2 Tm (A) Tj /F2 10 Tf 1 0 0 1 106.06 700 Tm (T) Tj "
                             "1 0 0 1 110.51 697.85 Tm (E) Tj ";
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"BT /F2 10 Tf 1 0 0 1 75 700 Tm (to the L) Tj " + logo + "1 0 0 1 115.37 700 Tm (X table.) Tj ET",
            {"to the LATEX table."}},
        {"BT /F2 10 Tf 1 0 0 1 75 700 Tm (to the L) Tj ET BT " + logo
                + "ET BT /F2 10 Tf 1 0 0 1 115.37 700 Tm (X table.) Tj ET",
            {"to the LATEX table."}},
        {"BT /F2 10 Tf 1 0 0 1 60 688 Tm (below) Tj 1 0 0 1 75 700 Tm (to the L) Tj " + logo
                + "/F1 10 Tf 1 0 0 1 115.37 700 Tm (X users) Tj ET",
            {"to the LATEX users", "below"}},
        {"BT /F2 10 Tf 1 0 0 1 40 650 Tm (The mark.) Tj /F2 8 Tf 1 0 0 1 81.4 653 Tm (1) Tj /F2 10 Tf 1 0 0 1 85.4 "
         "650 Tm ( And on) Tj ET",
            {"The mark. And on", "1"}},
        // The mark stands in a gap that, with it, is wider than a line
        // joins across: the line is measured on from the mark's end.
        {"BT /F2 10 Tf 1 0 0 1 60 700 Tm (To load the package,) Tj /F2 8 Tf 1 0 0 1 143.4 703.7 Tm (1) Tj "
         "/F2 10 Tf 1 0 0 1 151.8 700 Tm (plain users do) Tj ET",
            {"To load the package, plain users do", "1"}},
        {"BT /F2 10 Tf 1 0 0 1 60 700 Tm (To load the package,) Tj ET BT /F2 8 Tf 1 0 0 1 143.4 703.7 Tm (1) Tj ET "
         "BT /F2 10 Tf 1 0 0 1 151.8 700 Tm (plain users do) Tj ET",
            {"To load the package, plain users do", "1"}},
    };
    for (const auto& [content, lines] : cases)
        ExpectLinesInAnyOrder(LineCase{content.c_str(), lines});
}

// groff through Ghostscript joins letters it kerns with spacings and
// text-positioning moves: "Ke x" in Times at 10 points with -2.15 word and
// -0.25 character spacing moves the pen 0.1 point across its space, and the
// next piece starts where the last glyph ends, the word spacing still set.
// Each reads one word (as pdftotext reads it), in one text object or, as an
// edited page is saved, each piece in one of its own; a space of a width
// left to it, or one after which the next letters stand apart, still parts
// words, and so do a justified line's narrowed spaces.
TEST(TextExtraction, SpaceWhoseSpacingsTakeItBackJoinsItsLetters)
{
    const LineCase cases[] = {
        {"BT /F2 10 Tf 100 700 Td -0.25 Tc -2.15 Tw (Ke x) Tj 0 Tc 16.2602 0 Td (Algorithms) Tj "
         "-16.2602 -12 Td (LogLe) Tj -0.15 Tc 26.4102 0 Td (ve) Tj 0 Tc 9.28984 0 Td (l) Tj ET",
            {"KexAlgorithms", "LogLevel"}},
        {"BT /F2 10 Tf -0.25 Tc -2.15 Tw 1 0 0 1 100 700 Tm (Ke) Tj ET BT 1 0 0 1 111.16 700 Tm ( ) Tj ET "
         "BT 1 0 0 1 111.26 700 Tm (x) Tj ET BT /F2 10 Tf 0 Tc 1 0 0 1 116.2602 700 Tm (Algorithms) Tj ET",
            {"KexAlgorithms"}},
        {"BT /F2 10 Tf 100 700 Td -0.25 Tc (Ke x) Tj ET", {"Ke x"}},
        {"BT /F2 10 Tf 100 700 Td -0.25 Tc -2.15 Tw (Ke ) Tj 0 Tc 0 Tw 14 0 Td (x) Tj ET", {"Ke x"}},
        {"BT /F2 10 Tf 100 700 Td -0.5 Tw (a justified line) Tj ET", {"a justified line"}},
    };
    for (const LineCase& c : cases)
        ExpectLinesInAnyOrder(c);
}

// Word spacing widens a line's spaces, not the gaps between its letters:
// Ghostscript sets a page header's two ends apart with 174 points of word
// spacing and parts its middle words by a plain space's text-positioning
// offset, which still parts them; a kern within a word still joins it,
// and so does one in a line whose spaces are narrowed, and a piece placed
// where the glyph before it ends, however far negative character spacing
// pulled the pen back over that glyph.
TEST(TextExtraction, WordSpacingWidensSpacesNotTheGapsBetweenLetters)
{
    const LineCase cases[] = {
        {"BT /F2 10 Tf 1 0 0 1 72 700 Tm 174.14 Tw [(CP\\(1\\) User)-250.015(Commands CP\\(1\\))] TJ ET",
            {"CP(1) User Commands CP(1)"}},
        {"BT /F2 10 Tf 1 0 0 1 72 700 Tm 5 Tw [(a Wo)-40(rd here)] TJ ET", {"a Word here"}},
        {"BT /F2 10 Tf 1 0 0 1 72 700 Tm -1 Tw [(a Wo)-40(rd here)] TJ ET", {"a Word here"}},
        {"BT /F2 10 Tf 1 0 0 1 72 700 Tm -0.65 Tc 1.994 Tw (w, s) Tj 0 Tc 16.1539 0 Td (ee it) Tj ET", {"w, see it"}},
    };
    for (const LineCase& c : cases)
        ExpectLinesInAnyOrder(c);
}

TEST(TextExtraction, WordsSplitAtSpacesAndAtGapsWiderThanAQuarterSpace)
{
    // Helvetica's space is 2.78 at 10 points: a gap of 0.5 keeps "ab" and
    // "cd" one word, a gap of 1.5 makes two.
    // A font without a space (F4, whose widest letter is an em) goes by a
    // third of an em, 3.33: a gap of 1.5 parts words there too, 0.5 does not.
    TextDocument document({"BT /F1 10 Tf 100 700 Td [(ab) -50 (cd)] TJ ET\n"
                           "BT /F1 10 Tf 100 650 Td [(ef) -150 (gh)] TJ ET\n"
                           "BT /F1 10 Tf 100 600 Td (one two  three) Tj ET\n"
                           "BT /F4 10 Tf 100 550 Td [(am) -50 (ma)] TJ ET\n"
                           "BT /F4 10 Tf 100 500 Td [(ma) -150 (am)] TJ ET"});
    ASSERT_TRUE(document.Opened());
    const auto lines = PageLines(document.Blocks(0));
    EXPECT_TRUE(Has(lines, "abcd")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "ef gh")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "one two three")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "amma")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "ma am")) << ::testing::PrintToString(lines);
}

// Letter spacing (character spacing and a small TJ adjustment after every
// glyph, which leaves each glyph a phrase of its own) is no word gap: a gap
// parts words only when it is wide against the spacing the line's glyphs
// keep, and the line stays one block. Glyphs set a half space or more apart are
// words, whatever their spacing, unless spaces part the words.
TEST(TextExtraction, LetterSpacedTextKeepsItsWordsAndItsLine)
{
    TextDocument document({"BT /F1 14 Tf 10 660 Td 2 Tc [(p)-120(i)-120(n)-120(t)-900(t)-120(e)-120(s)-120(t)] TJ "
                           "0 Tc 0 -30 Td [(T)-60(r)-60(a)-60(d)-60(u)-60(c)-60(t)-60(i)-60(o)-60(n)] TJ ET\n"
                           "BT /F1 10 Tf 10 500 Td [(a)-400(b)-400(c)] TJ ET"});
    ASSERT_TRUE(document.Opened());
    const auto blocks = document.Blocks(0);
    const auto lines = PageLines(blocks);
    EXPECT_TRUE(Has(lines, "pint test")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "Traduction")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "a b c")) << ::testing::PrintToString(lines);
    // Letters spaced out by 2 points of 12 with a TJ adjustment after every
    // glyph and the spaces shown too (LibreOffice's letter spacing): the
    // gaps are letter spacing however wide against a space.
    TextDocument spaced({"BT /F1 12 Tf 10 400 Td [(t)-166(h)-160(e)-172( )-164(q)-166(u)-168(i)-160(c)-166(k)] TJ ET"});
    ASSERT_TRUE(spaced.Opened());
    EXPECT_EQ(PageLines(spaced.Blocks(0)), std::vector<std::string>{"the quick"});
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(texttest::BlockLines(*blocks[0]), std::vector<std::string>{"pint test"});
}

// Character spacing puts room after every glyph of a phrase. Between two
// letters of a phrase it is a word break when it is wide against the
// narrowest character spacing of the line (Ghostscript sets the gap between
// "two" and "holds" as the spacing of "oh", the string drawn across it); the
// room after a phrase's last letter counts in the gap to the next phrase.
// Text spaced out evenly keeps its words. pdftotext reads every line so.
TEST(TextExtraction, CharacterSpacingWideAgainstTheLinesBreaksWords)
{
    const LineCase cases[] = {
        // Times' "tw" is 10 wide and "o" and "h" 5: "olds" starts where the
        // glyph of "h" ends, 2.5 before its advance does.
        {"BT /F2 10 Tf 72 700 Td (tw) Tj 10 0 Td 2.5 Tc (oh) Tj 0 Tc 12.5 0 Td (olds) Tj ET", {"two holds"}},
        {"BT /F1 10 Tf 72 700 Td 2 Tc (letters spaced out) Tj ET", {"letters spaced out"}},
        {"BT /F1 10 Tf 72 700 Td 4 Tc [(spaced)-100(wider)] TJ ET", {"spacedwider"}},
        {"BT /F1 10 Tf 72 700 Td (plain ) Tj 2 Tc (WIDE) Tj 0 Tc ( text) Tj ET", {"plain W I D E text"}},
        {"BT /F1 10 Tf 72 700 Td (ab) Tj 2 Tc (cd) Tj 0 Tc (ef) Tj ET", {"abc d ef"}},
        {"BT /F1 10 Tf 72 700 Td (loose) Tj 0.5 Tc (ly) Tj 0 Tc ( set) Tj ET", {"loosely set"}},
        // A trace of spacing leaves a gap of more than a quarter space (of
        // Courier, 6) a word gap.
        {"BT /F5 10 Tf 72 700 Td 0.05 Tc (abc) Tj 0 Tc 20 0 Td (next) Tj ET", {"abc next"}},
        // A whole line spaced by 5 with the pen taken back 5 after each
        // letter (an old contents-line writer's leaders): the letters meet,
        // 3.3 after "The" is a word gap, and the dots, one string or two,
        // stand 5 apart.
        {"BT /F1 10 Tf 72 700 Td 5 Tc [(T) 500 (h) 500 (e) 170 (d) 500 (o) 500 (w) 500 (n) -500 (.) (..) (.) -900 (3)] "
         "TJ ET",
            {"The down . . . . 3"}},
    };
    for (const LineCase& c : cases)
        ExpectLinesInAnyOrder(c);
    // The word "two" ends where its "o" does, 2.5 short of the advance.
    TextDocument document({cases[0].content});
    ASSERT_TRUE(document.Opened());
    const auto blocks = document.Blocks(0);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_GE(blocks[0]->paragraphs.front().words.size(), 2u);
    EXPECT_NEAR(blocks[0]->paragraphs.front().words[0].GetBBox().x2, 87.0f, 0.01f);
}

// The separator the model makes for a word without a space after it reads
// as a space, also in a font whose ToUnicode map has no space and gives its
// code 0 another character (TeX's OT1 fonts read it as a Gamma).
TEST(TextExtraction, MadeSeparatorsReadAsSpacesInAFontWithoutASpace)
{
    TextDocument document({"BT /F7 10 Tf 72 700 Td [(ab)-400(cd)] TJ ET",
        "BT /F1 10 Tf 72 700 Td [(ab)-400(cd)] TJ ET"});
    ASSERT_TRUE(document.Opened());
    for (int page = 0; page < 2; ++page) {
        const CharIterator end = CharIterator::MakeAtPage(document.Pages(), page).GetPageEnd();
        std::u16string walked;
        for (CharIterator at = CharIterator::MakeAtPage(document.Pages(), page); !(end < at); at.Increment())
            walked.push_back(at.Dereference());
        EXPECT_EQ(WStringToUtf8(walked), "ab cd ") << "page " << page + 1;
        const auto blocks = document.Blocks(page);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(WStringToUtf8(blocks[0]->GetText(u"|")), "ab cd |") << "page " << page + 1;
    }
}

// A simple font whose ToUnicode is the name of the identity CMap reads each
// one-byte code as its own character.
TEST(TextExtraction, IdentityToUnicodeOfASimpleFontReadsCodesAsCharacters)
{
    TextDocument document({"BT /F6 24 Tf 10 40 Td (ABCdef) Tj ET"});
    ASSERT_TRUE(document.Opened());
    EXPECT_EQ(PageLines(document.Blocks(0)), std::vector<std::string>{"ABCdef"});
}

TEST(TextExtraction, RunsOfAFontWithoutASpaceJoinLinesWithinAFewSpaces)
{
    // Without a space in the font, a third of an em (3.33 at 10 points)
    // stands for it between runs: a gap of 5 joins the line, table columns
    // 25 apart (less than three of the widest letter, 10) stay apart.
    TextDocument document({"BT /F4 10 Tf 100 700 Td (mm) Tj ET BT /F4 10 Tf 125 700 Td (am) Tj ET\n"
                           "BT /F4 10 Tf 100 600 Td (mm) Tj ET BT /F4 10 Tf 145 600 Td (am) Tj ET"});
    ASSERT_TRUE(document.Opened());
    const auto lines = PageLines(document.Blocks(0));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "mm am"), 1) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "mm")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "am")) << ::testing::PrintToString(lines);
}

TEST(TextExtraction, GapsWiderThanEightTenthsOfAnEmSplitTheLine)
{
    // At 10 points an em is 10: a gap of 8 still joins, 9 and more split,
    // whether the gap lies inside one text object (a run) or between two
    // (line growth), in a font with or without a space. Turned text measures
    // its em along its own baseline.
    const LineCase cases[] = {
        // Words an em apart: the next column of a table.
        {"BT /F4 10 Tf 100 700 Td [(am) -1000 (am)] TJ ET", {"am", "am"}},
        {"BT /F4 10 Tf 100 700 Td [(am) -800 (am)] TJ ET", {"am am"}},
        {"BT /F4 10 Tf 100 700 Td (mm) Tj ET BT /F4 10 Tf 129 700 Td (am) Tj ET", {"mm", "am"}},
        {"BT /F4 10 Tf 100 700 Td (mm) Tj ET BT /F4 10 Tf 128 700 Td (am) Tj ET", {"mm am"}},
        {"BT /F1 10 Tf 6 Tw 100 700 Td [(one) -900 (two)] TJ ET", {"one", "two"}},
        {"BT /F1 10 Tf 6 Tw 100 700 Td [(one) -700 (two)] TJ ET", {"one two"}},
        // "left" is 13.34 wide in Helvetica at 10 points: a gap of 3.
        {"BT /F1 10 Tf 0 1 -1 0 300 100 Tm (left) Tj ET BT /F1 10 Tf 0 1 -1 0 300 116.34 Tm (part) Tj ET",
            {"left part"}},
        // A section number or list label keeps its title on its line across
        // a gap of an em, inside a run and between runs, whether the title
        // or the label seeds the line; text that only looks like one does
        // not. The word spacing widens the space to reach that far.
        {"BT /F1 10 Tf 6 Tw 100 700 Td [(5.1.2) -1000 (Title)] TJ ET", {"5.1.2 Title"}},
        {"BT /F1 10 Tf 6 Tw 100 700 Td [(12\\)) -1000 (Title)] TJ ET", {"12) Title"}},
        {"BT /F1 10 Tf 6 Tw 100 700 Td [(civil) -1000 (Title)] TJ ET", {"civil", "Title"}},
        {"BT /F1 10 Tf 6 Tw 100 700 Td [(Table 5.1:) -1000 (Title)] TJ ET", {"Table 5.1:", "Title"}},
        {"BT /F1 10 Tf 6 Tw 100 700 Td [(12345) -1000 (Title)] TJ ET", {"12345", "Title"}},
        // Dot leaders stay with their entry and its page number.
        {"BT /F1 10 Tf 6 Tw 100 700 Td [(entry) -1000 (. . .) -1000 (12)] TJ ET", {"entry . . . 12"}},
        {"BT /F1 10 Tf 6 Tw 100 700 Td (entry) Tj ET BT /F1 10 Tf 6 Tw 134 700 Td (. . .) Tj ET "
         "BT /F1 10 Tf 6 Tw 172 700 Td (12) Tj ET",
            {"entry . . . 12"}},
        // A number or a letter before another is a table's columns.
        {"BT /F1 10 Tf 6 Tw 100 700 Td [(12) -1000 (0.9333)] TJ ET", {"12", "0.9333"}},
        {"BT /F1 10 Tf 6 Tw 100 700 Td [(S) -1000 (P)] TJ ET", {"S", "P"}},
        {"BT /F1 10 Tf 6 Tw 100 700 Td (5.1.2) Tj ET BT /F1 10 Tf 6 Tw 133 700 Td (Title) Tj ET", {"5.1.2 Title"}},
        {"BT /F1 10 Tf 6 Tw 100 700 Td (5.1.2xy) Tj ET BT /F1 10 Tf 6 Tw 143 700 Td (Title) Tj ET",
            {"5.1.2xy", "Title"}},
        {"BT /F1 11 Tf 6 Tw 127 700 Td (Title) Tj ET BT /F1 10 Tf 6 Tw 100 700 Td (\\(iv\\)) Tj ET", {"(iv) Title"}},
        {"BT /F1 11 Tf 6 Tw 127 700 Td (Title) Tj ET BT /F1 10 Tf 6 Tw 100 700 Td (\\(iw\\)) Tj ET", {"(iw)", "Title"}},
        // Monospaced text sets sentences two cells apart (Courier's cell is
        // 6 at 10 points, two are 1.2 em): the line holds, inside a run and
        // between runs. Two cells elsewhere, or three, are a listing's next
        // column.
        {"BT /F5 10 Tf 100 700 Td [(installations.) -1200 (They should)] TJ ET", {"installations. They should"}},
        {"BT /F5 10 Tf 100 700 Td (sentence.) Tj ET BT /F5 10 Tf 166 700 Td (Next one) Tj ET", {"sentence. Next one"}},
        {"BT /F5 10 Tf 100 700 Td (columns) Tj ET BT /F5 10 Tf 160 700 Td (apart) Tj ET", {"columns", "apart"}},
        {"BT /F5 10 Tf 100 700 Td [(columns) -1800 (apart)] TJ ET", {"columns", "apart"}},
        {"BT /F5 10 Tf 100 700 Td [(luacode 9998 5) -1200 (luacode)] TJ ET", {"luacode 9998 5", "luacode"}},
        {"BT /F5 10 Tf 100 700 Td (luacode 9998 5) Tj ET BT /F5 10 Tf 196 700 Td (luacode) Tj ET",
            {"luacode 9998 5", "luacode"}},
        // Digits share one width in most fonts, Helvetica's too: they tell
        // no monospaced font, and numbers 0.82 em apart stay a table's
        // columns (two of their 5.56 wide cells would reach further).
        {"BT /F1 10 Tf 100 700 Td [(1234) -820 (5678)] TJ ET", {"1234", "5678"}},
    };
    for (const LineCase& c : cases)
        ExpectLinesInAnyOrder(c);
}

TEST(TextExtraction, ListingLineNumbersJoinTheirLinesWithinTheWidestWordGap)
{
    // A listing numbers its lines in a smaller font, flush left in a margin:
    // the number's own space (under 2 at 7 points) would keep it off its
    // line; up to eight tenths of the line's em (8 in Courier at 10 points)
    // it joins, further it is a margin column. Only a number before text.
    const LineCase cases[] = {
        {"BT /F1 7 Tf 60 700 Td (9) Tj ET BT /F5 10 Tf 70.9 700 Td (xynew@{count}) Tj ET", {"9 xynew@{count}"}},
        {"BT /F1 7 Tf 60 700 Td (196) Tj ET BT /F5 10 Tf 79.5 700 Td (else) Tj ET", {"196 else"}},
        {"BT /F1 7 Tf 60 700 Td (10) Tj ET BT /F5 10 Tf 77.8 700 Td (else) Tj ET", {"10", "else"}},
        // Slightly lower: another line.
        {"BT /F1 7 Tf 60 699 Td (9) Tj ET BT /F5 10 Tf 70.9 700 Td (fi) Tj ET", {"9", "fi"}},
        {"BT /F1 7 Tf 60 700 Td (12) Tj ET BT /F5 10 Tf 74.8 700 Td (34) Tj ET", {"12", "34"}},
        {"BT /F1 7 Tf 60 700 Td (ab) Tj ET BT /F5 10 Tf 74.8 700 Td (fi) Tj ET", {"ab", "fi"}},
    };
    for (const LineCase& c : cases)
        ExpectLinesInAnyOrder(c);
    // A numbered listing reads line by line, each number with its line.
    std::string listing;
    const char* const code[] = {"ifxundefined", "else", "xylet@count@@=@tempcnta", "fi"};
    for (int i = 0; i < 4; ++i) {
        const std::string y = std::to_string(700 - 13 * i);
        listing += "BT /F1 7 Tf 60 " + y + " Td (" + std::to_string(196 + i) + ") Tj ET BT /F5 10 Tf 78 " + y + " Td ("
            + code[i] + ") Tj ET\n";
    }
    TextDocument numbered({listing});
    ASSERT_TRUE(numbered.Opened());
    EXPECT_EQ(PageLines(numbered.Blocks(0)),
        (std::vector<std::string>{"196 ifxundefined", "197 else", "198 xylet@count@@=@tempcnta", "199 fi"}));
}

TEST(TextExtraction, LinesStayWhereThePageBrokeThemWhenTheLayoutCouldPullAWordUp)
{
    // The second line ends the width of "am" short of the first line's end,
    // give or take less than the layout's slack; words are drawn apart by
    // the kerning, their separators made and of no width. Laid out as one
    // paragraph the layout would pull "am" up onto the second line: the
    // third line starts a paragraph of its own instead.
    for (const char* kern : {"-500", "-500.5", "-499.5"}) {
        const std::string content = std::string("BT /F4 10 Tf 100 700 Td [(mm) -500 (mm) -500 (mm)] TJ ET\n")
            + "BT /F4 10 Tf 100 688 Td [(mm) -500 (mm) " + kern + " (a)] TJ ET\n"
            + "BT /F4 10 Tf 100 676 Td [(am) -500 (a)] TJ ET\n";
        TextDocument document({content});
        ASSERT_TRUE(document.Opened());
        EXPECT_EQ(PageLines(document.Blocks(0)), (std::vector<std::string>{"mm mm mm", "mm mm a", "am a"})) << kern;
    }
}

TEST(TextExtraction, ListLabelsAreNumbersLettersRomanNumbersAndBulletsBeforeATitle)
{
    struct Case {
        std::u16string text;
        bool label;
    };
    const Case cases[] = {
        {u"5.1.2", true},
        {u" 7 ", true},
        {u"570", true},
        {u"12)", true},
        {u"(a)", true},
        {u"[3]", true},
        {u"iv.", true},
        {u"XII", true},
        {u"A.1", true},
        {u"B.", true},
        {u"3b", true},
        {u"2-1", true},
        {u"\u2022", true},
        {u"\u2013", true},
        {u"\u00a7 643", true},
        {u"", false},
        {u"   ", false},
        {u"12345", false},
        {u"civil", false},
        {u"mid", false},
        {u"ivy", false},
        {u"xviiiiii", false},
        {u"ab", false},
        {u"Table 1", false},
        {u"5.1.2 Title", false},
        {u"(a", true},
        {u"(a.", false},
        {u"1..", false},
        {u"1.2.3.4.5.6.7", false},
        {u"$", false},
    };
    for (const Case& c : cases) {
        std::string shown(c.text.begin(), c.text.end());
        EXPECT_EQ(IsListLabel(c.text), c.label) << shown;
    }
    // What follows the label decides whether it is a title.
    struct Pair {
        std::u16string before;
        std::u16string after;
        bool title;
    };
    const Pair pairs[] = {
        {u"5.1.2", u"Add-on packages", true},
        {u"(a)", u"  first item", true},
        {u"570", u"lwarp-xfrac.sty", true},
        {u"12", u"0.9333", false},
        {u"12", u"-0.0012 x", false},
        {u"12", u".5", false},
        {u"12", u"\u22123", false},
        {u"S", u"P", false},
        {u"4", u"iv. Title", false},
        {u"4", u"", false},
        {u"Title", u"Add-on", false},
    };
    for (const Pair& c : pairs) {
        EXPECT_EQ(IsLabelAndTitle(c.before, c.after), c.title)
            << std::string(c.before.begin(), c.before.end()) << " / " << std::string(c.after.begin(), c.after.end());
    }
    // Dot leaders of a contents or index line join across the gaps before
    // and after them, drawn as one phrase or dot by dot.
    const Pair leaders[] = {
        {u"HTMLIndexCmd", u". . . . 106", true},
        {u"HTMLIndexCmd", u".", true},
        {u"HTMLIndexCmd", u"...", true},
        {u"entry . . . .", u"106, 232", true},
        {u"entry . . . . ", u"  106", true},
        {u"entry", u".5", false},
        {u"end of a sentence.", u"Next", false},
        {u"entry", u"Next", false},
        {u"", u"", false},
    };
    for (const Pair& c : leaders) {
        EXPECT_EQ(IsLeaderGap(c.before, c.after), c.title)
            << std::string(c.before.begin(), c.before.end()) << " / " << std::string(c.after.begin(), c.after.end());
    }
}

TEST(TextExtraction, LinesOfOneColumnFormOneBlockAndColumnsTwo)
{
    std::string content;
    for (int line = 0; line < 6; ++line) {
        const int y = 700 - 14 * line;
        content += "BT /F1 11 Tf 72 " + std::to_string(y) + " Td (left column words here) Tj ET\n";
        content += "BT /F1 11 Tf 320 " + std::to_string(y) + " Td (right column words too) Tj ET\n";
    }
    TextDocument document({content});
    ASSERT_TRUE(document.Opened());
    const auto blocks = document.Blocks(0);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(texttest::BlockLines(*blocks[0]), std::vector<std::string>(6, "left column words here"));
    EXPECT_EQ(texttest::BlockLines(*blocks[1]), std::vector<std::string>(6, "right column words too"));
}

TEST(TextExtraction, DegenerateMatrixGivesNoBrokenOrientation)
{
    EXPECT_EQ(TextOrientationKey::FromMatrix(0, 0, 0, 0), TextOrientationKey{});
    EXPECT_EQ(TextOrientationKey::FromMatrix(1, 0, 2, 0), TextOrientationKey{});
    const TextOrientationKey turned = TextOrientationKey::FromMatrix(0, 2, -2, 0);
    EXPECT_FLOAT_EQ(turned.angle, 90.0f);
    EXPECT_FALSE(turned.mirrored);
    EXPECT_TRUE(TextOrientationKey::FromMatrix(1, 0, 0, -1).mirrored);

    TextDocument document({"BT /F1 12 Tf 0 0 0 0 100 700 Tm (Flat) Tj ET\n"
                           "BT /F1 12 Tf 100 600 Td (Fine) Tj ET"});
    ASSERT_TRUE(document.Opened());
    const auto blocks = document.Blocks(0);
    EXPECT_TRUE(Has(PageLines(blocks), "Fine"));
    for (const auto& block : blocks) {
        EXPECT_TRUE(std::isfinite(block->rotation));
        EXPECT_TRUE(std::isfinite(block->x) && std::isfinite(block->y));
    }
}

// Glyphs whose boxes miss the page are no text, and a string across an edge
// of the page keeps the glyphs that meet it (12 point Helvetica: an L or an
// e is 6.67 points wide, a d 6.67, an A or a B 8.0, a C 8.66).
TEST(TextExtraction, GlyphsOffThePageAreLeftOutAndAStringAcrossAnEdgeIsCut)
{
    const LineCase cases[] = {
        {"BT /F1 12 Tf 100 700 Td (Inside) Tj ET", {"Inside"}},
        // Two L's wholly left of the page, the third across its edge.
        {"BT /F1 12 Tf -16 700 Td (LLLword) Tj ET", {"Lword"}},
        // e and d start inside the right edge at 612, g and y past it.
        {"BT /F1 12 Tf 600 700 Td (edgy) Tj ET", {"ed"}},
        {"BT /F1 12 Tf 700 100 Td (Gone) Tj ET", {}},
        // Turned a quarter, from below the page: A and B lie under it.
        {"BT /F1 12 Tf 0 1 -1 0 300 -20 Tm (ABCDE) Tj ET", {"CDE"}},
        {"BT /F1 12 Tf 100 700 Td (Kept) Tj 1 0 0 1 -200 600 Tm (Lost) Tj ET", {"Kept"}},
    };
    for (const LineCase& c : cases)
        ExpectLinesInAnyOrder(c);
}

TEST(TextExtraction, CharactersOutsideTheBasicPlaneKeepTheirPair)
{
    TextDocument document({"BT /F3 12 Tf 100 700 Td (AB) Tj ET"});
    ASSERT_TRUE(document.Opened());
    const auto blocks = document.Blocks(0);
    ASSERT_EQ(blocks.size(), 1u);
    const TextWord& word = blocks[0]->paragraphs.at(0).words.at(0);
    EXPECT_EQ(word.GetPartsText(), std::u16string(u"\U0001D400B"));
    EXPECT_EQ(blocks[0]->GetText(u"\n"), std::u16string(u"\U0001D400B \n"));
}

// A ligature glyph's word text holds all its letters, whether a ToUnicode
// map gives them (two characters for one code) or a glyph name of a font
// without a map does (/fi, /ffl); the symbol keeps its one unit, and the
// one unit that stands for the glyph is the ligature character. A glyph
// that nothing explains (its code, a control character) reads as a space.
TEST(TextExtraction, LigatureGlyphsGiveTheirLettersAndUnexplainedGlyphsASpace)
{
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 612 792]>>");
    writer.Object(3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</Font<</F1 5 0 R/F2 7 0 R>>>>>>");
    writer.Object(4,
        texttest::Stream("BT /F1 12 Tf 100 700 Td (Aeld) Tj ET BT /F2 12 Tf 100 650 Td (Ash waBe) Tj ET "
                         "BT /F2 12 Tf 100 600 Td (\\001) Tj ET"));
    writer.Object(5, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/ToUnicode 6 0 R>>");
    writer.Object(6,
        texttest::Stream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /L def "
                         "/CMapType 2 def 1 begincodespacerange <00> <FF> endcodespacerange "
                         "1 beginbfchar <41> <00660069> endbfchar endcmap "
                         "CMapName currentdict /CMap defineresource pop end end"));
    writer.Object(7,
        "<</Type/Font/Subtype/Type1/BaseFont/Times-Roman/Encoding<</Differences[1/lcircle7 65/fi/ffl]>>>>");
    loadertest::TempDir dir;
    const auto path = dir.Path() / "ligatures.pdf";
    std::ofstream(path, std::ios::binary) << writer.Bytes("/Root 1 0 R");
    TestDocument document;
    ASSERT_TRUE(document.Open(path.string()));
    const auto page = document.Pages().GetDocumentPages().GetPage(0);
    ASSERT_TRUE(page);
    std::vector<std::u16string> words;
    std::u16string characters;
    std::u16string symbols;
    for (std::size_t b = 0; b < page->GetTextBlockCount(); ++b) {
        for (const TextParagraph& paragraph : page->GetTextBlock(b)->paragraphs) {
            for (const TextWord& word : paragraph.words) {
                words.push_back(word.GetPartsText());
                for (const TextWordPart& part : word.parts) {
                    for (const TextCharRef& ref : part.characters) {
                        characters += SymbolCharacter(*ref.phrase, ref.index);
                        symbols += ref.phrase->GetSymbols()[ref.index].unicode;
                    }
                }
            }
        }
    }
    EXPECT_EQ(words, (std::vector<std::u16string>{u"field", u"fish", u"waffle", u" "}));
    EXPECT_EQ(characters, u"\uFB01eld\uFB01shwa\uFB04e\u0001");
    EXPECT_EQ(symbols, u"feld\uFB01shwa\uFB04e\u0001");
}

TEST(TextExtraction, FormsCarryTheirOwnBlocks)
{
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 612 792]>>");
    writer.Object(3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</XObject<</X1 5 0 R>>/Font<</F1 6 0 R>>>>>>");
    writer.Object(4, texttest::Stream("BT /F1 12 Tf 100 700 Td (Page) Tj ET /X1 Do"));
    writer.Object(5,
        "<</Type/XObject/Subtype/Form/BBox[0 0 200 200]/Resources<</Font<</F1 6 0 R>>>>/Length 36>>stream\n"
        "BT /F1 12 Tf 10 10 Td (Form) Tj ET\nendstream");
    writer.Object(6, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    loadertest::TempDir dir;
    const auto path = dir.Path() / "form.pdf";
    std::ofstream(path, std::ios::binary) << writer.Bytes("/Root 1 0 R");
    TestDocument document;
    ASSERT_TRUE(document.Open(path.string()));
    const auto page = document.Pages().GetDocumentPages().GetPage(0);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->GetTextBlockCount(), 1u);
    EXPECT_EQ(texttest::BlockLines(*page->GetTextBlock(0)), std::vector<std::string>{"Page"});
    SequenceReadLock content(page);
    int forms = 0;
    for (const auto& element : content->GetChildren()) {
        if (element->GetType() != PageElementType::RasterImage)
            continue;
        const auto form = std::dynamic_pointer_cast<XObjectForm>(static_cast<RasterImage&>(*element).GetXObject());
        ASSERT_TRUE(form);
        ++forms;
        EXPECT_TRUE(form->AreTextBlocksBuilt());
        ASSERT_EQ(form->GetTextBlockCount(), 1u);
        EXPECT_EQ(texttest::BlockLines(*form->GetTextBlock(0)), std::vector<std::string>{"Form"});
    }
    EXPECT_EQ(forms, 1);
}

TEST(TextExtraction, SingleBlockBuilderReadsThePhrasesInOrder)
{
    TextDocument document({"BT /F1 12 Tf 100 650 Td (second) Tj ET BT /F1 12 Tf 100 700 Td (first) Tj ET"});
    ASSERT_TRUE(document.Opened());
    std::vector<std::shared_ptr<CPhrase>> phrases;
    for (const auto& block : document.Blocks(0)) {
        for (const auto& element : block->CollectElements(true))
            phrases.push_back(std::static_pointer_cast<CPhrase>(element));
    }
    const auto merged = BuildTextBlockFromPhrases(phrases);
    ASSERT_EQ(merged->paragraphs.size(), 1u);
    std::vector<std::u16string> words;
    for (const auto& word : merged->paragraphs[0].words)
        words.push_back(word.GetPartsText());
    EXPECT_EQ(words, (std::vector<std::u16string>{u"first", u"second"}));
    EXPECT_EQ(merged->rotation, 0.0f);
}

TEST(TextExtraction, LoadingLeavesTheTextWhereTheContentDrawsIt)
{
    // Laying the assembled blocks out must not move a phrase: a letter drawn
    // inside a wider glyph that starts left of it (TeX's copyright sign)
    // stays inside it, and the words after it where they are. Each phrase is
    // named by its first character and found where the content draws it.
    struct Origin {
        char16_t first;
        float x, y;
    };
    struct Case {
        const char* content;
        std::vector<Origin> origins;
    };
    const Case cases[] = {
        {"BT /F2 9.9626 Tf 482.5862 41.5505 Td (c) Tj /F4 9.9626 Tf -2.7674 -0.3003 Td (m) Tj\n"
         "/F2 9.9626 Tf 9.9627 0 Td (2010 Hugh Griffiths) Tj ET",
            {{u'c', 482.5862f, 41.5505f}, {u'm', 479.8188f, 41.2502f}, {u'2', 489.7815f, 41.2502f},
                {u'H', 512.1974f, 41.2502f}}},
    };
    for (const Case& c : cases) {
        TextDocument document({c.content});
        ASSERT_TRUE(document.Opened());
        ASSERT_FALSE(document.Blocks(0).empty()) << c.content;
        SequenceReadLock content(document.Page(0));
        std::vector<Origin> origins;
        for (const auto& element : content->GetChildren()) {
            if (element->GetType() != PageElementType::TextObject)
                continue;
            for (const auto& child : static_cast<TextObject&>(*element).GetChildren()) {
                const auto& phrase = static_cast<const CPhrase&>(*child);
                if (phrase.GetSymbols().empty())
                    continue;
                const Math::Matrix& m = phrase.GetMatrix();
                origins.push_back({phrase.GetSymbols().front().unicode, m.e, m.f});
            }
        }
        for (const Origin& expected : c.origins) {
            const auto found = std::find_if(origins.begin(), origins.end(),
                [&](const Origin& o) { return o.first == expected.first; });
            ASSERT_NE(found, origins.end()) << c.content << " has no phrase at " << static_cast<char>(expected.first);
            EXPECT_NEAR(found->x, expected.x, 0.001f) << c.content << " at " << static_cast<char>(expected.first);
            EXPECT_NEAR(found->y, expected.y, 0.001f) << c.content << " at " << static_cast<char>(expected.first);
        }
    }
}

TEST(TextExtraction, ALineTheLayoutWouldFlowUpIsNoWrappedText)
{
    // A listing in a monospaced font (every glyph 525 thousandths wide) with
    // line numbers: the closing brace on the last line would fit after the
    // line above it, but the lines are no wrapped text; the brace keeps its
    // line and its place.
    std::string content =
        "BT /F2 6.9738 Tf 117.639 440.143 Td (10) Tj /F1 8.9664 Tf 10.626 0 Td (#newcommand{#ifs}{) Tj\n";
    const char* const lines[] = {
        "part", "chapter", "section", "subsection", "subsubsection", "paragraph", "subparagraph"};
    const int gaps[] = {-5775, -4200, -4200, -2625, -1050, -3150, -1575};
    float x = 128.265f;
    for (int i = 0; i < 7; ++i) {
        content += "/F2 6.9738 Tf " + std::to_string(117.639f - x) + " -10.959 Td (" + std::to_string(11 + i)
            + ") Tj /F1 8.9664 Tf 24.748 0 Td [(#@ifundefined{c@" + lines[i] + "}) " + std::to_string(gaps[i])
            + " ({}{#@have@" + lines[i] + "true})] TJ\n";
        x = 142.387f;
    }
    content += "/F2 6.9738 Tf -24.748 -10.959 Td (18) Tj /F1 8.9664 Tf 24.748 0 Td (}) Tj ET";
    std::string names;
    for (int c = 32; c < 127; ++c)
        names += "/g" + std::to_string(c) + ' ';
    const auto font = [&](int width, int proc) {
        std::string widths;
        std::string procs;
        for (int c = 32; c < 127; ++c) {
            widths += std::to_string(width) + ' ';
            procs += "/g" + std::to_string(c) + ' ' + std::to_string(proc) + " 0 R ";
        }
        return "<</Type/Font/Subtype/Type3/FontMatrix[0.001 0 0 0.001 0 0]/FontBBox[0 -200 600 800]/FirstChar 32"
               "/LastChar 126/Widths["
            + widths + "]/Encoding<</Differences[32 " + names + "]>>/CharProcs<<" + procs + ">>/Resources<<>>>>";
    };
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 595 842]>>");
    writer.Object(3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</Font<</F1 5 0 R/F2 7 0 R>>>>>>");
    writer.Object(4, texttest::Stream(content));
    writer.Object(5, font(525, 6));
    writer.Object(6, texttest::Stream("525 0 0 0 500 600 d1 50 0 400 600 re f"));
    writer.Object(7, font(569, 8));
    writer.Object(8, texttest::Stream("569 0 0 0 500 600 d1 50 0 400 600 re f"));
    loadertest::TempDir dir;
    const auto path = dir.Path() / "listing.pdf";
    std::ofstream(path, std::ios::binary) << writer.Bytes("/Root 1 0 R");
    TestDocument document;
    ASSERT_TRUE(document.Open(path.string()));
    const auto page = document.Pages().GetDocumentPages().GetPage(0);
    ASSERT_TRUE(page);
    std::vector<std::shared_ptr<TextBlock>> blocks;
    for (std::size_t b = 0; b < page->GetTextBlockCount(); ++b)
        blocks.push_back(page->GetTextBlock(b));
    const auto found = PageLines(blocks);
    EXPECT_TRUE(Has(found, "#@ifundefined{c@subparagraph}")) << ::testing::PrintToString(found);
    EXPECT_TRUE(Has(found, "}")) << ::testing::PrintToString(found);
    SequenceReadLock sequence(page);
    bool brace = false;
    for (const auto& element : sequence->GetChildren()) {
        if (element->GetType() != PageElementType::TextObject)
            continue;
        for (const auto& child : static_cast<TextObject&>(*element).GetChildren()) {
            const auto& phrase = static_cast<const CPhrase&>(*child);
            if (phrase.GetSymbols().size() != 1 || phrase.GetSymbols().front().unicode != u'}')
                continue;
            brace = true;
            EXPECT_NEAR(phrase.GetMatrix().e, 142.387f, 0.001f);
            EXPECT_NEAR(phrase.GetMatrix().f, 440.143f - 8 * 10.959f, 0.001f);
        }
    }
    EXPECT_TRUE(brace);
}

} // namespace

// Text above and below thousands of words shown at one spot: the stacked
// words are taken into the line search a bounded number at a time, every
// one of them still read once as a line of its own, and the paragraphs
// around them keep their lines and their place in the reading order.
TEST(TextExtraction, WordsStackedAtOneSpotAreEachReadOnceBetweenTheirNeighbours)
{
    constexpr int kStacked = 3000;
    std::string content;
    for (int line = 0; line < 3; ++line)
        content += "BT /F1 11 Tf 72 " + std::to_string(700 - 14 * line) + " Td (the text above them) Tj ET\n";
    for (int i = 0; i < kStacked; ++i)
        content += "BT /F1 10 Tf 100 400 Td (word" + std::to_string(i) + ") Tj ET\n";
    for (int line = 0; line < 3; ++line)
        content += "BT /F1 11 Tf 72 " + std::to_string(200 - 14 * line) + " Td (the text below them) Tj ET\n";
    TextDocument document({content});
    ASSERT_TRUE(document.Opened());
    const auto blocks = document.Blocks(0);
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(texttest::BlockLines(*blocks.front()), std::vector<std::string>(3, "the text above them"));
    EXPECT_EQ(texttest::BlockLines(*blocks.back()), std::vector<std::string>(3, "the text below them"));
    std::vector<int> seen(kStacked, 0);
    std::vector<std::string> others;
    for (std::size_t b = 1; b + 1 < blocks.size(); ++b) {
        for (const std::string& line : texttest::BlockLines(*blocks[b])) {
            const bool word = line.rfind("word", 0) == 0 && line.size() > 4
                && line.find_first_not_of("0123456789", 4) == std::string::npos;
            const int index = word ? std::stoi(line.substr(4)) : -1;
            if (index >= 0 && index < kStacked)
                ++seen[static_cast<std::size_t>(index)];
            else
                others.push_back(line);
        }
    }
    EXPECT_TRUE(others.empty()) << ::testing::PrintToString(others);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kStacked);
}

// Two columns whose every glyph is a text object of its own, drawn in a
// shuffled order: more runs than the line search takes in at a time, and
// every line of both columns read whole, in order, in its column's block.
TEST(TextExtraction, GlyphsDrawnOneByOneInTwoColumnsReadAsTheirLines)
{
    constexpr int kLines = 40;
    const std::string left = "glyphs set one by one";
    const std::string right = "in the second column";
    std::vector<std::string> runs;
    const auto draw = [&](const std::string& text, int x, int y) {
        // Courier: every glyph six tenths of an em wide.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ')
                continue;
            runs.push_back("BT /F5 10 Tf " + std::to_string(x + 6 * static_cast<int>(i)) + ' ' + std::to_string(y)
                + " Td (" + text[i] + ") Tj ET\n");
        }
    };
    for (int line = 0; line < kLines; ++line) {
        draw(left, 72, 720 - 12 * line);
        draw(right, 330, 720 - 12 * line);
    }
    ASSERT_GT(runs.size(), 1024u);
    // A fixed shuffle: the content order says nothing about reading order.
    std::uint32_t state = 12345;
    for (std::size_t i = runs.size() - 1; i > 0; --i) {
        state = state * 1664525u + 1013904223u;
        std::swap(runs[i], runs[state % (i + 1)]);
    }
    std::string content;
    for (const std::string& run : runs)
        content += run;
    TextDocument document({content});
    ASSERT_TRUE(document.Opened());
    const auto blocks = document.Blocks(0);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(texttest::BlockLines(*blocks[0]), std::vector<std::string>(kLines, left));
    EXPECT_EQ(texttest::BlockLines(*blocks[1]), std::vector<std::string>(kLines, right));
}

// Text in vertical writing: a composite font with the Identity-V encoding
// writes down its columns, and the text model reads each column as a line of
// its own, the columns from right to left, with boxes along the column from
// the fonts' vertical metrics (/DW2, /W2), character quads down the column
// and points that find the glyph drawn under them.
#include "base/CoreStrings.h"
#include "content/PageElementSequence.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "text/CharIterator.h"
#include "text/TextBlock.h"
#include "text/TextBlockAssembler.h"
#include "text_test_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Core;

namespace {

// /V1 is an Identity-V font whose CIDs 1 to 15 read as the kana あいうえお
// かきくけこ さしすせそ, CID 16 as a space; CID 3 (う) moves the pen half an
// em down its column, the others the whole em of /DW2. /V2 is a Japanese
// font under a predefined vertical CMap.
class VerticalDocument {
public:
    explicit VerticalDocument(const std::string& content)
    {
        fonttest::UseBuildResources();
        PdfTestWriter writer;
        writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 612 792]>>");
        writer.Object(3,
            "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</Font<</V1 5 0 R/V2 9 0 R"
            "/F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>>>>>>>");
        writer.Object(4, texttest::Stream(content));
        writer.Object(5,
            "<</Type/Font/Subtype/Type0/BaseFont/KanaTest/Encoding/Identity-V/DescendantFonts[6 0 R]"
            "/ToUnicode 8 0 R>>");
        writer.Object(6,
            "<</Type/Font/Subtype/CIDFontType2/BaseFont/KanaTest/CIDToGIDMap/Identity"
            "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor 7 0 R"
            "/DW 1000/DW2[880 -1000]/W2[3[-500 500 440]]>>");
        writer.Object(7,
            "<</Type/FontDescriptor/FontName/KanaTest/Flags 4/FontBBox[0 -120 1000 880]/ItalicAngle 0"
            "/Ascent 880/Descent -120/CapHeight 700/StemV 80>>");
        writer.Object(8,
            texttest::Stream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                             "/CMapName /KanaTest def 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                             "4 beginbfrange <0001> <0005> [<3042> <3044> <3046> <3048> <304A>]\n"
                             "<0006> <000A> [<304B> <304D> <304F> <3051> <3053>]\n"
                             "<000B> <000F> [<3055> <3057> <3059> <305B> <305D>]\n"
                             "<0010> <0010> <0020> endbfrange\n"
                             "endcmap CMapName currentdict /CMap defineresource pop end end"));
        // A predefined vertical CMap over a font of the Adobe-Japan1
        // collection that is not embedded: the codes are UCS-2.
        writer.Object(9,
            "<</Type/Font/Subtype/Type0/BaseFont/Ryumin-Light-UniJIS-UCS2-V/Encoding/UniJIS-UCS2-V"
            "/DescendantFonts[<</Type/Font/Subtype/CIDFontType0/BaseFont/Ryumin-Light"
            "/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 4>>/FontDescriptor 10 0 R/DW 1000>>]>>");
        writer.Object(10,
            "<</Type/FontDescriptor/FontName/Ryumin-Light/Flags 6/FontBBox[-170 -331 1024 903]/ItalicAngle 0"
            "/Ascent 723/Descent -241/CapHeight 709/StemV 69>>");
        const auto path = dir_.Path() / "vertical.pdf";
        std::ofstream(path, std::ios::binary) << writer.Bytes("/Root 1 0 R");
        opened_ = document_.Open(path.string());
    }

    bool Opened() const { return opened_; }
    DocumentPages& Pages() { return document_.Pages().GetDocumentPages(); }
    std::vector<std::shared_ptr<TextBlock>> Blocks() { return texttest::PageBlocks(Pages(), 0); }

private:
    loadertest::TempDir dir_;
    TestDocument document_;
    bool opened_ = false;
};

// A column of 20-point kana whose first glyph's vertical origin is (x, top),
// in the font named.
std::string Column(int x, int top, const std::string& codes, const std::string& font = "V1")
{
    return "BT /" + font + " 20 Tf " + std::to_string(x) + ' ' + std::to_string(top) + " Td <" + codes + "> Tj ET\n";
}

struct PageWord {
    std::string text;
    Math::Rectangle box;
};

// The words of every line of every block, with their boxes on the page.
std::vector<std::vector<PageWord>> PageWordLines(const std::vector<std::shared_ptr<TextBlock>>& blocks)
{
    std::vector<std::vector<PageWord>> lines;
    for (const auto& block : blocks) {
        for (const auto& paragraph : block->paragraphs) {
            for (std::size_t line = 0; line < paragraph.lineStarts.size(); ++line) {
                lines.emplace_back();
                for (auto w = static_cast<std::size_t>(paragraph.lineStarts[line]); w < paragraph.LineEnd(line); ++w) {
                    const TextWord& word = paragraph.words[w];
                    if (word.HasParts())
                        lines.back().push_back({WStringToUtf8(word.GetPartsText()),
                            block->RectToQuad(word.GetBBox()).GetBoundingRect()});
                }
            }
        }
    }
    return lines;
}

std::vector<std::vector<std::string>> Texts(const std::vector<std::vector<PageWord>>& lines)
{
    std::vector<std::vector<std::string>> texts;
    for (const auto& line : lines) {
        texts.emplace_back();
        for (const PageWord& word : line)
            texts.back().push_back(word.text);
    }
    return texts;
}

void ExpectBox(const Math::Rectangle& box, float x1, float y1, float x2, float y2, const std::string& what)
{
    EXPECT_NEAR(box.x1, x1, 0.01f) << what;
    EXPECT_NEAR(box.y1, y1, 0.01f) << what;
    EXPECT_NEAR(box.x2, x2, 0.01f) << what;
    EXPECT_NEAR(box.y2, y2, 0.01f) << what;
}

TEST(VerticalText, ColumnsWhoseTopsLineUpAreLinesReadFromRightToLeft)
{
    // Three columns 50 points apart, their tops level, drawn left column
    // first; a horizontal title above them stays a line of its own.
    VerticalDocument document(Column(200, 700, "000B000C000D000E000F") + Column(250, 700, "0006000700080009000A")
        + Column(300, 700, "00010002000300040005") + "BT /F1 12 Tf 180 730 Td (Title) Tj ET\n");
    ASSERT_TRUE(document.Opened());
    const auto lines = PageWordLines(document.Blocks());
    using Lines = std::vector<std::vector<std::string>>;
    ASSERT_EQ(Texts(lines), (Lines{{"Title"}, {"あいうえお"}, {"かきくけこ"}, {"さしすせそ"}}));
    // Half an em each side of the column's middle, from the first glyph's
    // origin down by the vertical displacements: one em each, half an em for
    // う.
    ExpectBox(lines[1][0].box, 290, 610, 310, 700, "あいうえお");
    ExpectBox(lines[2][0].box, 240, 600, 260, 700, "かきくけこ");
    ExpectBox(lines[3][0].box, 190, 600, 210, 700, "さしすせそ");
}

TEST(VerticalText, APredefinedVerticalCMapWritesColumnsToo)
{
    // UniJIS-UCS2-V (writing mode 1) over the collection's default metrics.
    VerticalDocument document(Column(200, 700, "304B304D304F", "V2") + Column(250, 700, "304230443046", "V2"));
    ASSERT_TRUE(document.Opened());
    const auto lines = PageWordLines(document.Blocks());
    using Lines = std::vector<std::vector<std::string>>;
    ASSERT_EQ(Texts(lines), (Lines{{"あいう"}, {"かきく"}}));
    ExpectBox(lines[0][0].box, 240, 640, 260, 700, "あいう");
}

TEST(VerticalText, CharacterQuadsRunDownTheColumnAndPointsFindTheirGlyphs)
{
    VerticalDocument document(Column(300, 700, "0001000200030004") + Column(250, 700, "00060007"));
    ASSERT_TRUE(document.Opened());
    // A point finds the glyph drawn there, in either column.
    const struct {
        Math::Point point;
        char16_t glyph;
    } hits[] = {{{300, 690}, u'あ'}, {{305, 655}, u'う'}, {{295, 640}, u'え'}, {{250, 670}, u'き'}};
    for (const auto& hit : hits) {
        const CharIterator near = CharIterator::MakeNearPoint(document.Pages(), 0, hit.point);
        const TextCharRef& ref = near.GetCharRef();
        EXPECT_EQ(ref.phrase->GetSymbols()[ref.index].unicode, hit.glyph) << hit.point.x << ' ' << hit.point.y;
    }
    CharIterator at = CharIterator::MakeAtPage(document.Pages(), 0);
    ASSERT_GT(at.GetBlockCount(), 0);
    // う (CID 3) is half an em high, after two glyphs of a whole em.
    const float tops[] = {700, 680, 660, 650};
    const float bottoms[] = {680, 660, 650, 630};
    for (int i = 0; i < 4; ++i, at.Increment()) {
        const Math::Rectangle box = at.GetCharQuad().GetBoundingRect();
        ExpectBox(box, 290, bottoms[i], 310, tops[i], "glyph " + std::to_string(i));
    }
}

TEST(VerticalText, ColumnsMergedIntoOneBlockReadFromRightToLeftAndTurnWithTheColumn)
{
    VerticalDocument document(Column(250, 700, "00060007") + Column(300, 700, "00010002"));
    ASSERT_TRUE(document.Opened());
    std::vector<std::shared_ptr<CPhrase>> phrases;
    for (const auto& block : document.Blocks()) {
        for (const auto& element : block->CollectElements(true))
            phrases.push_back(std::static_pointer_cast<CPhrase>(element));
    }
    const auto merged = BuildTextBlockFromPhrases(phrases);
    ASSERT_EQ(merged->paragraphs.size(), 1u);
    std::vector<std::u16string> words;
    for (const auto& word : merged->paragraphs[0].words) {
        if (word.HasParts())
            words.push_back(word.GetPartsText());
    }
    EXPECT_EQ(words, (std::vector<std::u16string>{u"あい", u"かき"}));
    EXPECT_EQ(merged->rotation, -90.0f);
}

TEST(VerticalText, ASpaceInAColumnPartsWordsAndLeavesTheGlyphsWhereTheyAre)
{
    // あい, a space, うえ down one column, with a gap of two ems (a TJ
    // adjustment, which in vertical writing moves the pen down) before お: the pieces the text model splits the column
    // into keep the places the content gives them.
    VerticalDocument document("BT /V1 20 Tf 300 700 Td [<00010002001000030004> 2000 <0005>] TJ ET\n"
        + Column(250, 700, "0006"));
    ASSERT_TRUE(document.Opened());
    const auto lines = PageWordLines(document.Blocks());
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> first;
    for (const PageWord& word : lines.front())
        first.push_back(word.text);
    EXPECT_EQ(first.front(), "あい");
    EXPECT_EQ(lines.back().back().text, "か");
    SequenceReadLock content(document.Pages().GetPage(0));
    struct Origin {
        char16_t first;
        float x, y;
    };
    // う starts after あ, い and the space (three ems), then half an em for
    // う and an em for え, and two ems of adjustment before お.
    const Origin expected[] = {{u'あ', 300, 700}, {u'う', 300, 640}, {u'お', 300, 570}, {u'か', 250, 700}};
    std::vector<Origin> origins;
    for (const auto& element : content->GetChildren()) {
        if (element->GetType() != PageElementType::TextObject)
            continue;
        for (const auto& child : static_cast<TextObject&>(*element).GetChildren()) {
            const auto& phrase = static_cast<const CPhrase&>(*child);
            if (!phrase.GetSymbols().empty()) {
                const Math::Matrix& m = phrase.GetMatrix();
                origins.push_back({phrase.GetSymbols().front().unicode, m.e, m.f});
            }
        }
    }
    for (const Origin& origin : expected) {
        const auto found =
            std::find_if(origins.begin(), origins.end(), [&](const Origin& o) { return o.first == origin.first; });
        ASSERT_NE(found, origins.end()) << static_cast<int>(origin.first);
        EXPECT_NEAR(found->x, origin.x, 0.001f) << static_cast<int>(origin.first);
        EXPECT_NEAR(found->y, origin.y, 0.001f) << static_cast<int>(origin.first);
    }
}

} // namespace

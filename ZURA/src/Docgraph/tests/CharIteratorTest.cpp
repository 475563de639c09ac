// The character-iterator entries through the read table on small fixtures:
// walking a document's text, its ends, positions that hold no character and
// iterators that outlive their document's handle.
#include "DocgraphTestSupport.h"

#include <ZURA/CharacterText.h>
#include <ZURA/PDEContentHFT.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

HFTTable R()
{
    static HFTTable table = Table(ZURA::kPDEReadServiceName);
    return table;
}

// Pages of 300 x 200 points; an empty string makes a page without content.
void WriteTextPages(const std::filesystem::path& path, const std::vector<std::string>& texts)
{
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (const std::string& text : texts) {
        const int pageObject = static_cast<int>(objects.size()) + 1;
        kids += std::to_string(pageObject) + " 0 R ";
        const std::string content = text.empty() ? "" : "BT /F1 12 Tf 20 150 Td (" + text + ") Tj ET";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 3 0 R >> "
                          ">> /Contents "
            + std::to_string(pageObject + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(texts.size()) + " >>";
    WriteObjects(path, objects);
}

class CharIteratorTest : public ::testing::Test {
protected:
    void SetUp() override { InitLibrary(); }
    void TearDown() override
    {
        for (PDECharIterator at : held_) {
            HFT_PDE_READ(R(), HFTHandleRelease)(at);
        }
        if (doc_ != nullptr) {
            HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc_);
        }
    }
    void Open(const std::vector<std::string>& texts)
    {
        const auto path = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()) / "text.pdf";
        WriteTextPages(path, texts);
        ASSERT_EQ(OpenFile(path, &doc_), PD_OK);
    }
    void OpenObjects(const std::vector<std::string>& objects)
    {
        const auto path = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()) / "text.pdf";
        WriteObjects(path, objects);
        ASSERT_EQ(OpenFile(path, &doc_), PD_OK);
    }
    PDECharIterator Keep(PDECharIterator at)
    {
        if (at != nullptr) {
            held_.push_back(at);
        }
        return at;
    }
    PDECharIterator Begin()
    {
        PDECharIterator at = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetCharIteratorAtBeginDoc)(doc_, &at), PD_OK);
        return Keep(at);
    }
    PDECharIterator End()
    {
        PDECharIterator at = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetCharIteratorAtEndDoc)(doc_, &at), PD_OK);
        return Keep(at);
    }
    bool Equal(PDECharIterator a, PDECharIterator b)
    {
        PDBool same = 0;
        EXPECT_EQ(HFT_PDE_READ(R(), PDECharIteratorEqual)(a, b, &same), PD_OK);
        return same != 0;
    }
    // The characters from begin to end, each with the page it lies on.
    std::string Walk(std::vector<int32_t>* pages = nullptr)
    {
        PDECharIterator at = Begin();
        PDECharIterator end = End();
        std::string text;
        for (int guard = 0; !Equal(at, end) && guard < 1000; ++guard) {
            int32_t unit = 0;
            EXPECT_EQ(HFT_PDE_READ(R(), PDECharIteratorDereference)(at, &unit), PD_OK);
            text += static_cast<char>(unit);
            int32_t page = -1;
            EXPECT_EQ(HFT_PDE_READ(R(), PDECharIteratorGetPageIndex)(at, &page), PD_OK);
            if (pages != nullptr) {
                pages->push_back(page);
            }
            EXPECT_EQ(HFT_PDE_READ(R(), PDECharIteratorIncrement)(at), PD_OK);
        }
        return text;
    }

    PDDoc doc_ = nullptr;
    std::vector<PDECharIterator> held_;
};

TEST_F(CharIteratorTest, BeginToEndReadsTheTextInOrderAcrossPages)
{
    Open({"Hello world", "", "Bye"});
    std::vector<int32_t> pages;
    const std::string text = Walk(&pages);
    // Every word ends in its separator position.
    EXPECT_EQ(text, "Hello world Bye ");
    ASSERT_EQ(pages.size(), text.size());
    EXPECT_EQ(pages.front(), 0);
    EXPECT_EQ(pages.back(), 2);

    // The quad of the first character: Helvetica's H at 12 points from
    // (20, 150), 8.67 wide, between the font's descent and ascent.
    PDEQuad quad{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorGetCharQuad)(Begin(), &quad), PD_OK);
    EXPECT_NEAR(quad.points[0].x, 20.0f, 0.01f);
    EXPECT_NEAR(quad.points[1].x, 20.0f + 8.664f, 0.05f);
    EXPECT_GT(quad.points[0].y, 150.0f);
    EXPECT_LT(quad.points[2].y, 150.0f);

    // Words: the next word of the first starts at "world".
    PDECharIterator next = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorGetNextWord)(Begin(), &next), PD_OK);
    Keep(next);
    int32_t unit = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorDereference)(next, &unit), PD_OK);
    EXPECT_EQ(unit, 'w');
}

TEST_F(CharIteratorTest, WithoutTextBeginIsEnd)
{
    Open({"", ""});
    EXPECT_TRUE(Equal(Begin(), End()));
    EXPECT_EQ(Walk(), "");
    // The end iterator's page is the last page.
    int32_t page = -1;
    ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorGetPageIndex)(End(), &page), PD_OK);
    EXPECT_EQ(page, 1);
}

// At the end, and at the start of a page without text, no entry reads a
// character: each answers an error and hands out nothing.
TEST_F(CharIteratorTest, PositionsWithoutACharacterAnswerAnError)
{
    Open({"Hi", ""});
    PDPage empty = nullptr;
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, 1, &empty), PD_OK);
    PDECharIterator emptyStart = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetCharIteratorAtBeginPage)(empty, &emptyStart), PD_OK);
    Keep(emptyStart);
    HFT_PDE_READ(R(), HFTHandleRelease)(empty);

    for (PDECharIterator at : {End(), emptyStart}) {
        int32_t unit = -1;
        EXPECT_EQ(HFT_PDE_READ(R(), PDECharIteratorDereference)(at, &unit), PD_OUT_OF_RANGE);
        EXPECT_EQ(unit, -1);
        PDEQuad quad{};
        EXPECT_EQ(HFT_PDE_READ(R(), PDECharIteratorGetCharQuad)(at, &quad), PD_OUT_OF_RANGE);
        using Move = int32_t ZURA_STDCALL(PDECharIterator, PDECharIterator*);
        for (Move* move : {HFT_PDE_READ(R(), PDECharIteratorGetWordStart),
                 HFT_PDE_READ(R(), PDECharIteratorGetNextWord), HFT_PDE_READ(R(), PDECharIteratorGetLineStart),
                 HFT_PDE_READ(R(), PDECharIteratorGetBlockEnd), HFT_PDE_READ(R(), PDECharIteratorGetNextLine)}) {
            PDECharIterator out = nullptr;
            EXPECT_EQ(move(at, &out), PD_OUT_OF_RANGE);
            EXPECT_EQ(out, nullptr);
        }
    }
    // Null arguments.
    PDECharIterator out = nullptr;
    EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetCharIteratorAtBeginDoc)(nullptr, &out), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDECharIteratorClone)(End(), nullptr), PD_BAD_ARGUMENT);
}

TEST_F(CharIteratorTest, IncrementMovesEveryHolderAndACloneStays)
{
    Open({"ab"});
    PDECharIterator at = Begin();
    PDECharIterator clone = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorClone)(at, &clone), PD_OK);
    Keep(clone);
    HFT_PDE_READ(R(), HFTHandleAddRef)(at);
    Keep(at);
    ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorIncrement)(at), PD_OK);
    int32_t unit = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorDereference)(at, &unit), PD_OK);
    EXPECT_EQ(unit, 'b');
    ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorDereference)(clone, &unit), PD_OK);
    EXPECT_EQ(unit, 'a');
    PDBool less = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorLess)(clone, at, &less), PD_OK);
    EXPECT_EQ(less, 1);
}

// An iterator keeps its document alive; once the client has closed the
// document, the iterator answers an error instead of walking its pages.
TEST_F(CharIteratorTest, AnIteratorOfAClosedDocumentAnswersAnError)
{
    Open({"Hi"});
    PDECharIterator at = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetCharIteratorAtBeginDoc)(doc_, &at), PD_OK);
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc_), PD_OK);
    doc_ = nullptr;
    int32_t unit = 0;
    EXPECT_EQ(HFT_PDE_READ(R(), PDECharIteratorDereference)(at, &unit), PD_FAILED);
    EXPECT_EQ(HFT_PDE_READ(R(), PDECharIteratorIncrement)(at), PD_FAILED);
    PDEQuad quad{};
    EXPECT_EQ(HFT_PDE_READ(R(), PDECharIteratorGetCharQuad)(at, &quad), PD_FAILED);
    PDECharIterator next = nullptr;
    EXPECT_EQ(HFT_PDE_READ(R(), PDECharIteratorGetNextWord)(at, &next), PD_FAILED);
    EXPECT_EQ(next, nullptr);
    // The last release lets the document go.
    HFT_PDE_READ(R(), HFTHandleRelease)(at);
}

// A page's text blocks: counted, handed out, found by identity, measured,
// and the iterators at a block's start and from a character agree on it.
TEST_F(CharIteratorTest, TextBlocksOfAPage)
{
    Open({"Hello world", "Bye"});
    PDPage first = nullptr;
    PDPage second = nullptr;
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, 0, &first), PD_OK);
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, 1, &second), PD_OK);
    int32_t count = -1;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetNumTextBlocks)(first, &count), PD_OK);
    EXPECT_EQ(count, 1);
    PDETextBlock block = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetTextBlock)(first, 0, &block), PD_OK);
    PDETextBlock other = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetTextBlock)(second, 0, &other), PD_OK);
    for (int32_t index : {1, -1}) {
        PDETextBlock none = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetTextBlock)(first, index, &none), PD_OUT_OF_RANGE);
        EXPECT_EQ(none, nullptr);
    }
    int32_t found = -1;
    EXPECT_EQ(HFT_PDE_READ(R(), PDPageFindTextBlock)(first, block, &found), PD_OK);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(HFT_PDE_READ(R(), PDPageFindTextBlock)(first, other, &found), PD_NOT_FOUND);

    float box[4] = {};
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextBlockGetBBox)(block, box), PD_OK);
    EXPECT_LE(box[0], 20.5f);
    EXPECT_GE(box[1], 150.0f);
    EXPECT_GT(box[2], 60.0f);
    EXPECT_LE(box[3], 150.0f);
    float rotation = -1;
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextBlockGetRotation)(block, &rotation), PD_OK);
    EXPECT_EQ(rotation, 0.0f);

    // The block's start is the document's first character; the block of
    // that character is the same block.
    PDECharIterator start = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetCharIteratorAtBeginTextBlock)(doc_, 0, block, &start), PD_OK);
    Keep(start);
    EXPECT_TRUE(Equal(start, Begin()));
    PDETextBlock ofStart = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorGetTextBlock)(start, &ofStart), PD_OK);
    EXPECT_TRUE(HFT_PDE_READ(R(), HFTHandleEqual)(ofStart, block));
    PDECharIterator none = nullptr;
    EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetCharIteratorAtBeginTextBlock)(doc_, 0, other, &none), PD_NOT_FOUND);
    EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetCharIteratorAtEndTextBlock)(doc_, 5, block, &none), PD_OUT_OF_RANGE);
    EXPECT_EQ(none, nullptr);

    for (void* handle : std::initializer_list<void*>{ofStart, other, block, second, first}) {
        HFT_PDE_READ(R(), HFTHandleRelease)(handle);
    }
}

// A ligature glyph stays one position, with its own quad, and reads as the
// ligature character, whose letters the text of a copy or a word gives:
// by a ToUnicode map that gives two characters for a code, and by the glyph
// names /fi and /ffl of a simple font without a map. A symbol font's glyph
// that nothing explains reads as its code, a control character, and as a
// space in text.
TEST_F(CharIteratorTest, LigaturesReadAsOneCharacterThatGivesItsLetters)
{
    const std::string content = "BT /F1 12 Tf 20 150 Td (Aeld annotaBon) Tj ET "
                                "BT /F2 12 Tf 20 120 Td (Ash waBe) Tj ET BT /F2 12 Tf 20 90 Td (\\001) Tj ET";
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /L def "
                             "/CMapType 2 def 1 begincodespacerange <00> <FF> endcodespacerange "
                             "2 beginbfchar <41> <00660069> <42> <00740069> endbfchar endcmap "
                             "CMapName currentdict /CMap defineresource pop end end";
    OpenObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 5 0 R /F2 7 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>",
        "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Differences [1 /lcircle7 65 /fi "
        "/ffl] >> >>"});

    std::u16string units;
    std::u16string text;
    std::u16string whole;
    std::vector<float> left;
    std::vector<float> right;
    PDECharIterator end = End();
    for (PDECharIterator at = Begin(); !Equal(at, end) && units.size() < 100;) {
        int32_t unit = 0;
        ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorDereference)(at, &unit), PD_OK);
        units += static_cast<char16_t>(unit);
        ZURA::AppendCharacterText(text, unit);
        char16_t letters[4];
        uint32_t count = 0;
        ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorGetText)(at, nullptr, 0, &count), PD_OK);
        EXPECT_EQ(HFT_PDE_READ(R(), PDECharIteratorGetText)(at, letters, count - 1, &count), PD_BUFFER_TOO_SMALL);
        ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorGetText)(at, letters, 4, &count), PD_OK);
        whole.append(letters, count);
        PDEQuad quad{};
        ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorGetCharQuad)(at, &quad), PD_OK);
        left.push_back(quad.points[0].x);
        right.push_back(quad.points[1].x);
        ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorIncrement)(at), PD_OK);
    }
    // One position a glyph, each word's separator after it. A ligature
    // without a character of its own ("ti") reads as its first letter
    // there; the glyph's text gives every letter of every ligature.
    EXPECT_EQ(units, u"\uFB01eld annotaton \uFB01sh wa\uFB04e \u0001 ");
    EXPECT_EQ(text, u"field annotaton fish waffle   ");
    EXPECT_EQ(whole, u"field annotation fish waffle   ");
    ASSERT_EQ(left.size(), units.size());
    // The "fi" glyph of the first word spans the advance of its code (the
    // Helvetica "A" of 0.667 em at 12 points) from the line's start, and
    // the next glyph starts where it ends.
    EXPECT_NEAR(left[0], 20.0f, 0.01f);
    EXPECT_NEAR(right[0], 20.0f + 8.004f, 0.01f);
    EXPECT_NEAR(left[1], right[0], 0.01f);
}

} // namespace

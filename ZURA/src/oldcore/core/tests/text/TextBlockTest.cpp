// The text-block model: line breaking and placing, spacing and indents,
// alignment, the block and page frames, and the elements a block lists.
#include "base/Matrix.h"
#include "content/Phrase.h"
#include "text/TextBlock.h"
#include "text_test_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Core;
using texttest::TextDocument;

namespace {

// One block of four words "aa bb cc dd" in 10-point Helvetica.
class TextBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(document_.Opened());
        const auto blocks = document_.Blocks(0);
        ASSERT_EQ(blocks.size(), 1u);
        block = blocks[0];
        ASSERT_EQ(block->paragraphs.size(), 1u);
        ASSERT_EQ(block->paragraphs[0].words.size(), 4u);
    }

    TextParagraph& Paragraph() { return block->paragraphs[0]; }
    float Advance(std::size_t word) { return Paragraph().words[word].GetAdvance(); }
    float OriginX(std::size_t word) { return Paragraph().words[word].parts[0].phrase->GetRenderingMatrix().e; }

    TextDocument document_{{"BT /F1 10 Tf 100 700 Td (aa bb cc dd) Tj ET"}};
    std::shared_ptr<TextBlock> block;
};

TEST_F(TextBlockTest, ExtractedBlockKeepsTheWordsWhereTheyWereDrawn)
{
    EXPECT_EQ(Paragraph().lineStarts, std::vector<std::int32_t>{0});
    EXPECT_NEAR(OriginX(0), 100, 0.01);
    EXPECT_NEAR(Paragraph().words[0].parts[0].phrase->GetRenderingMatrix().f, 700, 0.01);
    EXPECT_NEAR(OriginX(1), 100 + Advance(0), 0.01);
    // The last word got a separator of its own, in no text object.
    const TextLocation& made = Paragraph().words[3].separator;
    EXPECT_TRUE(made.syntheticPhrase);
    EXPECT_EQ(made.anchor, Paragraph().words[3].parts[0].phrase);
    EXPECT_EQ(block->CollectElements(false).size() + 1, block->CollectElements(true).size());
    EXPECT_EQ(block->GetText(u"|"), u"aa bb cc dd |");
}

TEST_F(TextBlockTest, LinesBreakAtTheWidthAndTheBlockNeverShrinks)
{
    // Room for two words and the first's separator.
    const float width = Advance(0) + Paragraph().words[1].GetWidth() + 0.001f;
    block->width = width;
    block->height = 0;
    block->Layout(false);
    EXPECT_EQ(Paragraph().lineStarts, (std::vector<std::int32_t>{0, 2}));
    EXPECT_FLOAT_EQ(block->width, width);
    EXPECT_NEAR(OriginX(2), block->x, 0.01);
    const float lineHeight = Paragraph().words[0].GetAscent() - Paragraph().words[0].GetDescent();
    EXPECT_NEAR(Paragraph().height, 2 * lineHeight, 0.01);
    // A width below the widest word widens the block to it; removing the
    // words leaves the size as it was.
    block->width = 1;
    block->Layout(false);
    EXPECT_GE(block->width, Advance(0));
    const float height = block->height;
    const float widened = block->width;
    Paragraph().words.clear();
    block->Layout(false);
    EXPECT_EQ(block->width, widened);
    EXPECT_EQ(block->height, height);
}

TEST_F(TextBlockTest, SpacingModesAndIndents)
{
    const float natural = Paragraph().words[0].GetAscent() - Paragraph().words[0].GetDescent();
    struct Case {
        std::int32_t mode;
        float spacing;
        float expected;
    };
    for (const Case& c : {Case{0, 1.5f, 1.5f * natural}, Case{1, 12.0f, 12.0f}, Case{7, 3.0f, natural}}) {
        Paragraph().lineSpacingMode = c.mode;
        Paragraph().lineSpacing = c.spacing;
        block->Layout(false);
        EXPECT_NEAR(Paragraph().height, c.expected, 1e-3) << c.mode;
    }
    // A hanging indent: the first line at leftIndent, the others further in.
    Paragraph().lineSpacingMode = 0;
    Paragraph().lineSpacing = 1;
    Paragraph().leftIndent = 5;
    Paragraph().firstLineIndent = -10;
    block->width = 5 + Advance(0) + Paragraph().words[1].GetWidth() + 0.001f;
    block->Layout(false);
    ASSERT_GE(Paragraph().lineStarts.size(), 2u);
    EXPECT_EQ(Paragraph().lineStarts[1], 2);
    EXPECT_NEAR(OriginX(0), block->x + 5, 0.01);
    EXPECT_NEAR(OriginX(2), block->x + 15, 0.01);
}

// Laying out again recomputes every position in single precision; a phrase
// within a hundredth of a point of its place is left where it is, so that
// unchanged text keeps the very positions the page gave it, while one
// further off is moved back.
TEST_F(TextBlockTest, LayoutLeavesAPhraseThatIsAlmostInPlace)
{
    struct Case {
        float offset;
        bool moved;
    };
    CPhrase& phrase = *Paragraph().words[1].parts[0].phrase;
    const Math::Matrix start = phrase.GetRenderingMatrix();
    phrase.MoveOriginTo({start.e - 3, start.f - 3});
    block->Layout(false);
    const Math::Matrix placed = phrase.GetRenderingMatrix();
    for (const Case& c : {Case{0.004f, false}, Case{-0.009f, false}, Case{0.05f, true}, Case{-3.0f, true}}) {
        phrase.MoveOriginTo({placed.e + c.offset, placed.f + c.offset});
        block->Layout(false);
        const Math::Matrix after = phrase.GetRenderingMatrix();
        SCOPED_TRACE(c.offset);
        if (c.moved) {
            EXPECT_NEAR(after.e, placed.e, 1e-3);
            EXPECT_NEAR(after.f, placed.f, 1e-3);
        } else {
            EXPECT_NEAR(after.e, placed.e + c.offset, 1e-4);
            EXPECT_NEAR(after.f, placed.f + c.offset, 1e-4);
        }
    }
}

// Character spacing is in unscaled text space and moves the pen after every
// glyph, the separator's too: a font without a space gets a separator of no
// width, which negative spacing advances backwards. Laying the block out must
// leave each later run where its Td or Tm put it (where mutool trace has its
// glyphs), whatever spacing an earlier run had.
TEST(TextBlockPlacing, RunsAfterCharacterSpacingStayWhereTheContentPutThem)
{
    struct Case {
        const char* content;
        std::vector<float> origins; // x of each run's first glyph, in order
    };
    const std::vector<Case> cases = {
        // Type 3 font without a space, negative spacing, then a run moved by Td.
        {"BT /F4 10 Tf 100 700 Td -0.5 Tc (aa) Tj 12 0 Td 0 Tc (mm) Tj ET", {100, 112}},
        // The same in a scaled text matrix: the error grew with the scale.
        {"BT /F4 1 Tf 10 0 0 10 100 700 Tm -0.05 Tc (aa) Tj 1.2 0 Td 0.02 Tc (mm) Tj ET", {100, 112}},
        // Three runs with the spacing kept: nothing adds up along the line.
        {"BT /F4 10 Tf 100 700 Td -0.5 Tc (aa) Tj 12 0 Td (mm) Tj 22 0 Td (a) Tj ET", {100, 112, 134}},
        // A run placed by Tm after one with spacing, under horizontal scaling.
        {"BT /F4 10 Tf 200 Tz 100 700 Td -0.5 Tc (aa) Tj 1 0 0 1 126 700 Tm 0 Tc (mm) Tj ET", {100, 126}},
        // TJ with spacing, then a Td run.
        {"BT /F4 10 Tf 100 700 Td -1 Tc [(a) 200 (a)] TJ 10 0 Td 0 Tc (m) Tj ET", {100, 110}},
        // Helvetica has a space; positive spacing, then a Td run.
        {"BT /F1 10 Tf 100 700 Td 1 Tc (aa) Tj 15 0 Td 0 Tc (bb) Tj ET", {100, 115}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        TextDocument document({c.content});
        ASSERT_TRUE(document.Opened());
        std::vector<float> origins;
        for (const auto& block : document.Blocks(0)) {
            for (const auto& paragraph : block->paragraphs) {
                for (const auto& word : paragraph.words) {
                    if (word.HasParts())
                        origins.push_back(word.parts[0].phrase->GetRenderingMatrix().e);
                }
            }
        }
        std::sort(origins.begin(), origins.end());
        ASSERT_EQ(origins.size(), c.origins.size());
        for (std::size_t i = 0; i < origins.size(); ++i)
            EXPECT_NEAR(origins[i], c.origins[i], 0.005) << "run " << i;
    }
}

// A space draws nothing: a separator in a larger font (typed in a fallback
// font) leaves the line as high as its characters; a word that is only a
// separator is as high as its space.
TEST_F(TextBlockTest, SeparatorCountsInTheLineHeightOnlyWithoutCharacters)
{
    block->width = 400;
    block->Layout(false);
    const float height = Paragraph().height;
    CPhrase& space = *Paragraph().words[0].separator.character.phrase;
    space.ScaleToFontSize(30);
    space.UpdateAdvances();
    block->Layout(false);
    EXPECT_NEAR(Paragraph().height, height, 1e-3);
    Paragraph().words[0].parts.clear();
    block->Layout(false);
    EXPECT_GT(Paragraph().height, height + 5);
}

TEST_F(TextBlockTest, RightAlignedLineEndsAtTheRightEdge)
{
    block->width = 400;
    Paragraph().alignment = 1;
    Paragraph().rightIndent = 20;
    block->Layout(false);
    const TextWord& last = Paragraph().words[3];
    const float end = last.parts[0].phrase->GetRenderingMatrix().e + last.GetAdvance();
    EXPECT_NEAR(end, block->x + 400 - 20, 0.01);
}

TEST(TextBlockFrames, PointsBetweenBlockAndPage)
{
    TextBlock turned({0, 0}, 10, 90, false);
    const Math::Point up = turned.PointToPage({1, 0});
    EXPECT_NEAR(up.x, 0, 1e-6);
    EXPECT_NEAR(up.y, 1, 1e-6);
    TextBlock flipped({0, 0}, 10, 0, true);
    const Math::Point down = flipped.PointToPage({0, 1});
    EXPECT_NEAR(down.y, -1, 1e-6);
    for (const TextBlock& block : {TextBlock({0, 0}, 1, 30, true), TextBlock({0, 0}, 1, 270, false)}) {
        const Math::Point back = block.PointFromPage(block.PointToPage({3, 4}));
        EXPECT_NEAR(back.x, 3, 1e-4);
        EXPECT_NEAR(back.y, 4, 1e-4);
    }
    // A block at (10, 100) of 50 x 20, turned by 90: its page box.
    TextBlock box({10, 100}, 50, 90, false);
    const Math::Rectangle bounds = box.RectToQuad({10, 80, 60, 100}).GetBoundingRect();
    EXPECT_NEAR(bounds.x1, -100, 1e-4);
    EXPECT_NEAR(bounds.x2, -80, 1e-4);
    EXPECT_NEAR(bounds.y1, 10, 1e-4);
    EXPECT_NEAR(bounds.y2, 60, 1e-4);
}

} // namespace

/*
 * Checks how text is prepared for a worksheet cell: joining characters into runs, recognising
 * numbers, arranging texts inside a cell, finding a cell's rectangle, folding angles and replacing
 * fonts. The arrangement tests pass a list of texts and the cell's box to ArrangeCellText, which
 * changes both the list and its texts; the outcome is read from the first entry, into which the
 * others are merged. Boxes are written as left, bottom, right, top in centimetres, with y growing
 * downwards, so the bottom is the larger of the two y values.
 */
#include "TestRuns.h"
#include "xlsxout/CellText.h"

#include <gtest/gtest.h>

using namespace xlsxout_test;

TEST(CellTextRuns, SplitOnlyOnFamilySizeOrColour)
{
    TextLine line;
    TextRun bold = MakeRun(u"", u"Arial", 10);
    bold.bold = true;
    AppendCharacter(line, MakeRun(u""), u"a");
    AppendCharacter(line, bold, u"b");
    AppendCharacter(line, MakeRun(u"", u"Arial", 11), u"c");
    AppendCharacter(line, MakeRun(u"", u"Arial", 11, 0xFF0000), u"d");
    AppendCharacter(line, MakeRun(u"", u"Times", 11, 0xFF0000), u"e");
    // Five characters give four runs: bold alone does not separate "b" from "a", while the size
    // starts a run at "c", the colour at "d" and the family at "e".
    ASSERT_EQ(line.runs.size(), 4u);
    EXPECT_EQ(line.runs[0].text, u"ab");
    EXPECT_EQ(line.runs[3].text, u"e");
}

TEST(CellTextRuns, NumbersOnlyAsWritten)
{
    // A cell is a number only when a reader shows its value as the page
    // does: no comma turned into a point, no zero or sign lost.
    const struct {
        const char16_t* text;
        bool small;
    } cases[] = {{u"31", true}, {u"-4", true}, {u"-40", true}, {u"0.5", true}, {u"0", true}, {u"0.25", true},
        {u"30.125", true}, {u"0.000000000000001", true}, {u"32", false}, {u"12,5", false}, {u"1,5", false},
        {u"12,345", false}, {u"3 1", false}, {u"1 000", false}, {u"007", false}, {u"00", false}, {u"01.5", false},
        {u"0.50", false}, {u"2.", false}, {u".5", false}, {u"+3", false}, {u"-0", false}, {u"-0.0", false},
        {u"1e1", false}, {u"12.5 kg", false}, {u"", false}, {u"-", false}, {u"inf", false}, {u"nan", false},
        {u"0x1A", false}, {u"1,2,3", false}, {u"abc", false}, {u"1.0000000000000001", false}};
    // The limit lies between 31 and 32. Digits count too: 0.000000000000001 passes, but
    // 1.0000000000000001 does not, because the nearest double is 1 and the last digit would be
    // lost.
    for (const auto& c : cases)
        EXPECT_EQ(IsSmallNumberText(c.text), c.small) << Narrow(c.text);
}

namespace {

// A one-line text of height 0.5 cm between x0 and x1, top edge at top.
std::shared_ptr<TextObject> OneLine(float x0, float x1, float top, const std::u16string& word = u"word")
{
    // The bottom edge, top + 0.5, comes second in the box, and the line height equals the height
    // of the box. The tests below count gaps in units of this 0.5.
    return Text({Line({MakeRun(word)}, 0.5f)}, Box{x0, top + 0.5f, x1, top});
}

} // namespace

TEST(CellTextArrangement, HorizontalAlignment)
{
    const Box cell{0, 1, 4, 0};
    const struct {
        float x0, x1;
        int alignment;
    } cases[] = {
        {0, 4, 4},       // touching both edges: right
        {1.5f, 2.5f, 1}, // centred
        {0.2f, 1.0f, 3}, // near the left edge
        {3.0f, 3.9f, 4}, // near the right edge
    };
    // Each case builds a fresh text, because arranging writes its result into the object. The
    // centred one leaves 1.5 on both sides of the 4 wide cell.
    for (const auto& c : cases) {
        std::vector<std::shared_ptr<TextObject>> texts{OneLine(c.x0, c.x1, 0.3f)};
        ArrangeCellText(texts, cell);
        EXPECT_EQ(texts.front()->horizontalAlignment, c.alignment) << c.x0 << ".." << c.x1;
    }
}

TEST(CellTextArrangement, MergedTextsWithAlignedRightEdgesAreRightAligned)
{
    const Box cell{0, 2, 4, 0};
    // The left edges differ by 0.3 while both right edges stand at 3.5. The second text starts at
    // 0.5, above the first one's bottom of 0.6, so no empty line comes between them.
    std::vector<std::shared_ptr<TextObject>> texts{
        OneLine(1.0f, 3.5f, 0.1f, u"one"), OneLine(1.3f, 3.5f, 0.5f, u"two")};
    ArrangeCellText(texts, cell);
    ASSERT_EQ(texts.size(), 1u);
    const TextObject& merged = *texts.front();
    ASSERT_EQ(merged.lines.size(), 2u);
    EXPECT_EQ(merged.lines[1].runs.front().text, u"two");
    EXPECT_EQ(merged.horizontalAlignment, 4);
    // The merged box covers both texts: its left edge and top come from the first, its bottom of
    // 0.5 + 0.5 = 1.0 from the second.
    EXPECT_FLOAT_EQ(merged.bounds.x0, 1.0f);
    EXPECT_FLOAT_EQ(merged.bounds.y0, 1.0f);
    EXPECT_FLOAT_EQ(merged.bounds.y1, 0.1f);
}

TEST(CellTextArrangement, GapBetweenMergedTextsBecomesEmptyLines)
{
    const Box cell{0, 4, 4, 0};
    std::vector<std::shared_ptr<TextObject>> texts{OneLine(0, 1, 0), OneLine(0, 1, 1.5f)};
    ArrangeCellText(texts, cell);
    // (1.5 - 0.5) / 0.5 = 2 empty lines between the two.
    ASSERT_EQ(texts.front()->lines.size(), 4u);
    EXPECT_TRUE(texts.front()->lines[1].runs.empty());
    EXPECT_TRUE(texts.front()->lines[2].runs.empty());
}

TEST(CellTextArrangement, VerticalAlignmentAndLeadingLines)
{
    // Three line heights below the top with a large bottom gap: top, and
    // no empty lines enter the value.
    {
        std::vector<std::shared_ptr<TextObject>> texts{OneLine(0.1f, 1, 1.5f)};
        ArrangeCellText(texts, Box{0, 6, 4, 0});
        EXPECT_EQ(texts.front()->verticalAlignment, 0);
        ASSERT_EQ(texts.front()->lines.size(), 1u);
        EXPECT_FALSE(texts.front()->lines[0].runs.empty());
    }
    // In the lower part of a tall cell, clear of the bottom edge: bottom.
    {
        // The text spans 4.0 to 4.5 in a cell 6 high, which leaves 4.0 above it and 1.5 below.
        std::vector<std::shared_ptr<TextObject>> texts{OneLine(0.1f, 1, 4.0f)};
        ArrangeCellText(texts, Box{0, 6, 4, 0});
        EXPECT_EQ(texts.front()->verticalAlignment, 2);
        EXPECT_EQ(texts.front()->lines.size(), 1u);
    }
    // Turned by 90 degrees in the upper half of a tall cell.
    {
        // Turned text runs along y, so the line height of 0.4 is the width of the box and not its
        // height of 2. It has 0.5 free above and 5.5 below.
        auto turned = Text({Line({MakeRun(u"up")}, 0.4f)}, Box{1, 2.5f, 1.4f, 0.5f});
        turned->rotation = 90;
        std::vector<std::shared_ptr<TextObject>> texts{turned};
        ArrangeCellText(texts, Box{0, 8, 4, 0});
        EXPECT_EQ(texts.front()->verticalAlignment, 0);
        EXPECT_EQ(texts.front()->lines.size(), 1u);
    }
    // Centred vertically.
    {
        // The text spans 0.75 to 1.25, leaving 0.75 both above and below.
        std::vector<std::shared_ptr<TextObject>> texts{OneLine(0.1f, 1, 0.75f)};
        ArrangeCellText(texts, Box{0, 2, 4, 0});
        EXPECT_EQ(texts.front()->verticalAlignment, 1);
    }
    // Sitting on the bottom edge.
    {
        std::vector<std::shared_ptr<TextObject>> texts{OneLine(0.1f, 1, 1.5f)};
        ArrangeCellText(texts, Box{0, 2, 4, 0});
        EXPECT_EQ(texts.front()->verticalAlignment, 2);
    }
}

TEST(CellTextArrangement, IndentAndNumberFlag)
{
    std::vector<std::shared_ptr<TextObject>> texts{OneLine(0.3f, 1, 0, u"12.5")};
    ArrangeCellText(texts, Box{0, 0.5f, 4, 0});
    EXPECT_EQ(texts.front()->horizontalAlignment, 3);
    EXPECT_EQ(texts.front()->indent, 1); // trunc(0.3 x 3.5)
    EXPECT_TRUE(texts.front()->smallNumber);

    // An empty list has no first text to merge into or align, so the call must leave it as it is.
    std::vector<std::shared_ptr<TextObject>> none;
    ArrangeCellText(none, Box{});
    EXPECT_TRUE(none.empty());
}

TEST(CellTextArrangement, LineWithoutHeightAddsNoLines)
{
    auto flat = Text({Line({MakeRun(u"a")}, 0.0f)}, Box{0.1f, 5, 1, 3});
    // From the first bottom at 5 to the second top at 40 there is a gap of 35. Divided by a line
    // height of 0 it would give no finite count, so the texts are merged with no empty lines and
    // two lines remain.
    std::vector<std::shared_ptr<TextObject>> texts{flat, Text({Line({MakeRun(u"b")}, 0.0f)}, Box{0.1f, 50, 1, 40})};
    ArrangeCellText(texts, Box{0, 60, 4, 0});
    EXPECT_EQ(texts.front()->lines.size(), 2u);
}

TEST(CellRectTest, EveryIndexIsChecked)
{
    TableObject table;
    table.columnBoundaries = {0, 1, 2};
    table.rowBoundaries = {0, 1};
    // The first pair of numbers picks from the row boundaries and the second pair from the column
    // boundaries, so this cell reaches column boundary 2 and row boundary 1.
    const Box inside = CellRect(table, {0, 1, 0, 2});
    EXPECT_FLOAT_EQ(inside.x1, 2);
    EXPECT_FLOAT_EQ(inside.y0, 1);
    // Each position goes one past the end of a list at a single place: 2 for the two row
    // boundaries, 3 for the three column boundaries. The answer is then a box of zeros instead of
    // a read outside the list.
    const CellPosition outside[] = {{2, 1, 0, 1}, {0, 2, 0, 1}, {0, 1, 3, 1}, {0, 1, 0, 3}};
    for (const CellPosition& position : outside) {
        const Box box = CellRect(table, position);
        EXPECT_EQ(box.x0, 0);
        EXPECT_EQ(box.x1, 0);
        EXPECT_EQ(box.y0, 0);
        EXPECT_EQ(box.y1, 0);
    }
}

TEST(FreeTextHelpers, AngleFolding)
{
    // The expected values follow from taking the page's angle off the block's, bringing the rest
    // into -180..180 and limiting it to -90..90. So 200 becomes -160 and then -90, and 180 on a
    // page turned by 90 stays at 90.
    const struct {
        float block, page, folded;
    } cases[] = {{135, 0, 90}, {45, 0, 45}, {-135, 0, -90}, {200, 0, -90}, {-200, 0, 90}, {180, 90, 90}, {90, 0, 90},
        {-90, 0, -90}, {360, 0, 0}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(FoldFreeTextAngle(c.block, c.page), c.folded) << c.block << " on " << c.page;
}

TEST(FreeTextHelpers, FontFactorsAndSubstitution)
{
    EXPECT_FLOAT_EQ(FontHeightFactor("Helvetica"), 0.1f);
    EXPECT_FLOAT_EQ(FontHeightFactor("DilleniaUPC"), 1.2f);
    EXPECT_FLOAT_EQ(FontHeightFactor("Gabriola"), 0.37f);
    // Names are matched with their case: "Helvetica" has a factor, "helvetica" gets 0.
    EXPECT_FLOAT_EQ(FontHeightFactor("helvetica"), 0.0f);

    const std::vector<std::u16string> installed{u"DejaVu Sans"};
    // Being absent from the installed list is not enough to be replaced: "Times" and "courier" are
    // kept, while "Courier" and an unknown family become Times New Roman.
    const struct {
        const char16_t* family;
        const char16_t* written;
    } cases[] = {{u"DejaVu Sans", u"DejaVu Sans"}, {u"Times", u"Times"}, {u"courier", u"courier"},
        {u"Courier", u"Times New Roman"}, {u"Nowhere Sans", u"Times New Roman"}};
    for (const auto& c : cases) {
        TextRun run = MakeRun(u"x", c.family);
        SubstituteFont(run, installed, c.family);
        EXPECT_EQ(run.family, c.written) << Narrow(c.family);
    }
}

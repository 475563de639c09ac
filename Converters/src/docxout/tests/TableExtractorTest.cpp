// The Word table extractor: the grid from exact cell edges, the cell
// matrix with spans and vertical merges, borders taken by the page
// rotation, the alignment of turned cell text, and tables written from it.
#include "docxout/TableExtractor.h"

#include "converter/CellBorder.h"
#include "docx/GlobalContext.h"
#include "docx/TableWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace table_extractor {

using Converter::BorderParams;
using Converter::Cell;
using Converter::CellBackground;
using Converter::EachSideParamsBorder;
using Converter::Table;
using Converter::TableExtractor;

// Borders told apart by colour: left 1, top 2, right 3, bottom 4.
std::shared_ptr<Converter::CellBorder> SideBorders()
{
    return std::make_shared<EachSideParamsBorder>(BorderParams{true, 1, 1}, BorderParams{true, 2, 1},
        BorderParams{true, 3, 1}, BorderParams{true, 4, 1});
}

// A candidate of cells given as {x1, y1, x2, y2} in PDF page space.
std::shared_ptr<Table> Candidate(const std::vector<Math::Rectangle>& cells)
{
    auto table = std::make_shared<Table>(Math::Point(0, 0));
    for (const auto& rect : cells) {
        CellBackground background;
        background.present = true;
        background.color = 0x112233;
        table->children.push_back(std::make_shared<Cell>(rect, Converter::ElementSet{}, background, SideBorders()));
    }
    table->rectangle = Math::Rectangle(0, 0, 30, 30);
    return table;
}

const Math::Matrix kIdentity(1, 0, 0, 1, 0, 0);

TEST(TableExtractor, OneCellHasOneGridCellWithAllBorders)
{
    TableExtractor extractor(nullptr);
    auto table = extractor.Extract(*Candidate({Math::Rectangle(0, 0, 10, 5)}), kIdentity, 0, {});
    EXPECT_EQ(table->rowBoundaries.size(), 2u);
    EXPECT_EQ(table->columnBoundaries.size(), 2u);
    EXPECT_EQ(table->rowCount, 1);
    EXPECT_EQ(table->columnCount, 1);
    const auto& cell = table->cells.at(0).at(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->rowSpan, 1);
    EXPECT_EQ(cell->columnSpan, 1);
    for (int side = 0; side < 4; ++side) {
        EXPECT_TRUE(cell->borders[side].present);
        EXPECT_EQ(cell->borders[side].color, side + 1);
    }
    EXPECT_TRUE(cell->shadingPresent);
    EXPECT_EQ(cell->shadingColor, 0x112233);
}

TEST(TableExtractor, NoCellsAndLastBitEdges)
{
    TableExtractor extractor(nullptr);
    auto empty = extractor.Extract(*Candidate({}), kIdentity, 0, {});
    EXPECT_TRUE(empty->rowBoundaries.empty());
    EXPECT_EQ(empty->rowCount, -1);
    EXPECT_EQ(empty->columnCount, -1);
    EXPECT_TRUE(empty->cells.empty());

    const float edge = 10;
    const float next = std::nextafter(edge, 20.0f);
    auto table = extractor.Extract(*Candidate({Math::Rectangle(0, 0, edge, 5), Math::Rectangle(next, 0, 20, 5)}),
        kIdentity, 0, {});
    EXPECT_EQ(table->columnBoundaries.size(), 4u);
    EXPECT_EQ(table->columnCount, 3);
}

TEST(TableExtractor, CellOverThreeRowsIsAVerticalMerge)
{
    TableExtractor extractor(nullptr);
    // The merged cell on the left, three single cells on the right.
    auto table = extractor.Extract(*Candidate({Math::Rectangle(0, 0, 10, 30), Math::Rectangle(10, 0, 20, 10),
                                       Math::Rectangle(10, 10, 20, 20), Math::Rectangle(10, 20, 20, 30)}),
        kIdentity, 0, {});
    ASSERT_EQ(table->rowCount, 3);
    const int states[] = {1, 2, 2};
    for (int r = 0; r < 3; ++r) {
        const auto& cell = table->cells[r][0];
        ASSERT_TRUE(cell) << r;
        EXPECT_EQ(cell->verticalMerge, states[r]) << r;
        EXPECT_TRUE(cell->borders[0].present);
        EXPECT_TRUE(cell->borders[2].present);
        EXPECT_EQ(cell->borders[1].present, r == 0) << r;
        EXPECT_EQ(cell->borders[3].present, r == 2) << r;
        EXPECT_TRUE(cell->shadingPresent);
    }
    EXPECT_EQ(table->cells[0][0]->rowSpan, 3);
}

TEST(TableExtractor, PageRotationPicksTheSourceSide)
{
    struct Case {
        int rotation;
        int sides[4];
    };
    const Case cases[] = {
        {0, {0, 1, 2, 3}}, {90, {3, 0, 1, 2}}, {180, {2, 3, 0, 1}}, {270, {1, 2, 3, 0}}, {45, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        for (int side = 0; side < 4; ++side)
            EXPECT_EQ(TableExtractor::SourceSide(side, c.rotation), c.sides[side]) << c.rotation << " " << side;
    }
    TableExtractor extractor(nullptr);
    auto table = extractor.Extract(*Candidate({Math::Rectangle(0, 0, 10, 5)}), kIdentity, 90, {});
    // The left border is the framework cell's bottom one.
    EXPECT_EQ(table->cells[0][0]->borders[0].color, 4);
}

TEST(TableExtractor, BorderWidthInOutputUnits)
{
    TableExtractor extractor(nullptr);
    auto table =
        extractor.Extract(*Candidate({Math::Rectangle(0, 0, 10, 5)}), Math::Matrix(0.5f, 0, 0, 0.5f, 0, 0), 0, {});
    EXPECT_FLOAT_EQ(table->cells[0][0]->borders[0].width, 0.5f);
}

TEST(TableExtractor, CellsOutsideTheGridAreLeftOut)
{
    // A grid made by hand that lacks some of the cells' edges.
    Converter::TableObject table(Math::Rectangle(0, 20, 20, 0));
    table.rowBoundaries = {0, 10, 20};
    table.columnBoundaries = {0, 10, 20};
    table.rowCount = 2;
    table.columnCount = 2;
    auto candidate = Candidate({
        // Its lower edge is no boundary: it would reach past the rows.
        Math::Rectangle(0, 10, 10, 25),
        // Its right edge is no boundary.
        Math::Rectangle(10, 0, 15, 10),
        Math::Rectangle(0, 0, 10, 10),
    });
    Converter::CellList cells;
    candidate->CollectCells(cells);
    TableExtractor extractor(nullptr);
    extractor.BuildCells(cells, table, kIdentity, 0, {});
    ASSERT_EQ(table.cells.size(), 2u);
    EXPECT_TRUE(table.cells[0][0]);
    EXPECT_FALSE(table.cells[0][1]);
    EXPECT_FALSE(table.cells[1][0]);
    EXPECT_FALSE(table.cells[1][1]);
    EXPECT_FALSE(TableExtractor::LocateCell(table, Math::Rectangle(0, 10, 10, 25), kIdentity));
}

TEST(TableExtractor, ACellStartingInsideASpanDropsItsRow)
{
    TableExtractor extractor(nullptr);
    // Row 0: a cell over both columns and, overlapping it, one in the
    // second column.
    auto table = extractor.Extract(*Candidate({Math::Rectangle(0, 0, 20, 10), Math::Rectangle(10, 0, 20, 10),
                                       Math::Rectangle(0, 10, 10, 20), Math::Rectangle(10, 10, 20, 20)}),
        kIdentity, 0, {});
    Converter::WordConverter::GlobalContext context;
    const std::u16string text = Converter::WordConverter::TableWriter(context).WriteTable(*table);
    size_t rows = 0;
    for (size_t at = text.find(u"<w:tr>"); at != std::u16string::npos; at = text.find(u"<w:tr>", at + 1))
        ++rows;
    EXPECT_EQ(rows, 1u);
}

TEST(CellText, AlignmentOfATurnedSingleLine)
{
    struct Case {
        float angle;
        float cellBottom, cellTop, textBottom, textTop;
        int alignment;
    };
    const Case cases[] = {
        // 2 above the bottom, 20 below the top, height 10.
        {90, 0, 32, 2, 12, 1},
        {90, 0, 30, 9, 19, 2},
        {-90, 0, 32, 20, 30, 1},
        {-90, 0, 32, 2, 12, 0},
        {45, 0, 32, 2, 12, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Converter::CellTextAlignment(c.angle, c.cellBottom, c.cellTop, c.textBottom, c.textTop), c.alignment)
            << c.angle << " " << c.textBottom;
}

} // namespace table_extractor

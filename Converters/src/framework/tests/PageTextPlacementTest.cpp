// Where the page's text goes once the tables are found: runs into the cells
// that contain them (unless a background painted later hides them), cell
// text covered by a picture or turned off the page's axes out to the page
// text, overlapping strata thinned, tables without text or with too many
// columns dropped, their text kept as page text.
#include "converter/CellBorder.h"
#include "converter/CellTextParamAnalyser.h"
#include "converter/PageTextPlacement.h"
#include "converter/TablePrepass.h"

#include "text/TextBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace page_text_placement_test {

using Converter::Cell;
using Converter::CellTextRecord;
using Converter::CellTextRecordList;
using Converter::Table;
using Converter::TextBlockPtr;

// A block without words whose own rectangle and box run from (x0, y0) to
// (x1, y1).
class BoxedBlock : public Core::TextBlock {
public:
    // The base gets the corner (x0, y1) and a width, but no height, so the height is set in the
    // body. Corners (10, 5) and (40, 15) give a block placed at (10, 15), 30 wide and 10 high.
    BoxedBlock(float x0, float y0, float x1, float y1)
        : TextBlock(Math::Point(x0, y1), x1 - x0, 0, false), box_(x0, y0, x1, y1)
    {
        height = y1 - y0;
    }
    // Returns the given box as it is. The rotation does not enter into it, so a block turned by 45
    // keeps the box it was made with.
    Math::Rectangle GetBoundingBox() const override { return box_; }

private:
    Math::Rectangle box_;
};

TextBlockPtr Block(float x0, float y0, float x1, float y1, float rotation = 0)
{
    auto block = std::make_shared<BoxedBlock>(x0, y0, x1, y1);
    block->rotation = rotation;
    return block;
}

// A run of text whose box is given; it holds no phrases.
class BoxStore : public Converter::PhrasesStoreWrapper {
public:
    // The sequence number goes to the base class; it is the value that is weighed against a cell's
    // background and kept as the record's lowest sequence.
    BoxStore(int sequence, const Math::Rectangle& box) : PhrasesStoreWrapper(sequence), box_(box) {}
    Math::Rectangle GetBoundingBox() override { return box_; }

private:
    Math::Rectangle box_;
};

// Makes a cell that owns no page elements and has the same drawn border on all its sides. Without
// a background argument the cell gets a default one, which hides no text in these tests.
std::shared_ptr<Cell> MakeCell(float x0, float y0, float x1, float y1, Converter::CellBackground background = {})
{
    const Converter::BorderParams drawn{true, 0, 1};
    return std::make_shared<Cell>(Math::Rectangle(x0, y0, x1, y1), Converter::ElementSet{}, background,
        std::make_shared<Converter::OneParamBorder>(drawn));
}

// A table of one row whose cells have the given left edges and a last
// right edge, 20 points high.
std::shared_ptr<Table> RowTable(const std::vector<float>& edges)
{
    auto table = std::make_shared<Table>(Math::Point(edges.front(), 20));
    auto row = std::make_shared<Converter::Row>(Math::Rectangle(edges.front(), 0, edges.back(), 20));
    // There is one more edge than there are cells: {0, 100, 200} makes the cells 0 to 100 and 100
    // to 200. A single edge would make a row without cells.
    for (size_t i = 0; i + 1 < edges.size(); ++i)
        row->children.push_back(MakeCell(edges[i], 0, edges[i + 1], 20));
    table->children.push_back(row);
    // Has to come after the row is attached, as the box is worked out from the table's content.
    table->ComputeBoundingBox();
    return table;
}

// Gives one record per cell, in the order of the tables and of the cells within them, so tests can
// address a cell by its position. The tables must be complete before this call.
CellTextRecordList Records(const Converter::TableLayerList& tables)
{
    CellTextRecordList records;
    Converter::CollectCellRecords(tables, records);
    return records;
}

TEST(AssignStoresToCellsTest, ARunGoesToTheFirstCellThatContainsIt)
{
    const Core::TextOrientationKey upright;
    struct Case {
        const char* name;
        Math::Rectangle store;
        int sequence;
        // The record that takes it, -1 for none.
        int taker;
    };
    Converter::CellBackground paintedAt5{true, 0xFF0000, 5};
    // The row's cells become records 0 to 2 and the nested table's cell record 3. Cells 1 and 2
    // overlap between 100 and 200, so a run that the painted cell refuses still has another cell
    // that contains it.
    const Converter::TableLayerList tables = [&] {
        auto table = std::make_shared<Table>(Math::Point(0, 100));
        auto row = std::make_shared<Converter::Row>(Math::Rectangle(0, 0, 300, 100));
        // Stored top first: containment takes either y order.
        row->children.push_back(MakeCell(0, 100, 100, 0));
        row->children.push_back(MakeCell(100, 0, 200, 100, paintedAt5));
        row->children.push_back(MakeCell(100, 0, 300, 100));
        table->children.push_back(row);
        // A table nested in the first cell, listed after it.
        return Converter::TableLayerList{{table, 1}, {RowTable({20, 60}), 2}};
    }();
    // The background was painted at 5, so the run at 6 lies on top of it and goes to record 1,
    // while the run at 4 would be hidden and goes to record 2. The last run lies inside both
    // record 0 and record 3, and the nested cell gets it.
    const Case cases[] = {
        {"inside the first cell", {10, 10, 50, 20}, 3, 0},
        {"exactly the first cell's rectangle", {0, 0, 100, 100}, 3, 0},
        {"across two cells", {90, 10, 110, 20}, 3, -1},
        {"drawn after the background", {110, 10, 150, 20}, 6, 1},
        {"drawn before the background goes on to the next cell", {110, 10, 150, 20}, 4, 2},
        {"outside every cell", {400, 10, 450, 20}, 3, -1},
        {"in the nested table's cell", {25, 5, 50, 15}, 3, 3},
    };
    for (const Case& c : cases) {
        // Records are collected anew for each case, because assigning a run changes them; the
        // tables themselves are shared by all cases.
        CellTextRecordList records = Records(tables);
        Converter::StoreList stores{std::make_shared<BoxStore>(c.sequence, c.store)};
        Converter::AssignStoresToCells(stores, upright, records);
        for (size_t i = 0; i < records.size(); ++i) {
            const bool took = static_cast<int>(i) == c.taker;
            EXPECT_EQ(records[i].pending.size(), took ? 1u : 0u) << c.name << " record " << i;
            // A record that took no run keeps -1 as its lowest sequence.
            EXPECT_EQ(records[i].lowestSequence, took ? c.sequence : -1) << c.name;
        }
        // A run that found a cell leaves the list, and one that found none stays in it for the
        // page text.
        EXPECT_EQ(stores.size(), c.taker < 0 ? 1u : 0u) << c.name;
    }
}

TEST(AssignStoresToCellsTest, ACellKeepsTheLowestSequenceNumberOfItsRuns)
{
    CellTextRecordList records = Records({{RowTable({0, 100}), 1}});
    // The lowest number, 4, stands in the middle, so keeping simply the first or the last number
    // seen would fail here.
    Converter::StoreList stores{std::make_shared<BoxStore>(9, Math::Rectangle(10, 5, 20, 15)),
        std::make_shared<BoxStore>(4, Math::Rectangle(30, 5, 40, 15)),
        std::make_shared<BoxStore>(7, Math::Rectangle(50, 5, 60, 15))};
    Converter::AssignStoresToCells(stores, {}, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].lowestSequence, 4);
    EXPECT_EQ(records[0].pending.size(), 3u);
    EXPECT_TRUE(stores.empty());
}

TEST(MoveCoveredCellTextTest, OnlyWhatIsDrawnBetweenTableAndTextPushesItOut)
{
    struct Case {
        const char* name;
        int tableLayer;
        int textLayer;
        int elementId;
        Math::Rectangle element;
        bool moved;
    };
    // What counts is whether the element's number lies between those of the table and the text, in
    // either order, and whether its box meets the text at 10 to 40. With table 10 and text 5,
    // number 7 lies between and 12 does not; number 10, the table's own, still counts. With table
    // 2 and text 8, number 5 lies between as well.
    const Case cases[] = {
        {"a picture between text and table over the text", 10, 5, 7, {0, 0, 50, 20}, true},
        {"the same picture drawn after both", 10, 5, 12, {0, 0, 50, 20}, false},
        {"a picture between them beside the text", 10, 5, 7, {60, 0, 90, 20}, false},
        {"text after the table, the picture between", 2, 8, 5, {0, 0, 50, 20}, true},
        {"on the table's own number", 10, 5, 10, {0, 0, 50, 20}, true},
    };
    for (const Case& c : cases) {
        CellTextRecordList records = Records({{RowTable({0, 100}), c.tableLayer}});
        const TextBlockPtr block = Block(10, 5, 40, 15);
        records[0].blocks[c.textLayer].push_back(block);
        std::vector<TextBlockPtr> pageText;
        Converter::MoveCoveredCellText({{c.elementId, c.element}}, records, pageText, c.tableLayer);
        EXPECT_EQ(pageText.size(), c.moved ? 1u : 0u) << c.name;
        EXPECT_EQ(records[0].blocks[c.textLayer].size(), c.moved ? 0u : 1u) << c.name;
    }
}

TEST(LayerCellTextTest, OverlappingStrataOfACellAreThinnedIntoThePageText)
{
    CellTextRecordList records = Records({{RowTable({0, 100}), 1}});
    // The small block lies wholly inside the wide one but on another stratum, while the third
    // block meets neither and so has to stay where it is.
    const TextBlockPtr wide = Block(5, 2, 95, 18);
    const TextBlockPtr small = Block(10, 5, 30, 15);
    const TextBlockPtr apart = Block(200, 5, 210, 15);
    records[0].blocks[3] = {wide, apart};
    records[0].blocks[8] = {small};
    std::vector<TextBlockPtr> pageText;
    Converter::LayerCellText(records, pageText);
    EXPECT_EQ(pageText, std::vector<TextBlockPtr>{small});
    // The block that stays shares its stratum with one that overlaps nothing, and both keep their
    // order.
    EXPECT_EQ(records[0].blocks[3], (std::vector<TextBlockPtr>{wide, apart}));
    EXPECT_TRUE(records[0].blocks[8].empty());
}

struct Finished {
    Converter::TableLayerList tables;
    std::vector<TextBlockPtr> pageText;
};

// FinishCellTexts over tables whose first cells get the given blocks.
Finished Finish(Converter::TableLayerList tables, const std::vector<std::vector<TextBlockPtr>>& firstCellText,
    std::shared_ptr<Converter::BaseCellTextParamAnalyser> analyser =
        std::make_shared<Converter::CellTextParamAnalyser>())
{
    // The records have to be collected before the tables are moved into the result below;
    // afterwards the list would have nothing left to collect from.
    CellTextRecordList records = Records(tables);
    size_t table = 0;
    for (size_t i = 0; i < records.size() && table < firstCellText.size(); ++i) {
        // A record with the same layer as the one before it is a further cell of the same table
        // and is skipped. Neighbouring tables therefore need different layers, as in the test with
        // layers 1 and 2, or the second one would get no text.
        if (i > 0 && records[i].layer == records[i - 1].layer)
            continue;
        // An empty list leaves the cell without a stratum but still uses up its turn, so the next
        // list goes to the next table.
        if (!firstCellText[table].empty())
            records[i].blocks[0] = firstCellText[table];
        ++table;
    }
    Finished finished{std::move(tables), {}};
    // The empty first argument means that no page element covers any text. The table list is
    // changed in place, so tables that are dropped are gone from the result.
    Converter::FinishCellTexts({}, finished.tables, records, finished.pageText, analyser);
    return finished;
}

std::vector<float> Edges(int columns)
{
    std::vector<float> edges;
    // The bound is inclusive because n columns need n + 1 edges: Edges(2) gives 0, 10 and 20.
    for (int i = 0; i <= columns; ++i)
        edges.push_back(10.0f * float(i));
    return edges;
}

TEST(FinishCellTextsTest, TablesWithoutTextOrWithTooManyColumnsAreDropped)
{
    struct Case {
        const char* name;
        int columns;
        bool withText;
        bool kept;
    };
    // The limit lies between the first two cases: 63 columns are kept and 64 are not, with the
    // same text in both.
    const Case cases[] = {
        {"63 columns with text", 63, true, true},
        {"64 columns with text", 64, true, false},
        {"2 columns without text", 2, false, false},
    };
    for (const Case& c : cases) {
        const TextBlockPtr block = Block(1, 5, 8, 15);
        std::vector<TextBlockPtr> text;
        if (c.withText)
            text.push_back(block);
        const Finished finished = Finish({{RowTable(Edges(c.columns)), 4}}, {text});
        EXPECT_EQ(finished.tables.size(), c.kept ? 1u : 0u) << c.name;
        const bool inPageText =
            std::find(finished.pageText.begin(), finished.pageText.end(), block) != finished.pageText.end();
        // Only the case with 64 columns moves its block out. A kept table holds on to its text,
        // and the table without text has none to give.
        EXPECT_EQ(inPageText, c.withText && !c.kept) << c.name;
    }
}

TEST(FinishCellTextsTest, WithoutTheWordAnalyserWideTablesStay)
{
    // The null analyser is the only difference from the case above that dropped 64 columns; here
    // the table stays and its first cell keeps the block.
    const Finished finished = Finish({{RowTable(Edges(64)), 4}}, {{Block(1, 5, 8, 15)}}, nullptr);
    ASSERT_EQ(finished.tables.size(), 1u);
    Converter::CellList cells;
    finished.tables[0].first->CollectCells(cells);
    EXPECT_EQ(cells[0]->text.size(), 1u);
}

TEST(FinishCellTextsTest, TextSplitIntoSubCellsKeepsItsTableAndLeavesWithIt)
{
    // Two blocks side by side in one cell become a row of two sub-cells:
    // the cell's own text list is empty, yet its table holds text.
    const TextBlockPtr left = Block(2, 5, 20, 15);
    const TextBlockPtr right = Block(60, 5, 90, 15);
    const Finished kept = Finish({{RowTable({0, 100, 200}), 4}}, {{left, right}});
    ASSERT_EQ(kept.tables.size(), 1u);
    Converter::CellList cells;
    kept.tables[0].first->CollectCells(cells);
    EXPECT_TRUE(cells[0]->text.empty());
    // The cell gets a single sub-item, the row, which holds both sub-cells. CollectCellTextBlocks
    // goes down into it and returns the blocks from left to right.
    ASSERT_EQ(cells[0]->subItems.size(), 1u);
    std::vector<TextBlockPtr> blocks;
    Converter::CollectCellTextBlocks(*cells[0], blocks);
    EXPECT_EQ(blocks, (std::vector<TextBlockPtr>{left, right}));

    // Dissolved for its 64 columns, the sub-cells' text becomes page text.
    std::vector<float> edges = Edges(64);
    // The columns grow from 10 to 100 points, so the first cell runs from 0 to 100 and again
    // contains both blocks.
    for (float& edge : edges)
        edge *= 10;
    const Finished dissolved = Finish({{RowTable(edges), 4}}, {{left, right}});
    EXPECT_TRUE(dissolved.tables.empty());
    EXPECT_EQ(dissolved.pageText, (std::vector<TextBlockPtr>{left, right}));
}

TEST(FinishCellTextsTest, TurnedTextLeavesTheCellAndTheTableWithoutTextGoes)
{
    const TextBlockPtr turned = Block(2, 5, 20, 15, 45);
    const TextBlockPtr upright = Block(2, 5, 20, 15);
    // The two tables have the same shape and differ only in the rotation of their text. The second
    // expectation on the tables looks at the layer, 2, to tell which of them is left.
    const Finished finished = Finish({{RowTable({0, 100}), 1}, {RowTable({200, 300}), 2}}, {{turned}, {upright}});
    EXPECT_EQ(finished.pageText, std::vector<TextBlockPtr>{turned});
    ASSERT_EQ(finished.tables.size(), 1u);
    EXPECT_EQ(finished.tables[0].second, 2);
}

TEST(FinishCellTextsTest, InvisibleBoundariesMoveBetweenTheTextsOrToADrawnOne)
{
    // Rows of two cells parted at x = 130; the texts of the first row end
    // at 100 and start at 140. A second row, when there is one, draws its
    // boundary at 130.
    const Converter::BorderParams drawn{true, 0, 1};
    const Converter::BorderParams hidden{};
    // The flags cover the left and right sides only; the other two sides are always drawn, so the
    // upright boundaries alone can move.
    auto cell = [&](float x0, float y0, float x1, float y1, bool leftDrawn, bool rightDrawn) {
        return std::make_shared<Cell>(Math::Rectangle(x0, y0, x1, y1), Converter::ElementSet{},
            Converter::CellBackground{},
            std::make_shared<Converter::EachSideParamsBorder>(leftDrawn ? drawn : hidden, drawn,
                rightDrawn ? drawn : hidden, drawn));
    };
    for (const bool drawnRow : {false, true}) {
        auto table = std::make_shared<Table>(Math::Point(40, 40));
        auto column = std::make_shared<Converter::Column>(Math::Rectangle(40, 0, 260, 40));
        auto first = std::make_shared<Converter::Row>(Math::Rectangle(40, 20, 260, 40));
        first->children = {cell(40, 20, 130, 40, true, false), cell(130, 20, 260, 40, false, true)};
        column->children.push_back(first);
        if (drawnRow) {
            auto second = std::make_shared<Converter::Row>(Math::Rectangle(40, 0, 260, 20));
            // This row has its boundary at the same x = 130, but drawn from both sides, and that
            // holds the hidden boundary above it in place.
            second->children = {cell(40, 0, 130, 20, true, true), cell(130, 0, 260, 20, true, true)};
            column->children.push_back(second);
        }
        table->children.push_back(column);
        CellTextRecordList records = Records({{table, 1}});
        records[0].blocks[0] = {Block(60, 25, 100, 35)};
        records[1].blocks[0] = {Block(140, 25, 180, 35)};
        Converter::TableLayerList tables{{table, 1}};
        std::vector<TextBlockPtr> pageText;
        Converter::FinishCellTexts({}, tables, records, pageText, std::make_shared<Converter::CellTextParamAnalyser>());
        ASSERT_EQ(tables.size(), 1u);
        // Without a drawn boundary the line goes halfway between the texts, (100 + 140) / 2 = 120.
        // With one it stays at 130.
        const float expected = drawnRow ? 130.0f : 120.0f;
        // A cell's rectangle may store its x values in either order, so the larger one is taken as
        // the right edge here and the smaller one as the left edge below.
        EXPECT_FLOAT_EQ(std::max(records[0].cell->rectangle.x1, records[0].cell->rectangle.x2), expected);
        EXPECT_FLOAT_EQ(std::min(records[1].cell->rectangle.x1, records[1].cell->rectangle.x2), expected);
    }
}

// An analyser whose output format takes no text in cells.
class NoTextInCells : public Converter::CellTextParamAnalyser {
public:
    bool AllowsTextInCells() override { return false; }
};

TEST(FinishCellTextsTest, AFormatWithoutCellTextGetsItAsPageText)
{
    const TextBlockPtr block = Block(2, 5, 20, 15);
    const Finished finished = Finish({{RowTable({0, 100}), 1}}, {{block}}, std::make_shared<NoTextInCells>());
    // The table stays although its only cell ends up without text, unlike a table that had no text
    // to begin with.
    ASSERT_EQ(finished.tables.size(), 1u);
    EXPECT_EQ(finished.pageText, std::vector<TextBlockPtr>{block});
    Converter::CellList cells;
    finished.tables[0].first->CollectCells(cells);
    EXPECT_TRUE(cells[0]->text.empty());
}

TEST(FinishCellTextsTest, HundredsOfStackedBlocksInACellLeaveOne)
{
    // Thinned below the bound, left to the cell's first-line rule above it:
    // either way one block stays.
    for (const size_t count : {Converter::kMaxLayeredCellBlocks, size_t{3000}}) {
        // The left edges run from 2 to 5 and the right edges from 40 to 44, all at the same
        // height, so any two of these blocks overlap.
        std::vector<TextBlockPtr> stacked;
        for (size_t i = 0; i < count; ++i)
            stacked.push_back(Block(2 + float(i % 7) * 0.5f, 5, 40 + float(i % 5), 15));
        const Finished finished = Finish({{RowTable({0, 100}), 1}}, {stacked});
        ASSERT_EQ(finished.tables.size(), 1u);
        Converter::CellList cells;
        finished.tables[0].first->CollectCells(cells);
        EXPECT_EQ(cells[0]->text.size(), 1u) << count;
        // All the other blocks must turn up in the page text, so neither way of thinning may lose
        // one.
        EXPECT_EQ(finished.pageText.size(), stacked.size() - 1) << count;
    }
}

} // namespace page_text_placement_test

// Tables from rulings: coordinate snapping, crossings, whole pages of
// drawings through the pre-pass (tables, merged and nested cells, borders,
// backgrounds, redrawn leftovers) and the limits that keep crafted pages
// cheap.
#include "converter/BaseConverter.h"
#include "converter/CellBorder.h"
#include "converter/TableExtraction.h"
#include "converter/TableGrid.h"
#include "converter/TablePrepass.h"
#include "converter/VectorImageAnalysis.h"

#include "content/Clip_Objects.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "graphics/Color.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace table_grid_test {

using Converter::GridPosition;
using Converter::RulingGrid;
using Converter::RulingGroup;
using Core::VectorImage;

// Builds one page drawing: the callback appends the path, and the colours are 0xRRGGBB. The state
// is filled in before the VectorImage is made from it, so line width and colours have to be given
// here and not changed afterwards.
std::shared_ptr<VectorImage> Drawing(int32_t paint, const std::function<void(VectorImage&)>& path,
    uint32_t stroke = 0x000000, uint32_t fill = 0x000000, float width = 1)
{
    Core::CElement_Graphics_State state;
    state.lineWidth = width;
    state.strokeColor = Core::Color::FromRgbValue(stroke);
    state.fillColor = Core::Color::FromRgbValue(fill);
    auto drawing = std::make_shared<VectorImage>(state);
    drawing->paintOperator = paint;
    path(*drawing);
    return drawing;
}

void Line(VectorImage& d, float x0, float y0, float x1, float y1)
{
    d.MoveTo(x0, y0);
    d.LineTo(x1, y1);
}

// Horizontal lines at `ys` across [x0, x1] and vertical ones at `xs` across
// [y0, y1].
std::function<void(VectorImage&)> Lattice(std::vector<float> xs, std::vector<float> ys)
{
    // The lists are captured by value, so the returned function can outlive the call. Both must be
    // non-empty and in ascending order, because their first and last entries give the extent of
    // the crossing lines. Three xs and three ys make 2 x 2 cells.
    return [xs, ys](VectorImage& d) {
        for (float y : ys)
            Line(d, xs.front(), y, xs.back(), y);
        for (float x : xs)
            Line(d, x, ys.front(), x, ys.back());
    };
}

// What one run of the pre-pass reads and fills, kept together so that a test can look at the
// tables, the changed sequence and the ruling count afterwards.
struct Page {
    Converter::PageContext context;
    std::vector<std::shared_ptr<Core::PageElement>> detached;
    Converter::PrepassReport report;
};

// Runs the pre-pass on a page holding just these elements, in this order. The order counts as
// paint order, which decides later which border wins and where leftovers are put back.
std::unique_ptr<Page> RunPrepass(const std::vector<std::shared_ptr<Core::PageElement>>& elements)
{
    auto page = std::make_unique<Page>();
    page->context.sequence = std::make_shared<Core::PageElementSequence>();
    for (const auto& element : elements)
        page->context.sequence->Add(element);
    // Table detection only: the text step would drop these tables, which
    // hold no text.
    Converter::PrepassObjects objects;
    Converter::FindPageTables(page->context, page->detached, true, false, objects, &page->report);
    return page;
}

Converter::CellList Cells(const Converter::Table& table)
{
    Converter::CellList cells;
    // CollectCells is not a const method, while tests hold tables by const reference; the cast
    // bridges that.
    const_cast<Converter::Table&>(table).CollectCells(cells);
    return cells;
}

// Makes the ruling group of a single line the way the extraction does, but from a primitive
// written by hand, so grid tests can choose exact coordinates.
RulingGroup Segment(float x0, float y0, float x1, float y1)
{
    // The owner's path stays empty; the geometry comes from `primitives` alone.
    const auto owner = Drawing(VectorImage::Stroke, [](VectorImage&) {});
    Converter::VectorImagePrimitives primitives;
    primitives.segments.push_back({x0, y0, x1, y1});
    Converter::VectorImageWrapper wrapper(owner, primitives, false, 0);
    std::vector<RulingGroup> groups;
    Converter::CollectSegmentPoints(wrapper, groups);
    // `at` throws if no group was collected, which ends the test instead of reading past the
    // vector.
    return groups.at(0);
}

TEST(RulingGridTest, CloseCoordinatesMergeOntoTheFirstKeptOne)
{
    struct Case {
        std::vector<float> coordinates;
        std::vector<float> columns;
        std::vector<float> rows;
    };
    // Columns keep the leftmost of a chain, rows the topmost; each
    // coordinate is compared with the last one kept.
    const Case cases[] = {
        {{100.0f, 101.9f}, {100.0f}, {101.9f}},
        {{100.0f, 102.1f}, {100.0f, 102.1f}, {100.0f, 102.1f}},
        {{100.0f, 101.5f, 103.0f}, {100.0f, 103.0f}, {100.0f, 103.0f}},
    };
    for (const Case& c : cases) {
        std::vector<RulingGroup> groups;
        // The lines run from -500 to -400 on the other axis.
        for (float v : c.coordinates) {
            // Each value is used once as a column and once as a row, so a single grid tests both
            // directions.
            groups.push_back(Segment(v, -500, v, -400));
            groups.push_back(Segment(-500, v, -400, v));
        }
        RulingGrid grid;
        std::vector<Converter::LeftoverRuling> leftovers;
        ASSERT_TRUE(grid.Build(groups, leftovers));
        // Skips the coordinates -500 and -400, which the line ends add and which sort before the
        // values under test.
        std::vector<float> columns(grid.columns.begin() + 2, grid.columns.end());
        std::vector<float> rows(grid.rows.begin() + 2, grid.rows.end());
        EXPECT_EQ(columns, c.columns) << c.coordinates.size();
        EXPECT_EQ(rows, c.rows) << c.coordinates.size();
    }
}

TEST(RulingGridTest, ACrossingHasFourDirectionsAndEndsTwo)
{
    RulingGrid grid;
    std::vector<Converter::LeftoverRuling> leftovers;
    ASSERT_TRUE(grid.Build({Segment(0, 50, 100, 50), Segment(50, 0, 50, 100)}, leftovers));
    ASSERT_EQ(grid.ColumnCount(), 3);
    ASSERT_EQ(grid.RowCount(), 3);
    // Positions are {row, column}, and rows count upwards with y. So {1, 0} is the left end of the
    // horizontal line at (0, 50), and {2, 1} the top end of the vertical one at (50, 100).
    EXPECT_EQ(grid.At({1, 1}).directions.count(), 4u);
    EXPECT_EQ(grid.At({1, 0}).directions.to_ulong(), 1u << Converter::kRight);
    EXPECT_EQ(grid.At({2, 1}).directions.to_ulong(), 1u << Converter::kDown);
    EXPECT_FALSE(grid.At({0, 0}).Occupied());
    // With no text to close them, the free ends are pruned, and with them
    // the crossing: every arm comes back as a leftover line.
    Converter::ResolveDanglingEnds(grid, leftovers, {});
    for (const auto& row : grid.nodes)
        for (const auto& node : row)
            EXPECT_FALSE(node.Occupied());
    int lines = 0;
    // Leftovers of zero length are not counted. The four that remain are the arms of the cross,
    // from its centre to each free end.
    for (const auto& leftover : leftovers)
        lines += leftover.x0 != leftover.x1 || leftover.y0 != leftover.y1;
    EXPECT_EQ(lines, 4);
}

// A lattice of more rows and columns than one word of bits holds, its lines
// given in an order that leaves long stretches unoccupied when each one is
// connected (all horizontal lines, then the vertical ones from the right, or
// the two interleaved): every crossing has the directions of the lines that
// meet there, whatever the order.
TEST(RulingGridTest, ALargeLatticeConnectsEveryCrossingInAnyOrder)
{
    // Both counts exceed 64, so a row's or a column's occupancy does not fit in a single 64-bit
    // word.
    const int columns = 70;
    const int rows = 130;
    std::vector<RulingGroup> horizontal, vertical;
    for (int r = 0; r < rows; ++r)
        horizontal.push_back(Segment(0, 10.0f * r, 10.0f * (columns - 1), 10.0f * r));
    for (int c = columns; c-- > 0;)
        vertical.push_back(Segment(10.0f * c, 0, 10.0f * c, 10.0f * (rows - 1)));
    std::vector<RulingGroup> interleaved;
    // There are 130 horizontal lines but only 70 vertical ones, so the lists alternate for 70
    // rounds and end with the 60 horizontal lines left over.
    for (size_t k = 0; k < horizontal.size(); ++k) {
        interleaved.push_back(horizontal[k]);
        if (k < vertical.size())
            interleaved.push_back(vertical[k]);
    }
    std::vector<RulingGroup> linesFirst = horizontal;
    linesFirst.insert(linesFirst.end(), vertical.begin(), vertical.end());
    for (const auto* groups : {&linesFirst, &interleaved}) {
        RulingGrid grid;
        std::vector<Converter::LeftoverRuling> leftovers;
        ASSERT_TRUE(grid.Build(*groups, leftovers));
        ASSERT_EQ(grid.ColumnCount(), columns);
        ASSERT_EQ(grid.RowCount(), rows);
        // Mismatches are counted and reported once, because a check per node could print up to
        // 9100 failures.
        int wrong = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                // Inner crossings have all four directions; a node on the lattice's edge lacks the
                // one pointing outwards, so a corner has two.
                std::bitset<4> expected;
                expected.set(Converter::kLeft, c > 0);
                expected.set(Converter::kRight, c + 1 < columns);
                expected.set(Converter::kDown, r > 0);
                expected.set(Converter::kUp, r + 1 < rows);
                wrong += grid.At({r, c}).directions != expected;
            }
        EXPECT_EQ(wrong, 0) << (groups == &interleaved ? "interleaved" : "lines first");
    }
}

TEST(RulingGridTest, ADanglingRulingClosesAroundTextOrIsPruned)
{
    // A box from (0, 0) to (100, 50) whose top ruling runs on to x = 200.
    for (const bool withText : {true, false}) {
        // The second group starts empty and is filled with the corners of the box by the next
        // call.
        std::vector<RulingGroup> groups{Segment(100, 50, 200, 50), RulingGroup{}};
        Converter::MakeRectangleCorners(Math::Rectangle(0, 0, 100, 50), groups[1],
            Drawing(VectorImage::Stroke, [](VectorImage&) {}));
        RulingGrid grid;
        std::vector<Converter::LeftoverRuling> leftovers;
        ASSERT_TRUE(grid.Build(groups, leftovers));
        ASSERT_EQ(grid.ColumnCount(), 3);
        // The node at (200, 50) is the free end: one ruling arrives from the left and nothing
        // leads on.
        ASSERT_EQ(grid.At({1, 2}).directions.to_ulong(), 1u << Converter::kLeft);
        std::vector<Math::Rectangle> phrases;
        if (withText)
            phrases.push_back(Math::Rectangle(120, 10, 180, 30));
        Converter::ResolveDanglingEnds(grid, leftovers, phrases);
        if (withText) {
            // Closing adds two sides: down from (200, 50) to (200, 0), and from there left to the
            // box's corner at (100, 0). Each new side is marked as inferred at both of its ends.
            EXPECT_TRUE(grid.At({1, 2}).IsInferred(Converter::kDown));
            EXPECT_TRUE(grid.At({0, 2}).IsInferred(Converter::kUp));
            EXPECT_TRUE(grid.At({0, 2}).IsInferred(Converter::kLeft));
            EXPECT_TRUE(grid.At({0, 1}).IsInferred(Converter::kRight));
            EXPECT_TRUE(Converter::IsValidTable(grid));
            EXPECT_TRUE(leftovers.empty());
        } else {
            // Pruning takes the arm back to the box, so the corner at (100, 50) loses its right
            // direction as well.
            EXPECT_FALSE(grid.At({1, 2}).Occupied());
            EXPECT_FALSE(grid.At({1, 1}).Has(Converter::kRight));
            ASSERT_EQ(leftovers.size(), 1u);
            // The leftover is recorded from the free end inwards, hence x0 is larger than x1.
            EXPECT_EQ(leftovers[0].x0, 200);
            EXPECT_EQ(leftovers[0].x1, 100);
            EXPECT_EQ(leftovers[0].y1, 50);
        }
    }
}

TEST(RulingGridTest, AGridPastTheNodeBoundIsNotBuilt)
{
    std::vector<RulingGroup> groups;
    // 1001 lines each way, 3 points apart so that none merge, ask for 1001 x 1001 = 1002001 nodes.
    for (int i = 0; i <= 1000; ++i) {
        groups.push_back(Segment(3.0f * i, 0, 3.0f * i, 3000));
        groups.push_back(Segment(0, 3.0f * i, 3000, 3.0f * i));
    }
    RulingGrid grid;
    std::vector<Converter::LeftoverRuling> leftovers;
    EXPECT_FALSE(grid.Build(groups, leftovers));
    // A refused grid must leave no half-built nodes behind.
    EXPECT_TRUE(grid.nodes.empty());
    // The same lines in one drawing: a page whose group is refused keeps the
    // drawing as it is and gets no table.
    const auto page = RunPrepass({Drawing(VectorImage::Stroke, [](VectorImage& d) {
        for (int i = 0; i <= 1000; ++i) {
            Line(d, 3.0f * i, 0, 3.0f * i, 3000);
            Line(d, 0, 3.0f * i, 3000, 3.0f * i);
        }
    })});
    EXPECT_TRUE(page->context.tableList.empty());
    EXPECT_EQ(page->context.sequence->GetChildren().size(), 1u);
}

// Checks that SideBorders cuts a cell side into stretches that cover it from end to end, with
// invisible ones where no border was drawn.
TEST(BorderIndexTest, SidesAreFilledJoinedAndWonByTheLaterDrawing)
{
    const Converter::BorderParams black{true, 0x000000, 1};
    const Converter::BorderParams red{true, 0xFF0000, 2};
    // A stretch of border on the line at position 10. The id stands for paint order: where two
    // stretches overlap, the higher one wins.
    struct Piece {
        int id;
        Converter::BorderParams style;
        float from, to;
    };
    struct Expected {
        float from, to;
        bool visible;
        int32_t color;
    };
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        std::vector<Expected> side;
    };
    // In the overlap case red splits black into 0 to 40 and 60 to 100. Pieces from different
    // drawings still join when their styles are equal, and a piece from 100 to 200 merely touches
    // the end of the side, so it adds nothing.
    const Case cases[] = {
        {"partly covered", {{1, black, 20, 60}}, {{0, 20, false, 0}, {20, 60, true, 0}, {60, 100, false, 0}}},
        {"touching equal pieces join", {{1, black, 0, 50}, {2, black, 50, 100}}, {{0, 100, true, 0}}},
        {"the later drawing wins the overlap", {{1, black, 0, 100}, {2, red, 40, 60}},
            {{0, 40, true, 0}, {40, 60, true, 0xFF0000}, {60, 100, true, 0}}},
        {"nothing on the side", {}, {{0, 100, false, 0}}},
        {"a piece off the side's line", {{1, black, 100, 200}}, {{0, 100, false, 0}}},
    };
    for (const Case& c : cases) {
        Converter::BorderIndex index;
        for (const Piece& piece : c.pieces)
            index.Add(true, {piece.id, piece.style, 10, piece.from, piece.to});
        const auto side = index.SideBorders(true, 10, 0, 100);
        // Fatal on purpose: the loop below indexes both lists by the same number.
        ASSERT_EQ(side.size(), c.side.size()) << c.name;
        for (size_t i = 0; i < side.size(); ++i) {
            EXPECT_EQ(side[i].from, c.side[i].from) << c.name << " " << i;
            EXPECT_EQ(side[i].to, c.side[i].to) << c.name << " " << i;
            EXPECT_EQ(side[i].style.visible, c.side[i].visible) << c.name << " " << i;
            EXPECT_EQ(side[i].style.color, c.side[i].color) << c.name << " " << i;
        }
    }
}

// Wraps a drawing as the extraction does, with its primitives already taken out; the id gives its
// place in paint order.
std::shared_ptr<Converter::VectorImageWrapper> Ruling(const std::shared_ptr<VectorImage>& drawing, int id)
{
    return std::make_shared<Converter::VectorImageWrapper>(drawing, Converter::ExtractPrimitives(drawing), false, id);
}

TEST(TableLayerTest, RulingsJoinAGroupWhenTheirBoxesLieUnderFourPointsApart)
{
    for (const float gap : {3.9f, 4.1f}) {
        Converter::TableLayer layer;
        // Line width 0 keeps the stroke from widening the boxes, so the distance between them is
        // the gap itself: the first ends at x = 100 and the second starts at 103.9 or 104.1.
        layer.insert(Ruling(Drawing(
                                VectorImage::Stroke, [](VectorImage& d) { Line(d, 0, 0, 100, 0); }, 0, 0, 0),
            0));
        layer.insert(Ruling(Drawing(
                                VectorImage::Stroke, [gap](VectorImage& d) { Line(d, 100 + gap, 0, 200, 0); }, 0, 0, 0),
            1));
        std::vector<Converter::TableLayer> groups;
        Converter::SplitLayerIntoGroups(layer, groups);
        EXPECT_EQ(groups.size(), gap < 4 ? 1u : 2u) << gap;
    }
}

TEST(TableLayerTest, APictureBetweenTwoGridsKeepsThemApart)
{
    // Grid A, then a picture over it and over B's place, then grid B.
    const auto a = Ruling(Drawing(VectorImage::Stroke, Lattice({0, 50, 100}, {0, 50, 100})), 0);
    // The rectangle spans x from -10 to 310 and y from -10 to 110, so it covers both grids. Its
    // id, 1, places it above A and below B.
    const auto pictureElement = Drawing(VectorImage::Fill, [](VectorImage& d) { d.AppendRect(-10, -10, 320, 120); });
    const auto picture = std::make_shared<Converter::PageElementWrapper>(pictureElement, 1);
    const auto b = Ruling(Drawing(VectorImage::Stroke, Lattice({200, 250, 300}, {0, 50, 100})), 2);
    const Converter::WrapperList wrappers{a, picture, b};
    std::vector<Converter::TableLayer> layers;
    {
        Converter::TableLayerFinder finder(&wrappers, &layers);
        finder.Build();
    }
    ASSERT_EQ(layers.size(), 2u);
    // The grid drawn last comes out as the first layer.
    EXPECT_EQ(*layers[0].begin(), b);
    EXPECT_EQ(*layers[1].begin(), a);
    // Without the picture nothing overlaps: one pending layer in id order.
    const Converter::WrapperList alone{a, b};
    // Emptied so that the count below belongs to the second run alone.
    layers.clear();
    {
        Converter::TableLayerFinder finder(&alone, &layers);
        finder.Build();
    }
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(std::vector<std::shared_ptr<Converter::VectorImageWrapper>>(layers[0].begin(), layers[0].end()),
        (std::vector<std::shared_ptr<Converter::VectorImageWrapper>>{a, b}));
}

// Each case is a single stroked drawing. A table needs at least two cells here: a lone box is a
// frame, and a comb without a top line has free ends that nothing closes.
TEST(TablePrepassTest, RuledGridsMergedCellsAndLoneBoxes)
{
    struct Case {
        const char* name;
        std::function<void(VectorImage&)> path;
        size_t tables;
        size_t cells;
    };
    const Case cases[] = {
        {"3 x 3", Lattice({0, 100, 200, 300}, {0, 50, 100, 150}), 1, 9},
        {"one inner ruling missing in the top row",
            [](VectorImage& d) {
                for (float y : {0.0f, 50.0f, 100.0f, 150.0f})
                    Line(d, 0, y, 300, y);
                Line(d, 0, 0, 0, 150);
                Line(d, 300, 0, 300, 150);
                // Stops at y = 100, so the top row has one cell from 0 to 200 and one from 200 to
                // 300: 3 + 3 + 2 = 8 cells.
                Line(d, 100, 0, 100, 100);
                Line(d, 200, 0, 200, 150);
            },
            1, 8},
        {"one row of two", Lattice({0, 100, 200}, {0, 50}), 1, 2},
        {"a lone box", [](VectorImage& d) { d.AppendRect(0, 0, 100, 50); }, 0, 0},
        {"an open comb",
            [](VectorImage& d) {
                Line(d, 0, 0, 300, 0);
                for (float x : {0.0f, 100.0f, 200.0f, 300.0f})
                    Line(d, x, 0, x, 50);
            },
            0, 0},
    };
    for (const Case& c : cases) {
        const auto page = RunPrepass({Drawing(VectorImage::Stroke, c.path)});
        ASSERT_EQ(page->context.tableList.size(), c.tables) << c.name;
        if (c.tables == 0)
            continue;
        const auto& table = *page->context.tableList[0].first;
        EXPECT_EQ(Cells(table).size(), c.cells) << c.name;
        // The table is tied to the element at the drawing's place in the sequence.
        EXPECT_EQ(table.GetElement(), page->context.sequence->GetChildren()[0]) << c.name;
    }
}

TEST(TablePrepassTest, TheMergedCellSpansTwoColumns)
{
    const auto page = RunPrepass({Drawing(VectorImage::Stroke, [](VectorImage& d) {
        for (float y : {0.0f, 50.0f, 100.0f})
            Line(d, 0, y, 300, y);
        for (float x : {0.0f, 200.0f, 300.0f})
            Line(d, x, 0, x, 100);
        // This ruling exists only in the lower row, which gets three cells; the upper row gets
        // two, the first of them 200 wide.
        Line(d, 100, 0, 100, 50);
    })});
    ASSERT_EQ(page->context.tableList.size(), 1u);
    const auto cells = Cells(*page->context.tableList[0].first);
    ASSERT_EQ(cells.size(), 5u);
    // Counts cells that are 200 wide and start at y = 50. Exactly one is right: none would mean
    // the merge was lost, and two that it reached the lower row.
    int wide = 0;
    for (const auto& cell : cells)
        wide += cell->rectangle.x2 - cell->rectangle.x1 == 200 && cell->rectangle.y1 == 50;
    EXPECT_EQ(wide, 1);
}

TEST(TablePrepassTest, BordersFollowTheLaterDrawingAndBackgroundsTheFill)
{
    // A black 2 x 2 grid, then red over its middle vertical ruling's upper
    // half, behind it all a blue filled rectangle under the left column.
    const auto background = Drawing(
        VectorImage::Fill, [](VectorImage& d) { d.AppendRect(0, 0, 100, 100); }, 0, 0x0000FF);
    const auto grid = Drawing(VectorImage::Stroke, Lattice({0, 100, 200}, {0, 50, 100}), 0x000000, 0, 1);
    const auto red = Drawing(
        VectorImage::Stroke, [](VectorImage& d) { Line(d, 100, 50, 100, 100); }, 0xFF0000, 0, 2);
    const auto page = RunPrepass({background, grid, red});
    ASSERT_EQ(page->context.tableList.size(), 1u);
    const auto cells = Cells(*page->context.tableList[0].first);
    ASSERT_EQ(cells.size(), 4u);
    for (const auto& cell : cells) {
        const bool left = cell->rectangle.x1 == 0;
        const bool upper = cell->rectangle.y1 == 50;
        EXPECT_EQ(cell->background.present, left);
        if (left) {
            EXPECT_EQ(cell->background.color, 0x0000FF);
        }
        // Index 0 is a cell's left side and 2 its right, so this picks the side on the middle
        // ruling from whichever column the cell is in. Both neighbours have to agree on it.
        const Converter::BorderParams& inner = cell->border->GetParams(left ? 2 : 0);
        EXPECT_TRUE(inner.visible);
        // Red covers y from 50 to 100 only, so the upper cells see red at width 2 and the lower
        // ones keep black at width 1.
        EXPECT_EQ(inner.color, upper ? 0xFF0000 : 0x000000);
        EXPECT_FLOAT_EQ(inner.width, upper ? 2.0f : 1.0f);
        // The outer sides stay black, which shows the red line did not spread past its own ruling.
        EXPECT_EQ(cell->border->GetParams(left ? 0 : 2).color, 0x000000);
    }
}

TEST(TablePrepassTest, APrunedFilledRuleIsRedrawnAsAStrokeInItsFillColour)
{
    // A stroked frame of two rows; a thin filled rectangle (re f) parts its
    // columns and runs on 20 pt above it, where nothing closes it.
    const auto frame = Drawing(VectorImage::Stroke, Lattice({0, 200}, {0, 50, 100}));
    // Half a point wide, the rectangle acts as a ruling and not as a background. It is filled in
    // green while its stroke colour stays black, so the redrawn line shows which of the two was
    // taken.
    const auto rule = Drawing(
        VectorImage::Fill, [](VectorImage& d) { d.AppendRect(100, 0, 0.5f, 120); }, 0x000000, 0x00FF00);
    const auto page = RunPrepass({frame, rule});
    ASSERT_EQ(page->context.tableList.size(), 1u);
    // The rule still parts the columns although its end was pruned: two rows of two.
    EXPECT_EQ(Cells(*page->context.tableList[0].first).size(), 4u);
    const auto& children = page->context.sequence->GetChildren();
    ASSERT_EQ(children.size(), 3u);
    // The originals stay in place, and the leftover follows the drawing it came from.
    EXPECT_EQ(children[1], rule);
    const auto* redrawn = dynamic_cast<const VectorImage*>(children[2].get());
    ASSERT_NE(redrawn, nullptr);
    EXPECT_EQ(redrawn->paintOperator, VectorImage::Stroke);
    int32_t rgb = 0;
    ASSERT_TRUE(Converter::ColorRgb(redrawn->GetGraphicsState().strokeColor, rgb));
    EXPECT_EQ(rgb, 0x00FF00);
    const Math::Rectangle box = redrawn->GetBBox();
    // The piece runs from the table's top at y = 100 to the rule's end at 120. The tolerances
    // leave room for snapping and line width, and min and max are needed because a box may list
    // its corners in either order.
    EXPECT_NEAR(std::min(box.y1, box.y2), 100.5f, 2.5f);
    EXPECT_NEAR(std::max(box.y1, box.y2), 120.0f, 1.0f);
}

TEST(TablePrepassTest, ABoxAroundATableIsRedrawnRightAfterItsDrawing)
{
    const auto drawing = Drawing(VectorImage::Stroke, [](VectorImage& d) {
        // The frame shares a drawing with the 2 x 2 lattice but lies 100 points away from it on
        // every side, so it cannot be one of the table's borders.
        d.AppendRect(0, 0, 300, 300);
        Lattice({100, 150, 200}, {100, 150, 200})(d);
    });
    // A second element far away makes the order visible: the redrawn frame has to go between the
    // two, not to the end of the page.
    const auto after = Drawing(VectorImage::Stroke, [](VectorImage& d) { Line(d, 500, 500, 600, 500); });
    const auto page = RunPrepass({drawing, after});
    ASSERT_EQ(page->context.tableList.size(), 1u);
    const auto& table = *page->context.tableList[0].first;
    EXPECT_EQ(Cells(table).size(), 4u);
    // The table starts at the lattice and not at the frame's x = 0.
    EXPECT_FLOAT_EQ(std::min(table.rectangle.x1, table.rectangle.x2), 100.0f);
    const auto& children = page->context.sequence->GetChildren();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0], drawing);
    EXPECT_EQ(children[2], after);
    const Math::Rectangle ring = children[1]->GetBBox();
    EXPECT_NEAR(std::max(ring.x1, ring.x2) - std::min(ring.x1, ring.x2), 300.0f, 1.5f);
}

TEST(TablePrepassTest, ATableInACellIsNestedThere)
{
    const auto page = RunPrepass({Drawing(VectorImage::Stroke, [](VectorImage& d) {
        // The outer table is one row of two cells, and the inner grid, from (150, 50) to (250,
        // 150), fits inside the right one, which spans 100 to 300.
        Lattice({0, 100, 300}, {0, 200})(d);
        Lattice({150, 200, 250}, {50, 100, 150})(d);
    })});
    ASSERT_EQ(page->context.tableList.size(), 2u);
    const auto& outer = page->context.tableList[0].first;
    const auto& inner = page->context.tableList[1].first;
    Converter::TableList nested;
    Converter::NestedTables(outer, nested);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0], inner);
    // The outer count stays 2: the inner rulings must not split the cell that holds them.
    EXPECT_EQ(Cells(*outer).size(), 2u);
    EXPECT_EQ(Cells(*inner).size(), 4u);
    EXPECT_NE(inner->GetElement(), nullptr);
}

TEST(TablePrepassTest, PagesPastTheRulingLimitAreNotSearched)
{
    // Two pages that differ by one filler, giving 1991 and 1992 rulings with the grid counted as
    // one. The expectation is worked out from kMaxRulings, so past the limit the same grid must
    // give no table.
    for (const int fillers : {1990, 1991}) {
        std::vector<std::shared_ptr<Core::PageElement>> elements{
            Drawing(VectorImage::Stroke, Lattice({0, 100, 200}, {0, 50, 100}))};
        for (int i = 0; i < fillers; ++i)
            elements.push_back(Drawing(VectorImage::Stroke, [i](VectorImage& d) {
                // Fillers are 5 points long and 10 apart, 40 to a row. The gap of 5 is wider than
                // the distance at which rulings join a group, so they stay apart from each other
                // and from the grid.
                Line(d, 1000.0f + 10 * (i % 40), 10.0f * (i / 40), 1005.0f + 10 * (i % 40), 10.0f * (i / 40));
            }));
        const auto page = RunPrepass(elements);
        EXPECT_EQ(page->report.rulingCount, fillers + 1);
        EXPECT_EQ(page->context.tableList.size(), fillers + 1 <= Converter::kMaxRulings ? 1u : 0u) << fillers;
    }
}

TEST(TablePrepassTest, BordersUnderAClipThatHoldsThemAreRulings)
{
    // A 3 x 3 grid drawn as office suites export it: every border a stroked
    // rule of its own, the whole page under the clips given (x, y, w, h).
    struct Case {
        const char* name;
        std::vector<std::array<float, 4>> clips;
        int rulings;
        size_t tables;
    };
    // The grid spans about 84 to 517 in x and 655 to 696 in y. A clip from x = 150 cuts the four
    // rows and leaves out the first column, so 3 rulings remain; one that ends at y = 675 cuts all
    // four columns and holds only the two lower rows.
    const Case cases[] = {
        {"no clip", {}, 8, 1},
        {"page-sized clip", {{0, 0, 612, 792}}, 8, 1},
        {"page clip and a margin clip", {{0, 0, 612, 792}, {72, 72, 468, 648}}, 8, 1},
        // Cutting is off here: each rule a clip cuts is a picture; the
        // rules it holds stay rulings, too few for a table.
        {"clip that cuts the grid's rows and first column", {{150, 0, 612, 792}}, 3, 0},
        {"page clip and a clip that cuts the columns", {{0, 0, 612, 792}, {0, 0, 612, 675}}, 2, 0},
    };
    for (const Case& c : cases) {
        Core::CElement_Graphics_State state;
        state.lineWidth = 0.5f;
        for (const auto& box : c.clips) {
            auto clip = std::make_shared<VectorImage>(Core::CElement_Graphics_State{});
            clip->AppendRect(box[0], box[1], box[2], box[3]);
            // Clips add up in the one state that every rule below is made from, so a rule has to
            // fit inside all of them to stay a ruling.
            state.clip = Core::AddClip(state.clip, std::make_shared<Core::CVector_Clip_Object>(clip));
        }
        std::vector<std::shared_ptr<Core::PageElement>> elements;
        auto rule = [&](float x0, float y0, float x1, float y1) {
            auto drawing = std::make_shared<VectorImage>(state);
            drawing->paintOperator = VectorImage::Stroke;
            Line(*drawing, x0, y0, x1, y1);
            elements.push_back(drawing);
        };
        // Rows run a quarter point, half the line width, past the centres of the outer columns
        // (84.35 against 84.6), and the columns do the same past the rows. Snapping has to bring
        // these ends together for the grid to close.
        for (float y : {655.75f, 668.95f, 682.05f, 695.25f})
            rule(84.35f, y, 516.85f, y);
        for (float x : {84.6f, 228.6f, 372.6f, 516.6f})
            rule(x, 655.5f, x, 695.5f);
        const auto page = RunPrepass(elements);
        EXPECT_EQ(page->report.rulingCount, c.rulings) << c.name;
        ASSERT_EQ(page->context.tableList.size(), c.tables) << c.name;
        if (c.tables) {
            EXPECT_EQ(Cells(*page->context.tableList[0].first).size(), 9u) << c.name;
        }
    }
}

// The point is that the pre-pass comes back with a plausible result; at most one table is allowed,
// and none is fine too.
TEST(TablePrepassTest, OddDrawingsGiveTablesOrNoneAndNeverFail)
{
    const Math::Matrix turned(0.8660254f, 0.5f, -0.5f, 0.8660254f, 100, 100);
    const std::vector<std::function<std::shared_ptr<VectorImage>()>> drawings = {
        [] {
            // Coordinates this large leave float no precision for small distances, so sums and
            // differences in the grid code are under strain.
            return Drawing(VectorImage::Stroke, Lattice({-1e30f, 0, 1e30f}, {-1e30f, 0, 1e30f}));
        },
        [] {
            return Drawing(VectorImage::Fill, [](VectorImage& d) {
                // Rectangles with no area, no width and no height: the first is a point, the other
                // two are lines without thickness.
                d.AppendRect(0, 0, 0, 0);
                d.AppendRect(10, 10, 0, 50);
                d.AppendRect(10, 10, 50, 0);
            });
        },
        [&] {
            Core::CElement_Graphics_State state;
            // A rotation by 30 degrees, so none of the lattice's lines is horizontal or vertical
            // on the page. The matrix is set before the drawing is made from the state.
            state.matrix = turned;
            auto d = std::make_shared<VectorImage>(state);
            d->paintOperator = VectorImage::Stroke;
            Lattice({0, 100, 200}, {0, 50, 100})(*d);
            return d;
        },
        [] {
            // Lines half a point apart, closer than the distance at which coordinates merge, so
            // the cells collapse into one another.
            return Drawing(VectorImage::Stroke, Lattice({0, 0.5f, 1, 1.5f, 2}, {0, 0.5f, 1, 1.5f, 2}));
        },
    };
    for (size_t i = 0; i < drawings.size(); ++i) {
        const auto page = RunPrepass({drawings[i]()});
        EXPECT_LE(page->context.tableList.size(), 1u) << i;
    }
}

} // namespace table_grid_test

namespace table_bands_test {

using table_grid_test::Drawing;
using table_grid_test::Line;
using Core::VectorImage;

struct Word {
    float x, y; // the centre of a 20 x 10 box
};

// The tables of a page of drawings with words at the given places (the
// words stand for the page's text runs).
Converter::TableList TablesOf(const std::vector<std::shared_ptr<Core::PageElement>>& drawings,
    const std::vector<Word>& words)
{
    // Runs the extraction steps by hand instead of the whole pre-pass, so that word boxes can be
    // passed in as phrases without any real text on the page.
    auto sequence = std::make_shared<Core::PageElementSequence>();
    for (const auto& drawing : drawings)
        sequence->Add(drawing);
    std::vector<Converter::TextLayer> layers;
    Converter::WrapperList wrappers;
    std::vector<std::shared_ptr<Core::PageElement>> detached;
    int rulings = 0;
    Converter::ObjectsForTableExtractor extractor(&layers, &wrappers, &detached, &rulings, false);
    // The visit fills `wrappers` through the pointers given above, so it has to come before
    // ExtractTables reads them.
    extractor.VisitSequence(sequence);
    std::vector<Math::Rectangle> phrases;
    for (const Word& w : words)
        phrases.emplace_back(w.x - 10, w.y - 5, w.x + 10, w.y + 5);
    Converter::TableList tables;
    Converter::ExtractTables(wrappers, tables, phrases, sequence);
    return tables;
}

// How many cells of the table hold each word's centre: one each when the
// table is right.
std::vector<int> Holders(const Converter::Table& table, const std::vector<Word>& words)
{
    // A count of 0 means the word fell outside the cells, and 2 that cells overlap. The
    // comparisons are strict, so a centre lying exactly on a ruling belongs to no cell.
    const Converter::CellList cells = table_grid_test::Cells(table);
    std::vector<int> out;
    for (const Word& w : words) {
        int n = 0;
        for (const auto& cell : cells) {
            const Math::Rectangle& r = cell->rectangle;
            n += std::min(r.x1, r.x2) < w.x && w.x < std::max(r.x1, r.x2) && std::min(r.y1, r.y2) < w.y
                && w.y < std::max(r.y1, r.y2);
        }
        out.push_back(n);
    }
    return out;
}

std::vector<Word> GridWords(int columns, int rows, float width, float height)
{
    // One word at the centre of each cell, row by row from y = 0. With cells of 50 x 30 the first
    // is at (25, 15) and the next at (75, 15).
    std::vector<Word> words;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            words.push_back({width * (static_cast<float>(c) + 0.5f), height * (static_cast<float>(r) + 0.5f)});
    return words;
}

// Tables ruled in part: every word of the table's band gets a cell of its
// own, as many cells as words; text that is no part of a table (a
// paragraph between two rules, body text beside a ruled table) adds none.
TEST(TableBandsTest, PartlyRuledTablesGetACellPerWord)
{
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Core::PageElement>> drawings;
        std::vector<Word> words;
        size_t tables;
        size_t cells;
    };
    const std::vector<Word> grid4 = GridWords(4, 4, 50, 30);
    // The table's own four words come first and the body text after them; the check at the end of
    // the test relies on that order.
    std::vector<Word> beside = GridWords(2, 2, 50, 30);
    // A column of body text right of the table, running on above and below.
    for (int line = -3; line < 6; ++line)
        beside.push_back({150, 30.0f * static_cast<float>(line) + 15});
    std::vector<Word> paragraph;
    // Words are 20 wide and 24 apart, so the gaps are only 4 points, and they line up from line to
    // line. Even such regular text between rules must not be taken for columns.
    for (int line = 0; line < 4; ++line)
        for (int word = 0; word < 6; ++word)
            paragraph.push_back({12 + 24.0f * static_cast<float>(word), 12 + 15.0f * static_cast<float>(line)});
    // In the first case only four of the 16 cells are ruled on all sides by the inner grid; the
    // others come from extending lines and from the words. In the second the rules give no columns
    // at all, and the band from 0 to 90 has to be split into three rows by its words.
    const Case cases[] = {
        // A box around the two left columns, a grid on the inner cells:
        // the rest of the lines go on through the cells, the right column
        // and the rows above and below the grid join the table.
        {"box and inner grid",
            {Drawing(VectorImage::Stroke, [](VectorImage& d) { d.AppendRect(0, 0, 100, 120); }),
                Drawing(VectorImage::Stroke, table_grid_test::Lattice({50, 100, 150}, {30, 60, 90}))},
            grid4, 1, 16},
        // Three rules over the whole width, drawn one by one: a heading row
        // and three rows of three columns.
        {"rules above and below only",
            {Drawing(VectorImage::Stroke, [](VectorImage& d) { Line(d, 0, 0, 150, 0); }),
                Drawing(VectorImage::Stroke, [](VectorImage& d) { Line(d, 0, 90, 150, 90); }),
                Drawing(VectorImage::Stroke, [](VectorImage& d) { Line(d, 0, 120, 150, 120); })},
            GridWords(3, 4, 50, 30), 1, 12},
        {"a paragraph between two rules",
            {Drawing(VectorImage::Stroke, [](VectorImage& d) { Line(d, 0, 0, 150, 0); }),
                Drawing(VectorImage::Stroke, [](VectorImage& d) { Line(d, 0, 70, 150, 70); })},
            paragraph, 0, 0},
        {"a paragraph in a box", {Drawing(VectorImage::Stroke, [](VectorImage& d) { d.AppendRect(0, 0, 150, 70); })},
            paragraph, 0, 0},
        {"body text beside a ruled table",
            {Drawing(VectorImage::Stroke, table_grid_test::Lattice({0, 50, 100}, {0, 30, 60}))}, beside, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Converter::TableList tables = TablesOf(c.drawings, c.words);
        ASSERT_EQ(tables.size(), c.tables);
        if (c.tables == 0)
            continue;
        // For body text beside a table, a count above 4 would mean that the column at x = 150 was
        // pulled in.
        EXPECT_EQ(table_grid_test::Cells(*tables[0]).size(), c.cells);
        std::vector<int> holders = Holders(*tables[0], c.words);
        // Keeps only the leading words, one per expected cell. With body text beside the table
        // that leaves 4 of 13 words; in the other cases with a table, words and cells are equal in
        // number and nothing is dropped.
        holders.resize(std::min(holders.size(), c.cells));
        EXPECT_EQ(holders, std::vector<int>(holders.size(), 1));
    }
}

} // namespace table_bands_test

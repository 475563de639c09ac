#include "xlsxout/FreeTextGrid.h"

#include <gtest/gtest.h>

using namespace Converter::ExcelConverter;

namespace {

TextBox GridBox(float x0, float y0, float x1, float y1, size_t block = 0, size_t characters = 5)
{
    TextBox box;
    box.rect = {x0, y0, x1, y1};
    box.blocks = {block};
    box.characters = characters;
    return box;
}

} // namespace

TEST(FreeTextGridTest, NoBoxesGiveNoRows)
{
    std::vector<float> columns;
    std::vector<float> rows;
    EXPECT_TRUE(FreeTextGrid(0.8f, 0.4f).Build({}, columns, rows).empty());
}

TEST(FreeTextGridTest, NearLeftEdgesShareOneColumn)
{
    // 0.5 apart with a tolerance of 0.8: one boundary, both boxes in column 0.
    std::vector<float> columns;
    std::vector<float> rows;
    const auto grid =
        FreeTextGrid(0.8f, 0.4f).Build({GridBox(10, 700, 60, 710, 0), GridBox(10.5f, 680, 58, 690, 1)}, columns, rows);
    ASSERT_EQ(grid.size(), rows.size() - 1);
    size_t placed = 0;
    for (const GridRow& row : grid)
        for (const TextBox& box : row) {
            EXPECT_EQ(box.column, 0);
            EXPECT_EQ(box.rect.x0, 10.0f);
            ++placed;
        }
    EXPECT_EQ(placed, 2u);
    EXPECT_EQ(columns.front(), 10.0f);
}

TEST(FreeTextGridTest, IdenticalOverlappingBoxesMerge)
{
    std::vector<float> columns;
    std::vector<float> rows;
    const auto grid =
        FreeTextGrid(0.8f, 0.4f).Build({GridBox(10, 700, 60, 710, 0), GridBox(10, 700, 60, 710, 1)}, columns, rows);
    size_t boxes = 0;
    for (const GridRow& row : grid)
        for (const TextBox& box : row) {
            EXPECT_EQ(box.blocks, (std::vector<size_t>{0, 1}));
            ++boxes;
        }
    EXPECT_EQ(boxes, 1u);
}

TEST(FreeTextGridTest, BoundaryStepsSortedAndBoxesOnThem)
{
    // Two columns of three lines: every placed box starts on a column
    // boundary and has its top on a row boundary; rows run top first.
    std::vector<TextBox> boxes;
    for (int line = 0; line < 3; ++line) {
        const float top = 700.0f - 14.0f * static_cast<float>(line);
        boxes.push_back(GridBox(72, top - 10, 200, top, boxes.size()));
        boxes.push_back(GridBox(300, top - 10, 420, top, boxes.size()));
    }
    std::vector<float> columns;
    std::vector<float> rows;
    const auto grid = FreeTextGrid(0.8f, 0.4f).Build(boxes, columns, rows);
    EXPECT_TRUE(std::is_sorted(columns.begin(), columns.end()));
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    size_t placed = 0;
    float previousTop = 1e9f;
    for (const GridRow& row : grid) {
        for (const TextBox& box : row) {
            ASSERT_GE(box.column, 0);
            EXPECT_EQ(columns[static_cast<size_t>(box.column)], box.rect.x0);
            EXPECT_NE(std::find(rows.begin(), rows.end(), box.rect.y1), rows.end());
            EXPECT_LE(box.rect.y1, previousTop);
            previousTop = box.rect.y1;
            ++placed;
        }
    }
    EXPECT_EQ(placed, 6u);
}

TEST(FreeTextGridTest, WideGapsSplitAtFixedOffsets)
{
    struct Case {
        std::vector<float> columns;
        std::vector<float> expected;
    };
    const Case cases[] = {
        // The 60-point gap is split at 10 + 25.299213; the last gap never.
        {{0, 10, 70, 80}, {0, 10, 35.299213f, 70, 80}},
        {{0, 10, 70, 140}, {0, 10, 35.299213f, 70, 140}},
        // Gaps up to 50.598427 stay.
        {{0, 50, 100, 110}, {0, 50, 100, 110}},
    };
    for (const Case& c : cases) {
        std::vector<float> columns = c.columns;
        std::vector<float> rows;
        FreeTextGrid::SplitWideGaps({}, columns, rows);
        EXPECT_EQ(columns, c.expected);
    }
    // A box across the split point keeps the gap whole.
    std::vector<float> columns{0, 10, 70, 80};
    std::vector<float> rows;
    FreeTextGrid::SplitWideGaps({GridBox(20, 0, 50, 10)}, columns, rows);
    EXPECT_EQ(columns, (std::vector<float>{0, 10, 70, 80}));
    // Rows: inner gaps above 25.299213 get a boundary 12.649607 up.
    std::vector<float> none;
    rows = {0, 10, 40, 50};
    FreeTextGrid::SplitWideGaps({}, none, rows);
    EXPECT_EQ(rows, (std::vector<float>{0, 10, 22.649607f, 40, 50}));
}

TEST(FreeTextGridTest, BoxOffEveryBoundaryIsInNoRow)
{
    std::vector<TextBox> boxes{GridBox(10, 0, 20, 10), GridBox(15, 20, 30, 30)};
    const std::vector<float> columns{10, 20, 30};
    const std::vector<float> rows{0, 10, 20, 30};
    const auto grid = FreeTextGrid::BuildRows(boxes, columns, rows);
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_TRUE(grid[0].empty()); // top row: the box at 15 matches no boundary
    EXPECT_TRUE(grid[1].empty());
    ASSERT_EQ(grid[2].size(), 1u);
    EXPECT_EQ(grid[2][0].column, 0);
}

TEST(FreeTextGridTest, StrategyDecisions)
{
    const MergeBySqeareStartegy strategy;
    GridRect r;
    // Touching edges do not overlap.
    EXPECT_FALSE(strategy.Intersects(GridBox(0, 0, 10, 10), GridBox(10, 0, 20, 10), r));
    EXPECT_TRUE(strategy.Intersects(GridBox(0, 0, 10, 10), GridBox(8, 0, 20, 10), r));
    EXPECT_EQ(r.x0, 8.0f);
    EXPECT_EQ(r.x1, 10.0f);
    // Same top-left corner merges; a small side overlap does not.
    EXPECT_TRUE(strategy.ShouldMerge(GridBox(0, 0, 10, 10), GridBox(0, 5, 30, 10)));
    EXPECT_FALSE(strategy.ShouldMerge(GridBox(0, 0, 10, 10), GridBox(8, 0, 20, 10)));
    // More than 0.6 of the smaller box merges.
    EXPECT_TRUE(strategy.ShouldMerge(GridBox(0, 0, 10, 10), GridBox(2, 1, 12, 11)));
    // One baseline for every first character merges.
    TextBox a = GridBox(0, 0, 10, 10);
    TextBox b = GridBox(8, 1, 20, 9);
    a.baselines = {2};
    b.baselines = {2};
    EXPECT_TRUE(strategy.ShouldMerge(a, b));
    b.baselines = {3};
    EXPECT_FALSE(strategy.ShouldMerge(a, b));
    // A thin vertical overlap on one line pushes columns apart, not rows.
    EXPECT_TRUE(strategy.ShouldSeparateColumns(GridBox(0, 0, 10, 10), GridBox(8, 0, 20, 10)));
    EXPECT_FALSE(strategy.ShouldSeparateRows(GridBox(0, 0, 10, 10), GridBox(8, 0, 20, 10)));
    // A flat overlap between lines in one column pushes rows apart.
    EXPECT_FALSE(strategy.ShouldSeparateColumns(GridBox(0, 8, 10, 18), GridBox(0, 0, 10, 10)));
    EXPECT_TRUE(strategy.ShouldSeparateRows(GridBox(0, 8, 10, 18), GridBox(0, 0, 10, 10)));
}

TEST(FreeTextGridTest, NarrowColumnsAndLowRowsGo)
{
    // A boundary where no box starts, 1 point from its neighbour, goes; the
    // box ending on it moves to the next boundary.
    std::vector<TextBox> boxes{GridBox(0, 0, 50, 10), GridBox(51.5f, 0, 90, 10), GridBox(100, 0, 150, 10)};
    boxes[0].rect.x1 = 50;
    std::vector<float> columns{0, 50, 51.5f, 100, 150};
    FreeTextGrid(0.8f, 0.4f).RemoveNarrowColumns(boxes, columns);
    EXPECT_EQ(columns, (std::vector<float>{0, 51.5f, 100, 150}));
    EXPECT_EQ(boxes[0].rect.x1, 51.5f);

    std::vector<TextBox> lines{GridBox(0, 20, 50, 30), GridBox(0, 0, 50, 10)};
    lines[1].rect.y0 = 0.5f;
    std::vector<float> rows{0, 0.5f, 10, 20, 30};
    FreeTextGrid(0.8f, 0.4f).RemoveLowRows(lines, rows);
    EXPECT_EQ(rows, (std::vector<float>{0, 10, 20, 30}));
    EXPECT_EQ(lines[1].rect.y0, 0.0f);
}

TEST(FreeTextGridTest, SnapColumnsJoinsNearBoundaries)
{
    // Three boxes start at 100 and one at 102 (closer than 2.5 average
    // glyphs): the lone boundary joins the crowded one.
    std::vector<TextBox> boxes;
    for (int i = 0; i < 3; ++i)
        boxes.push_back(GridBox(100, 100.0f - 20.0f * static_cast<float>(i), 200,
            110.0f - 20.0f * static_cast<float>(i)));
    boxes.push_back(GridBox(102, 20, 200, 30));
    // The last boundary never closes a window, so a further one is needed.
    boxes.push_back(GridBox(250, 40, 400, 50));
    std::vector<float> columns{100, 102, 200, 250, 400};
    const std::vector<float> rows{20, 30, 40, 50, 60, 70, 80, 90, 100, 110};
    FreeTextGrid::SnapColumns(boxes, columns, rows);
    EXPECT_EQ(columns, (std::vector<float>{100, 200, 250, 400}));
    EXPECT_EQ(boxes[3].rect.x0, 100.0f);
}

TEST(FreeTextGridTest, MergedBoxesTakeInWhatTheyReachOnceGrownAndStacksBecomeOneBox)
{
    struct Case {
        const char* name;
        std::vector<TextBox> boxes;
        std::vector<size_t> blocks;
    };
    // On one baseline: the third box grows the first over the second, which
    // the grown box then takes in.
    std::vector<TextBox> chain{
        GridBox(10, 700, 60, 710, 0), GridBox(65, 700, 100, 710, 1), GridBox(10, 700, 70, 710, 2)};
    for (TextBox& box : chain)
        box.baselines = {702};
    // Words stacked at one spot, in the order drawn.
    std::vector<TextBox> stack;
    std::vector<size_t> order;
    for (size_t i = 0; i < 2000; ++i) {
        stack.push_back(GridBox(10, 700, 60, 710, i));
        order.push_back(i);
    }
    const Case cases[] = {
        {"grown box", chain, {0, 2, 1}},
        {"stack", stack, order},
    };
    for (const Case& c : cases) {
        std::vector<float> columns;
        std::vector<float> rows;
        const auto grid = FreeTextGrid(0.8f, 0.4f).Build(c.boxes, columns, rows);
        std::vector<std::vector<size_t>> found;
        for (const GridRow& row : grid)
            for (const TextBox& box : row)
                found.push_back(box.blocks);
        EXPECT_EQ(found, std::vector<std::vector<size_t>>{c.blocks}) << c.name;
    }
}

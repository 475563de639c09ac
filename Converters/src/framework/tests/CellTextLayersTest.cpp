// The text of a cell with overlapping strata peeled: the stratum of smaller
// total area goes, the later one on equal areas; text overlapping nothing
// stays.
#include "LayersGraphCheck.h"

#include "converter/CellBorder.h"
#include "converter/CellTextLayers.h"
#include "converter/CellTextParamAnalyser.h"

#include "text/TextBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// A block whose box runs from (x0, y0) to (x1, y1).
std::shared_ptr<Core::TextBlock> BoxBlock(float x0, float y0, float x1, float y1)
{
    auto block = std::make_shared<Core::TextBlock>(Math::Point(x0, y1), x1 - x0, 0, false);
    block->height = y1 - y0;
    return block;
}

struct LayerCase {
    std::string name;
    std::vector<std::array<float, 4>> boxes;
    // Indices of the surviving blocks, in any order.
    std::vector<size_t> kept;
};

TEST(CellTextLayerBuilderTest, KeepsTheHeavierOfOverlappingStrata)
{
    const std::vector<LayerCase> cases = {
        {"blocks touching along an edge both stay", {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 10, 10, 20}}, {0, 1, 2}},
        {"of two identical blocks the later goes", {{0, 0, 10, 10}, {0, 0, 10, 10}}, {0}},
        {"a small block over a big one goes", {{0, 0, 100, 20}, {10, 5, 20, 15}}, {0}},
        {"a big block over a small one stays", {{10, 5, 20, 15}, {0, 0, 100, 20}}, {1}},
        {"text overlapping nothing stays beside a peeled pair",
            {{0, 0, 10, 10}, {200, 0, 300, 10}, {2, 2, 8, 8}, {0, 50, 10, 60}}, {0, 1, 3}},
        {"two small blocks over one big one outweigh it only together",
            {{0, 0, 30, 10}, {0, 0, 15, 12}, {15, 0, 30, 12}}, {1, 2}},
        {"a rotated block is placed by its turned box", {{-8, 22, -2, 28}, {20, 0, 30, 10}}, {1}},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<Core::TextBlock>> input;
        for (const auto& box : c.boxes)
            input.push_back(BoxBlock(box[0], box[1], box[2], box[3]));
        if (c.name.rfind("a rotated", 0) == 0) {
            // A block's coordinates are in its own turned frame: turned a
            // quarter counter-clockwise, the second box lies over x -10..0,
            // y 20..30 of the page, over the first.
            input[1]->SetRotation(90);
        }
        std::vector<std::shared_ptr<Core::TextBlock>> output;
        Converter::CellTextLayerBuilder builder(&input, &output);
        builder.Build();
        std::vector<size_t> kept;
        for (const auto& block : output)
            kept.push_back(size_t(std::find(input.begin(), input.end(), block) - input.begin()));
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(CellTextLayerBuilderTest, HundredsOfStackedBlocksPeelDownToOne)
{
    // Text drawn over and over at one place (a fake bold, a broken
    // generator): every stratum but one goes.
    std::vector<std::shared_ptr<Core::TextBlock>> input;
    for (int i = 0; i < 400; ++i)
        input.push_back(BoxBlock(float(i % 7), 0, 50 + float(i % 5), 10));
    std::vector<std::shared_ptr<Core::TextBlock>> output;
    Converter::CellTextLayerBuilder builder(&input, &output);
    builder.Build();
    ASSERT_EQ(output.size(), 1u);
}

// The graph of a cell's blocks, built skipping blocks whose boxes do not
// meet, equals the graph of testing every pair; blocks are turned by
// quarter turns and others, and null blocks overlap nothing.
TEST(CellTextLayerBuilderTest, GraphEqualsTheGraphOfAllPairs)
{
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const unsigned span = seed * 5;
        const auto coordinate = [&] { return float(random() % (span + 1)); };
        std::vector<std::shared_ptr<Core::TextBlock>> input;
        for (unsigned i = 0; i < 40 * seed; ++i) {
            if (random() % 20 == 0) {
                input.push_back(nullptr);
                continue;
            }
            const float x = coordinate();
            const float y = coordinate();
            auto block = BoxBlock(x, y, x + coordinate() / 3, y + coordinate() / 3);
            const float turns[] = {0, 0, 90, 180, 270, 30};
            block->SetRotation(turns[random() % 6]);
            input.push_back(block);
        }
        layers_graph_check::Recorded<Converter::CellTextLayerBuilder, std::shared_ptr<Core::TextBlock>> builder(&input,
            nullptr);
        builder.Build();
        ASSERT_TRUE(builder.recorded);
        const auto expected = layers_graph_check::AllPairs(input,
            [&](const std::shared_ptr<Core::TextBlock>& later, const std::shared_ptr<Core::TextBlock>& earlier) {
                return builder.Overlaps(later, earlier);
            });
        layers_graph_check::ExpectSameGraph(builder.graph, expected);
    }
}

} // namespace

namespace {

const Converter::BorderParams kLeft{true, 1, 1};
const Converter::BorderParams kTop{true, 2, 1};
const Converter::BorderParams kRight{true, 3, 1};
const Converter::BorderParams kBottom{true, 4, 1};

std::shared_ptr<Converter::Cell> BorderedCell()
{
    return std::make_shared<Converter::Cell>(Math::Rectangle(0, 0, 100, 100), Converter::ElementSet{},
        Converter::CellBackground{}, Converter::MakeCellBorder(kLeft, kTop, kRight, kBottom));
}

void ExpectBox(const Math::Rectangle& got, float x0, float y0, float x1, float y1)
{
    EXPECT_FLOAT_EQ(got.x1, x0);
    EXPECT_FLOAT_EQ(got.y1, y0);
    EXPECT_FLOAT_EQ(got.x2, x1);
    EXPECT_FLOAT_EQ(got.y2, y1);
}

TEST(CellTextSplitterTest, SeparateBandsBecomeSubCellsThatKeepTheOuterBorder)
{
    Converter::CellTextParamAnalyser analyser;
    const Converter::BorderParams invisible{};
    {
        // Two paragraphs one above the other split vertically: a column of
        // two sub-cells, the lower first, meeting in the middle of the gap.
        const auto cell = BorderedCell();
        const auto upper = BoxBlock(10, 70, 90, 90);
        const auto lower = BoxBlock(10, 20, 90, 40);
        std::vector<std::shared_ptr<Core::TextBlock>> overflow;
        Converter::CellTextSplitter splitter(cell, {upper, lower}, analyser, &overflow);
        EXPECT_TRUE(splitter.SplitCellText(Converter::CellTextSplitter::kVertical));
        EXPECT_TRUE(splitter.BuildCellText(Converter::CellTextSplitter::kVertical).empty());
        EXPECT_TRUE(overflow.empty());
        EXPECT_TRUE(cell->text.empty());
        ASSERT_EQ(cell->subItems.size(), 1u);
        ASSERT_NE(dynamic_cast<Converter::Column*>(cell->subItems[0].get()), nullptr);
        const auto& subs = cell->subItems[0]->children;
        ASSERT_EQ(subs.size(), 2u);
        const auto* first = dynamic_cast<Converter::Cell*>(subs[0].get());
        const auto* second = dynamic_cast<Converter::Cell*>(subs[1].get());
        ASSERT_TRUE(first && second);
        ExpectBox(first->rectangle, 0, 0, 100, 55);
        ExpectBox(second->rectangle, 0, 55, 100, 100);
        EXPECT_EQ(first->text, std::vector<std::shared_ptr<Core::TextBlock>>{lower});
        EXPECT_EQ(second->text, std::vector<std::shared_ptr<Core::TextBlock>>{upper});
        const std::vector<Converter::BorderParams> firstSides = {kLeft, invisible, kRight, kBottom};
        const std::vector<Converter::BorderParams> secondSides = {kLeft, kTop, kRight, invisible};
        for (int side = 0; side < 4; ++side) {
            SCOPED_TRACE(side);
            EXPECT_EQ(first->border->IsVisible(side), firstSides[size_t(side)].visible);
            EXPECT_EQ(first->border->GetColor(side), firstSides[size_t(side)].color);
            EXPECT_EQ(second->border->IsVisible(side), secondSides[size_t(side)].visible);
            EXPECT_EQ(second->border->GetColor(side), secondSides[size_t(side)].color);
        }
    }
    {
        // Two blocks on one line: no vertical split, so a row of two.
        const auto cell = BorderedCell();
        const auto left = BoxBlock(10, 40, 40, 60);
        const auto right = BoxBlock(60, 40, 90, 60);
        Converter::CellTextSplitter splitter(cell, {right, left}, analyser, nullptr);
        splitter.BuildCellText(Converter::CellTextSplitter::kVertical);
        ASSERT_EQ(cell->subItems.size(), 1u);
        ASSERT_NE(dynamic_cast<Converter::Row*>(cell->subItems[0].get()), nullptr);
        const auto& subs = cell->subItems[0]->children;
        ASSERT_EQ(subs.size(), 2u);
        ExpectBox(subs[0]->rectangle, 0, 0, 50, 100);
        ExpectBox(subs[1]->rectangle, 50, 0, 100, 100);
    }
}

TEST(CellTextSplitterTest, TextOfOneBandStaysInTheCellAndOverlappingLinesOverflow)
{
    Converter::CellTextParamAnalyser analyser;
    {
        // One band: nothing is split, the lines stay in the cell; so do
        // separate upright lines the analyser accepts as they are.
        const auto cell = BorderedCell();
        const auto only = BoxBlock(10, 40, 90, 60);
        Converter::CellTextSplitter splitter(cell, {only}, analyser, nullptr);
        EXPECT_FALSE(splitter.SplitCellText(Converter::CellTextSplitter::kVertical));
        EXPECT_TRUE(splitter.BuildCellText(Converter::CellTextSplitter::kVertical).empty());
        EXPECT_TRUE(cell->subItems.empty());
        EXPECT_EQ(cell->text, std::vector<std::shared_ptr<Core::TextBlock>>{only});

        const auto stacked = BorderedCell();
        const auto upper = BoxBlock(10, 70, 90, 90);
        const auto lower = BoxBlock(10, 20, 90, 40);
        Converter::CellTextSplitter lines(stacked, {upper, lower}, analyser, nullptr);
        EXPECT_TRUE(lines.BuildCellText(Converter::CellTextSplitter::kVertical).empty());
        EXPECT_TRUE(stacked->subItems.empty());
        EXPECT_EQ(stacked->text, (std::vector<std::shared_ptr<Core::TextBlock>>{upper, lower}));
    }
    {
        // Blocks overlapping both ways split neither way: the first keeps its
        // line, the one sharing that line overflows; a line of its own stays.
        const auto cell = BorderedCell();
        const auto first = BoxBlock(0, 40, 50, 60);
        const auto overlapping = BoxBlock(20, 45, 70, 65);
        const auto below = BoxBlock(30, 10, 60, 44);
        std::vector<std::shared_ptr<Core::TextBlock>> overflow;
        Converter::CellTextSplitter splitter(cell, {first, overlapping, below}, analyser, &overflow);
        const auto left = splitter.BuildCellText(Converter::CellTextSplitter::kVertical);
        EXPECT_TRUE(cell->subItems.empty());
        EXPECT_EQ(cell->text, std::vector<std::shared_ptr<Core::TextBlock>>{first});
        EXPECT_EQ(left, (std::vector<std::shared_ptr<Core::TextBlock>>{overlapping, below}));
        EXPECT_EQ(overflow, left);
    }
}

} // namespace

// The text of a cell with overlapping strata peeled: the stratum of smaller
// total area goes, the later one on equal areas; text overlapping nothing
// stays.
#include "converter/CellTextLayers.h"

#include "text/TextBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace

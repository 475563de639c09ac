// Invisible column boundaries of a finished table: snapped to a drawn
// boundary of another row between the texts, else placed in the middle of
// the free space, shared across rows whose free spaces overlap.
#include "converter/CellBorder.h"
#include "converter/InvisibleCellBorderAverager.h"
#include "converter/TableModel.h"

#include "text/TextBlock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Converter::BorderParams;

// A cell as seen in the reading frame: its extent, whether its left and
// right sides are drawn, the extent of its text along the row (none when
// empty), its background and the colour of its top side.
struct AveragedCellSpec {
    float x0, x1, y0, y1;
    bool leftDrawn;
    bool rightDrawn;
    std::optional<std::pair<float, float>> text;
    std::optional<int32_t> background = std::nullopt;
    int32_t topColor = 0;
};

const BorderParams kInvisible{};

BorderParams Drawn(int32_t color = 0)
{
    return BorderParams{true, color, 1};
}

// A reading-frame point turned into page space for a table whose text runs
// at `angle` (0 or 90).
Math::Point ToPage(float angle, float x, float y)
{
    return angle == 90 ? Math::Point(-y, x) : Math::Point(x, y);
}

Math::Rectangle PageBox(float angle, float x0, float y0, float x1, float y1)
{
    const Math::Point a = ToPage(angle, x0, y0);
    const Math::Point b = ToPage(angle, x1, y1);
    return Math::Rectangle(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

std::shared_ptr<Converter::Table> MakeTable(const std::vector<AveragedCellSpec>& specs, float angle,
    std::vector<std::shared_ptr<Converter::Cell>>& cells)
{
    auto table = std::make_shared<Converter::Table>(Math::Point(0, 0));
    auto row = std::make_shared<Converter::Row>(Math::Rectangle(0, 0, 0, 0));
    table->children.push_back(row);
    for (const AveragedCellSpec& spec : specs) {
        // Reading left, top, right, bottom.
        const BorderParams left = spec.leftDrawn ? Drawn() : kInvisible;
        const BorderParams right = spec.rightDrawn ? Drawn() : kInvisible;
        const BorderParams top = Drawn(spec.topColor);
        const BorderParams bottom = Drawn();
        // At 90 degrees the reading left is the page's bottom, the reading
        // top the page's left.
        const auto border = angle == 90 ? Converter::MakeCellBorder(top, right, bottom, left)
                                        : Converter::MakeCellBorder(left, top, right, bottom);
        Converter::CellBackground background;
        if (spec.background)
            background = {true, *spec.background, 1};
        auto cell = std::make_shared<Converter::Cell>(PageBox(angle, spec.x0, spec.y0, spec.x1, spec.y1),
            Converter::ElementSet{}, background, border);
        if (spec.text) {
            const Math::Rectangle box = PageBox(angle, spec.text->first, spec.y0 + 2, spec.text->second, spec.y1 - 2);
            // A block's own rectangle runs from its origin right and down.
            auto block = std::make_shared<Core::TextBlock>(Math::Point(box.x1, box.y2), box.x2 - box.x1, 0, false);
            block->height = box.y2 - box.y1;
            cell->text.push_back(block);
        }
        row->children.push_back(cell);
        cells.push_back(cell);
    }
    return table;
}

struct AveragingCase {
    std::string name;
    float angle;
    std::vector<AveragedCellSpec> cells;
    // Each cell's reading-frame x0 and x1 afterwards.
    std::vector<std::pair<float, float>> expected;
};

TEST(InvisibleCellBorderAveragerTest, PlacesInvisibleBoundariesBetweenTheTexts)
{
    const std::vector<AveragingCase> cases = {
        {"free space only: the middle", 0,
            {{0, 110, 0, 20, true, false, std::pair{20.f, 100.f}},
                {110, 200, 0, 20, false, true, std::pair{140.f, 180.f}}},
            {{0, 120}, {120, 200}}},
        {"a drawn edge of another row inside the free space", 0,
            {{0, 110, 0, 20, true, false, std::pair{20.f, 100.f}},
                {110, 200, 0, 20, false, true, std::pair{140.f, 180.f}},
                {0, 130, 20, 40, true, true, std::pair{10.f, 50.f}},
                {130, 200, 20, 40, true, true, std::pair{150.f, 190.f}}},
            {{0, 130}, {130, 200}, {0, 130}, {130, 200}}},
        {"overlapping free spaces of two rows share the common middle", 0,
            {{0, 110, 20, 40, true, false, std::pair{20.f, 100.f}},
                {110, 200, 20, 40, false, true, std::pair{140.f, 180.f}},
                {0, 120, 0, 20, true, false, std::pair{20.f, 110.f}},
                {120, 200, 0, 20, false, true, std::pair{160.f, 190.f}}},
            {{0, 125}, {125, 200}, {0, 125}, {125, 200}}},
        {"different backgrounds keep the boundary", 0,
            {{0, 110, 0, 20, true, false, std::pair{20.f, 100.f}, 0xff0000},
                {110, 200, 0, 20, false, true, std::pair{140.f, 180.f}}},
            {{0, 110}, {110, 200}}},
        {"different top sides keep the boundary", 0,
            {{0, 110, 0, 20, true, false, std::pair{20.f, 100.f}, std::nullopt, 0x0000ff},
                {110, 200, 0, 20, false, true, std::pair{140.f, 180.f}}},
            {{0, 110}, {110, 200}}},
        {"an empty left cell lets the boundary reach its left edge", 0,
            {{0, 110, 0, 20, false, false, std::nullopt}, {110, 200, 0, 20, false, true, std::pair{140.f, 180.f}}},
            {{0, 70}, {70, 200}}},
        {"a table turned by 90 degrees is averaged along its reading direction", 90,
            {{0, 110, 0, 20, true, false, std::pair{20.f, 100.f}},
                {110, 200, 0, 20, false, true, std::pair{140.f, 180.f}}},
            {{0, 120}, {120, 200}}},
        {"the free spaces of three cells in a row", 0,
            {{0, 60, 0, 20, true, false, std::pair{10.f, 40.f}}, {60, 130, 0, 20, false, false, std::pair{80.f, 100.f}},
                {130, 200, 0, 20, false, true, std::pair{150.f, 190.f}}},
            {{0, 60}, {60, 125}, {125, 200}}},
    };
    for (const AveragingCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<Converter::Cell>> cells;
        const auto table = MakeTable(c.cells, c.angle, cells);
        Converter::InvisibleCellBorderAverager(table, c.angle).AverageBorders();
        ASSERT_EQ(cells.size(), c.expected.size());
        for (size_t i = 0; i < cells.size(); ++i) {
            SCOPED_TRACE("cell " + std::to_string(i));
            const AveragedCellSpec& spec = c.cells[i];
            const Math::Rectangle want = PageBox(c.angle, c.expected[i].first, spec.y0, c.expected[i].second, spec.y1);
            const Math::Rectangle& got = cells[i]->rectangle;
            EXPECT_FLOAT_EQ(got.x1, want.x1);
            EXPECT_FLOAT_EQ(got.y1, want.y1);
            EXPECT_FLOAT_EQ(got.x2, want.x2);
            EXPECT_FLOAT_EQ(got.y2, want.y2);
        }
    }
}

} // namespace

/*
 * Rebuilds a detected table as a matrix of cells in output space. The distinct edges of the cells
 * become row and column boundaries, and each cell is then placed by looking up its own edges among
 * them, so BuildGrid has to run before BuildCells. Both steps must map rectangles through the same
 * helper, because the lookup compares floats exactly. Cell text takes the same route as page text,
 * then is aligned and sorted; spans and borders come last.
 */
#include "docxout/TableExtractor.h"

#include "converter/CellBorder.h"
#include "docxout/ExtractorChain.h"
#include "docxout/TextExtractor.h"

#include "base/Tetragon.h"
#include "text/TextBlock.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace Converter {

namespace {

Math::Rectangle Mapped(const Math::Rectangle& rect, const Math::Matrix& matrix)
{
    Math::Rectangle result = rect;
    matrix.TransformRect(result);
    return result;
}

// The index of an exactly equal boundary, or none.
std::optional<int> IndexOf(const std::vector<float>& boundaries, float value)
{
    const auto found = std::find(boundaries.begin(), boundaries.end(), value);
    if (found == boundaries.end())
        return std::nullopt;
    return static_cast<int>(found - boundaries.begin());
}

void CopyBorder(TableCell& target, int side, const Cell& source, int pageRotation, const Math::Matrix& pageMatrix)
{
    if (!source.border)
        return;
    const BorderParams& params = source.border->GetParams(TableExtractor::SourceSide(side, pageRotation));
    CellBorderRecord& record = target.borders[side];
    record.present = params.visible;
    record.color = params.color;
    // At quarter turns one of a and c is zero and the other is the scale with a sign, so the sum
    // is the scaled width: 20 and 0 turn a width of 0.5 into 10, and so do 0 and 20. The absolute
    // value covers the half turn, where a is negative.
    record.width = std::fabs(pageMatrix.a * params.width + pageMatrix.c * params.width);
}

} // namespace

// Sides are numbered around the cell, and each quarter turn of the page steps one place back: on a
// page turned 90, target side 0 takes source side 3 and target side 1 takes source side 0. A side
// outside 0 to 3 or another rotation, negative ones included, gives 0.
int TableExtractor::SourceSide(int targetSide, int pageRotation)
{
    static const int kSides[4][4] = {
        // rotation 0, 90, 180, 270
        {0, 3, 2, 1},
        {1, 0, 3, 2},
        {2, 1, 0, 3},
        {3, 2, 1, 0},
    };
    if (targetSide < 0 || targetSide > 3)
        return 0;
    switch (pageRotation) {
    case 0: return kSides[targetSide][0];
    case 90: return kSides[targetSide][1];
    case 180: return kSides[targetSide][2];
    case 270: return kSides[targetSide][3];
    default: return 0;
    }
}

std::shared_ptr<TableObject> TableExtractor::Extract(Table& candidate, const Math::Matrix& pageMatrix, int pageRotation,
    const LinkList& links)
{
    Math::Rectangle box = Mapped(candidate.rectangle, pageMatrix);
    // y1 the bottom edge (larger y downwards), y2 the top.
    if (box.y1 < box.y2)
        std::swap(box.y1, box.y2);
    auto table = std::make_shared<TableObject>(box);
    CellList cells;
    candidate.CollectCells(cells);
    BuildGrid(cells, *table, pageMatrix);
    BuildCells(cells, *table, pageMatrix, pageRotation, links);
    return table;
}

void TableExtractor::BuildGrid(const CellList& cells, TableObject& table, const Math::Matrix& pageMatrix)
{
    // The sets sort the edges and merge only exactly equal ones. Two cells spanning x 0 to 50 and
    // 50 to 120 give the boundaries 0, 50, 120 and thus two columns.
    std::set<float> rows;
    std::set<float> columns;
    for (const auto& cell : cells) {
        const Math::Rectangle rect = Mapped(cell->rectangle, pageMatrix);
        rows.insert(rect.y1);
        rows.insert(rect.y2);
        columns.insert(rect.x1);
        columns.insert(rect.x2);
    }
    table.rowBoundaries.assign(rows.begin(), rows.end());
    table.columnBoundaries.assign(columns.begin(), columns.end());
    // There is one row fewer than there are boundaries. A table without cells gets -1 here, which
    // BuildCells clamps to 0 before sizing the matrix.
    table.rowCount = static_cast<int>(table.rowBoundaries.size()) - 1;
    table.columnCount = static_cast<int>(table.columnBoundaries.size()) - 1;
}

std::optional<CellPosition> TableExtractor::LocateCell(const TableObject& table, const Math::Rectangle& cellRect,
    const Math::Matrix& pageMatrix)
{
    const Math::Rectangle rect = Mapped(cellRect, pageMatrix);
    const auto top = IndexOf(table.rowBoundaries, rect.y1);
    const auto bottom = IndexOf(table.rowBoundaries, rect.y2);
    const auto left = IndexOf(table.columnBoundaries, rect.x1);
    const auto right = IndexOf(table.columnBoundaries, rect.x2);
    // An edge that is not a boundary would place the cell, or the rows it
    // spans, outside the matrix.
    if (!top || !bottom || !left || !right)
        return std::nullopt;
    // Start and end are boundary indices, with the end exclusive: over boundaries 0, 50, 120, a
    // cell from 0 to 120 starts at column 0, ends at 2 and spans two.
    CellPosition position{
        std::min(*top, *bottom), std::max(*top, *bottom), std::min(*left, *right), std::max(*left, *right)};
    if (position.rowStart >= table.rowCount || position.rowEnd > table.rowCount
        || position.columnStart >= table.columnCount || position.columnEnd > table.columnCount)
        return std::nullopt;
    // A cell without height or width would get a span of 0, so it is not placed.
    if (position.rowEnd == position.rowStart || position.columnEnd == position.columnStart)
        return std::nullopt;
    return position;
}

void TableExtractor::BuildCells(const CellList& cells, TableObject& table, const Math::Matrix& pageMatrix,
    int pageRotation, const LinkList& links)
{
    // Slots start out null and stay so where no cell begins, such as the columns covered by a wide
    // cell.
    table.cells.assign(static_cast<size_t>(std::max(table.rowCount, 0)),
        std::vector<std::shared_ptr<TableCell>>(static_cast<size_t>(std::max(table.columnCount, 0))));
    if (table.cells.empty())
        return;
    for (const auto& cell : cells) {
        const auto position = LocateCell(table, cell->rectangle, pageMatrix);
        if (!position)
            continue;
        auto wordCell = std::make_shared<TableCell>();
        // The slot must be filled before SetSpansAndBorders, which dereferences it. If two cells
        // start at the same place, the later one replaces the earlier.
        table.cells[position->rowStart][position->columnStart] = wordCell;
        FillCellText(*cell, *wordCell, pageMatrix, pageRotation, links);
        SetSpansAndBorders(table, *cell, *position, pageMatrix, pageRotation);
    }
}

void TableExtractor::FillCellText(const Cell& cell, TableCell& wordCell, const Math::Matrix& pageMatrix,
    int pageRotation, const LinkList& links)
{
    if (!textExtractor_)
        return;
    for (const auto& block : cell.text) {
        if (!block)
            continue;
        const ExtractedObjectPtr object =
            ExtractText(*textExtractor_, WholeBlockItem(block), pageMatrix, pageRotation, links);
        // A result of another type than TextObject is left out of the cell.
        auto text = std::dynamic_pointer_cast<TextObject>(object);
        if (!text)
            continue;
        AdjustCellText(cell, *block, *text);
        wordCell.texts.push_back(std::move(text));
    }
    if (wordCell.texts.empty())
        return;
    const int angle = static_cast<int>(wordCell.texts.front()->angle);
    // The angle of the first text decides the reading order for the whole cell. At 90 lines follow
    // one another from right to left, so the rightmost comes first; at -90 it is the leftmost, and
    // otherwise the topmost. Equal positions keep the order of the blocks.
    std::stable_sort(wordCell.texts.begin(), wordCell.texts.end(),
        [angle](const std::shared_ptr<TextObject>& a, const std::shared_ptr<TextObject>& b) {
            if (angle == 90 || angle == -270)
                return a->rect.x2 > b->rect.x2;
            if (angle == -90 || angle == 270)
                return a->rect.x1 < b->rect.x1;
            // y2 is the top edge.
            return a->rect.y2 < b->rect.y2;
        });
}

void TableExtractor::SetSpansAndBorders(TableObject& table, const Cell& cell, const CellPosition& position,
    const Math::Matrix& pageMatrix, int pageRotation)
{
    const int rowSpan = position.rowEnd - position.rowStart;
    const int columnSpan = position.columnEnd - position.columnStart;
    TableCell& first = *table.cells[position.rowStart][position.columnStart];
    CopyBorder(first, 0, cell, pageRotation, pageMatrix);
    CopyBorder(first, 2, cell, pageRotation, pageMatrix);
    CopyBorder(first, 1, cell, pageRotation, pageMatrix);
    // Side 1 is the top and side 3 the bottom, while 0 and 2 run down the sides. A cell spanning
    // several rows leaves its bottom border to the last continuation.
    if (rowSpan == 1)
        CopyBorder(first, 3, cell, pageRotation, pageMatrix);
    first.rowSpan = rowSpan;
    first.columnSpan = columnSpan;
    if (rowSpan >= 2) {
        // 1 opens a vertical merge and 2 continues it. A cell over rows 1 to 3 puts continuations
        // in rows 2 and 3, each with the column span, shading and side borders, and row 3 also
        // gets the bottom border.
        first.verticalMerge = 1;
        for (int r = position.rowStart + 1; r < position.rowEnd; ++r) {
            auto continuation = std::make_shared<TableCell>();
            continuation->columnSpan = columnSpan;
            continuation->verticalMerge = 2;
            continuation->shadingPresent = cell.background.present;
            continuation->shadingColor = cell.background.color;
            CopyBorder(*continuation, 0, cell, pageRotation, pageMatrix);
            CopyBorder(*continuation, 2, cell, pageRotation, pageMatrix);
            if (r == position.rowEnd - 1)
                CopyBorder(*continuation, 3, cell, pageRotation, pageMatrix);
            table.cells[r][position.columnStart] = std::move(continuation);
        }
    }
    first.shadingPresent = cell.background.present;
    first.shadingColor = cell.background.color;
}

// Returns 2 for text near the middle, 1 for text at the top when turned -90 or at the bottom when
// turned 90, and 0 otherwise. Heights grow upwards here. In a cell from 0 to 100, text from 30 to
// 40 leaves gaps of 30 and 60: that fails the 0.75 test, but both gaps exceed 1.5 text heights and
// 30 is half of 60, so it counts as centred.
int CellTextAlignment(float angle, float cellBottom, float cellTop, float textBottom, float textTop)
{
    const float height = std::fabs(textTop - textBottom);
    const float below = textBottom - cellBottom;
    const float above = cellTop - textTop;
    const float most = std::max(below, above);
    const float least = std::min(below, above);
    if (least >= 0.75f * most || (least / 1.5f > height && most / 1.5f > height && least >= 0.5f * most))
        return 2;
    const int degrees = static_cast<int>(angle);
    if (degrees == -90)
        return below >= 2 * above && above <= 0.5f * height ? 1 : 0;
    if (degrees == 90)
        return above >= 2 * below && below <= 0.5f * height ? 1 : 0;
    return 0;
}

void TableExtractor::AdjustCellText(const Cell& cell, const Core::TextBlock& block, TextObject& text)
{
    if (text.paragraphs.empty() || text.angle == 0 || text.paragraphs.front().lines.size() > 1)
        return;
    // The box is taken from the block before the page matrix applies, because cell.rectangle is in
    // that space too; the frame in text is already mapped and could not be compared with it.
    const Math::Rectangle box =
        block.RectToQuad(Math::Rectangle(block.x, block.y, block.x + block.width, block.y - block.height))
            .GetBoundingRect();
    const Math::Rectangle& r = cell.rectangle;
    text.paragraphs.front().alignment = CellTextAlignment(text.angle, std::min(r.y1, r.y2), std::max(r.y1, r.y2),
        std::min(box.y1, box.y2), std::max(box.y1, box.y2));
}

} // namespace Converter

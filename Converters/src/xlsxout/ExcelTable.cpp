/*
 * Geometry of table boxes, and the step that writes a table with rows out as a worksheet; y grows
 * downward here, so a box's top is its smaller y.
 */
#include "xlsxout/ExcelTable.h"

#include "xlsxout/WorkbookWriter.h"

#include <algorithm>
#include <cmath>

namespace Converter::ExcelConverter {

bool Box::IsDegenerate() const
{
    return std::fabs(Width()) < 0.0001f || std::fabs(Height()) < 0.0001f;
}

void Box::Unite(const Box& other)
{
    // A box without area must not stretch the union to its position.
    if (other.IsDegenerate())
        return;
    if (IsDegenerate()) {
        *this = other;
        return;
    }
    x0 = std::min(x0, other.x0);
    x1 = std::max(x1, other.x1);
    // y0 is the bottom edge (the larger value), y1 the top.
    y0 = std::max(y0, other.y0);
    y1 = std::min(y1, other.y1);
}

void TableObject::Accept(WorksheetManager& worksheets, StyleManager& styles)
{
    if (rows.empty())
        return;
    worksheets.Append(WriteWorksheet(*this, worksheets.Count(), styles));
}

Box CellRect(const TableObject& table, const CellPosition& position)
{
    const size_t columns = table.columnBoundaries.size();
    const size_t rows = table.rowBoundaries.size();
    // Cells lie between boundaries, so an end index equal to the boundary count is already out:
    // with 4 column boundaries, endColumn is at most 3.
    if (position.firstColumn >= columns || position.endColumn >= columns || position.firstRow >= rows
        || position.endRow >= rows)
        return Box{};
    Box box;
    box.x0 = table.columnBoundaries[position.firstColumn];
    box.y0 = table.rowBoundaries[position.endRow];
    box.x1 = table.columnBoundaries[position.endColumn];
    box.y1 = table.rowBoundaries[position.firstRow];
    return box;
}

} // namespace Converter::ExcelConverter

// A detected table as a WordprocessingML table: a w:tbl positioned on the
// page with a grid from the column boundaries, exact row heights, cell
// widths, spans, vertical merges, borders, shading, margins and text. The
// same markup serves both dialects (with the 2003 names w:vmerge and
// w:h-rule, which Word reads in both). Lengths come in centimetres.
#pragma once

#include "converter/ExtractedObjects.h"
#include "docx/GlobalContext.h"

#include <string>

namespace Converter::WordConverter {

class TableWriter {
public:
    explicit TableWriter(const GlobalContext& context) : context_(context) {}

    std::u16string WriteTable(const TableObject& table) const;
    // The table as part of the body's flow: no page position, its left edge
    // indentLeft (cm) from the column's.
    std::u16string WriteFlowTable(const TableObject& table, float indentLeft) const;
    std::u16string WriteTableProperties(const TableObject& table) const;
    std::u16string WriteFlowTableProperties(const TableObject& table, float indentLeft) const;
    std::u16string WriteTableGrid(const TableObject& table) const;
    // Empty when a cell's span reaches past the row's last entry.
    std::u16string WriteTableRow(const TableObject& table, int row) const;
    std::u16string WriteRowProperties(float height) const;
    std::u16string WriteTableCell(const TableCell& cell, const Math::Rectangle& rect) const;
    std::u16string WriteCellProperties(const TableCell& cell, const Math::Rectangle& rect) const;
    std::u16string WriteCellBorder(const std::u16string& name, const CellBorderRecord& border) const;
    std::u16string WriteCellContent(const TableCell& cell, const Math::Rectangle& rect) const;
    std::u16string WriteTableWith(const TableObject& table, const std::u16string& properties) const;

    // A row is left out when a cell starts inside the span of the cell
    // before it.
    static bool IsValidRow(const std::vector<std::shared_ptr<TableCell>>& row);

private:
    const GlobalContext& context_;
};

} // namespace Converter::WordConverter

// Converter::TableExtractor: one table candidate of the framework's table
// stage (cells with rectangles in PDF page space, borders, backgrounds and
// their text blocks) becomes a table object in output space: a grid from
// the distinct cell edges, a matrix of Word cells with spans, vertical
// merges, borders taken by the page rotation, shading and text.
#pragma once

#include "converter/ExtractedObjects.h"
#include "converter/TableModel.h"

#include "base/Matrix.h"

#include <memory>
#include <optional>

namespace Converter {

class TextExtractor;

// Row start, row end, column start, column end: boundary indices.
struct CellPosition {
    int rowStart = 0;
    int rowEnd = 0;
    int columnStart = 0;
    int columnEnd = 0;
};

class TableExtractor {
public:
    explicit TableExtractor(std::shared_ptr<TextExtractor> textExtractor) : textExtractor_(std::move(textExtractor)) {}
    virtual ~TableExtractor() = default;

    std::shared_ptr<TableObject> Extract(Table& candidate, const Math::Matrix& pageMatrix, int pageRotation,
        const LinkList& links);
    // Row and column boundaries from the distinct mapped cell edges.
    void BuildGrid(const CellList& cells, TableObject& table, const Math::Matrix& pageMatrix);
    void BuildCells(const CellList& cells, TableObject& table, const Math::Matrix& pageMatrix, int pageRotation,
        const LinkList& links);
    void SetSpansAndBorders(TableObject& table, const Cell& cell, const CellPosition& position,
        const Math::Matrix& pageMatrix, int pageRotation);
    // Centres or right-aligns the single line of a turned cell text by the
    // room above and below it in the cell.
    void AdjustCellText(const Cell& cell, const Core::TextBlock& block, TextObject& text);

    // The cell's place in the grid; none when an edge is not a boundary
    // or the cell would reach past the matrix.
    static std::optional<CellPosition> LocateCell(const TableObject& table, const Math::Rectangle& cellRect,
        const Math::Matrix& pageMatrix);
    // The framework cell's side that gives the Word cell's side under the
    // page rotation.
    static int SourceSide(int targetSide, int pageRotation);

private:
    void FillCellText(const Cell& cell, TableCell& wordCell, const Math::Matrix& pageMatrix, int pageRotation,
        const LinkList& links);

    std::shared_ptr<TextExtractor> textExtractor_;
};

// Alignment of a turned single-line cell text (0 left, 1 right, 2 centre)
// from the cell's and the text's vertical extents in PDF page space.
int CellTextAlignment(float angle, float cellBottom, float cellTop, float textBottom, float textTop);

} // namespace Converter

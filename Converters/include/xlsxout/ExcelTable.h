// The Excel converter's table model: a table of cell slots over row and
// column boundaries in centimetres, cells with borders, fill, spans and text
// objects, and text objects made of lines of formatted runs.
//
// Output space is the page scaled to centimetres with y growing downward, so
// in every box here y0 (the bottom edge) is not smaller than y1 (the top).
#pragma once

#include "converter/TextParams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Converter::ExcelConverter {

struct Box {
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;

    float Width() const { return x1 - x0; }
    float Height() const { return y0 - y1; }
    // Width or height below 0.0001 in absolute value.
    bool IsDegenerate() const;
    // The union; a degenerate box is replaced by the other, a degenerate
    // other is ignored.
    void Unite(const Box& other);
};

// One run: the formatting of a phrase together with its text (`text`).
using TextRun = Converter::Preprocessing::TextParams;

struct TextLine {
    std::vector<TextRun> runs;
    float height = 0;
};

class WorksheetManager;
class StyleManager;

class ExtractedObject {
public:
    virtual ~ExtractedObject() = default;
    virtual void Accept(WorksheetManager& worksheets, StyleManager& styles) = 0;
};

class TextObject : public ExtractedObject {
public:
    TextObject() = default;
    TextObject(const Box& box, float angle) : bounds(box), rotation(angle) {}

    // Text objects are written only as cell content.
    void Accept(WorksheetManager&, StyleManager&) override {}

    std::vector<TextLine> lines;
    Box bounds;
    // Degrees, relative to the page.
    float rotation = 0;
    // 0..15.
    int32_t indent = 0;
    // 0 top, 1 centre, 2 bottom.
    int32_t verticalAlignment = 0;
    // 1 centre, 3 left, 4 right.
    int32_t horizontalAlignment = 3;
    // One run that reads as a number not above 31.
    bool smallNumber = false;
};

// Sides in the order left, top, right, bottom.
struct CellBorderSide {
    int32_t value = 0;
    float width = 0;
    bool present = false;
};

struct Cell {
    std::array<CellBorderSide, 4> borders{};
    bool hasFill = false;
    int32_t fillColour = 0;
    int32_t rowSpan = 1;
    int32_t columnSpan = 1;
    std::vector<std::shared_ptr<TextObject>> texts;
};

using CellRow = std::vector<std::shared_ptr<Cell>>;

class TableObject : public ExtractedObject {
public:
    TableObject() = default;
    explicit TableObject(const Box& box) : bounds(box) {}

    // Writes the table as one worksheet (nothing for a table without rows).
    void Accept(WorksheetManager& worksheets, StyleManager& styles) override;

    Box bounds;
    int32_t rowCount = 0;
    int32_t columnCount = 0;
    // Row i lies between entries i and i + 1, the first entry at the top.
    std::vector<float> rowBoundaries;
    std::vector<float> columnBoundaries;
    // An empty slot (covered by a span or without text) is null.
    std::vector<CellRow> rows;
};

// Indices of a cell's edges in the boundary vectors.
struct CellPosition {
    size_t firstRow = 0;
    size_t endRow = 0;
    size_t firstColumn = 0;
    size_t endColumn = 0;
};

// The cell's rectangle from the table's boundaries; the zero box when any of
// the four indices lies outside its vector (an edge that was not found is
// recorded as the vector's length).
Box CellRect(const TableObject& table, const CellPosition& position);

} // namespace Converter::ExcelConverter

// From the framework's page analysis to the Excel table model: detected
// tables with their cells, borders, fills and text, and a page's free text
// laid out as one table when no table was found.
#pragma once

#include "converter/CellTextParamAnalyser.h"
#include "xlsxout/ExcelTable.h"
#include "xlsxout/FreeTextGrid.h"

#include "base/Matrix.h"
#include "base/Rectangle.h"

#include <memory>
#include <vector>

namespace Core {
class TextBlock;
struct TextCharRef;
} // namespace Core

namespace Converter {
class Table;
}

namespace Converter::ExcelConverter {

// Points to centimetres.
inline constexpr float kCentimetresPerPoint = 0.0352777f;

// Page space to the grid's space (centimetres unless told): scaled, y flipped, turned by the
// page rotation and moved so that the crop box starts at the origin.
Math::Matrix PageMatrix(int rotation, const Math::Rectangle& cropBox, float scale = kCentimetresPerPoint);

// The bounding box of a page-space rectangle mapped through the matrix.
Box MapRectangle(const Math::Matrix& matrix, const Math::Rectangle& rectangle);

// A text block as a text object: its mapped rectangle, its angle relative to
// the page and its lines of runs.
std::shared_ptr<TextObject> BuildTextObject(const Core::TextBlock& block, const Math::Matrix& matrix,
    float pageRotation);

// A detected table as an Excel table: boundaries from the cells' exact
// edges (a cell holding one turned text split at its midpoint), one cell per
// source cell with its spans, borders (turned with the page), fill and
// arranged text (its own and that of the sub-cells its split text made).
std::shared_ptr<TableObject> CreateTable(const ::Converter::Table& source, const Math::Matrix& matrix, int rotation);

// The page text as one table, one row per text line from top to bottom,
// one column per distinct left edge of the blocks; null when no line holds
// text.
std::shared_ptr<TableObject> BuildFreeTextTable(const std::vector<std::shared_ptr<Core::TextBlock>>& blocks,
    const Math::Matrix& matrix, int rotation, const std::vector<std::u16string>& installedFamilies);

// A text block's box in the free-text grid (page space, y up): its
// rectangle turned by its angle to the page (two corners only), lowered by
// 0.15 of its first line's tallest word, narrowed by the width of its last
// character's phrase when that character's advance exceeds twice its
// glyph's width, and moved inward to hundredths.
GridRect TextBoxRect(const Core::TextBlock& block, int pageRotation);

// The characters of several blocks ordered by their glyphs' x positions
// (each phrase's origin plus the advances of the glyphs before it), left to
// right; equal positions keep their order.
std::vector<Core::TextCharRef> GlyphsLeftToRight(const std::vector<Core::TextCharRef>& characters);

// The framework's question of cell text orientation, against a reference
// angle of 0: turned blocks stay in their cell, flipped ones leave it.
class CellTextParamAnalyser : public BaseCellTextParamAnalyser {
public:
    void SeparateRotatedText(TextBlockList& cellText, TextBlockList& pageText) override;
    bool HasUprightText(const TextBlockList& blocks) override;

private:
    int32_t referenceAngle_ = 0;
};

} // namespace Converter::ExcelConverter

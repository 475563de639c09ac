// Cell styles of the workbook: one style derived from each written cell,
// equal styles shared, ids "s0", "s1", ... in order of first use, and the
// workbook's Styles section.
#pragma once

#include "xlsxout/ExcelTable.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Converter::ExcelConverter {

// The font of a number cell, whose data cannot carry rich text.
struct NumberStyle {
    std::u16string face;
    int32_t colour = 0;
    float size = 0;
};

struct CellStyle {
    bool hasFill = false;
    int32_t fillColour = 0;
    std::array<CellBorderSide, 4> borders{};
    std::u16string id;
    // 1 centre, 2 bottom, other values top.
    int32_t verticalAlignment = 0;
    // 1 centre, 4 right, other values left.
    int32_t horizontalAlignment = 3;
    int32_t indent = 0;
    int32_t rotation = 0;
    std::shared_ptr<NumberStyle> numberFont;

    // Two sides agree when both are absent or both present with one colour,
    // and their written weights are equal either way.
    bool HasSameBorders(const CellStyle& other) const;
    bool IsSame(const CellStyle& other) const;
};

// The written weight of a border: its width rounded half away from zero,
// kept within 1..3.
int BorderWeight(float width);

class StyleManager {
public:
    CellStyle MakeStyle(const Cell& cell) const;
    std::u16string GetStyleId(const Cell& cell);
    std::u16string WriteStyles() const;
    size_t StyleCount() const { return styles_.size(); }

private:
    int counter_ = 0;
    std::vector<CellStyle> styles_;
};

} // namespace Converter::ExcelConverter

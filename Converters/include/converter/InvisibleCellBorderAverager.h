// Places the column boundaries of a finished table that no ruling draws.
// Between two neighbouring cells of a row whose boundary is invisible, the
// grid coordinate says little about where the writer should put it: the
// boundary moves to a drawn boundary of another row when one lies between the
// two cells' texts, else to the middle of the free space between the texts,
// shared with the invisible boundaries of other rows whose free spaces
// overlap, so that columns stay straight. All of it happens in the table's
// reading direction.
#pragma once

#include "base/Matrix.h"
#include "converter/TableModel.h"

#include <memory>

namespace Converter {

class InvisibleCellBorderAverager {
public:
    // One entry of a row band: a cell with an invisible reading-left side
    // (kind 1) or reading-right side (kind 2), with its reading-frame
    // extent.
    struct CellInfo {
        std::shared_ptr<Cell> cell;
        float x0 = 0;
        float x1 = 0;
        int kind = 0;
    };

    // textAngle: the table's text rotation in degrees.
    InvisibleCellBorderAverager(std::shared_ptr<Table> table, float textAngle);

    // Changes the rectangles of the table's cells in place.
    void AverageBorders();

private:
    std::shared_ptr<Table> table_;
    // Page space to the reading frame, and back.
    Math::Matrix toReading_;
    Math::Matrix toPage_;
    // Sides (0 left, 1 top, 2 right, 3 bottom) that play the reading
    // frame's left, right, top and bottom.
    int left_ = 0;
    int right_ = 2;
    int top_ = 1;
    int bottom_ = 3;
};

} // namespace Converter

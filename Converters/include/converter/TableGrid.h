// Tables from rulings: the points where a drawing's rulings start, end or
// turn become a lattice of snapped coordinates whose nodes say in which
// directions a ruling leaves them. The lattice is cut into separate tables,
// dangling rulings are closed around text or pruned, frames are completed,
// and each surviving grid is assembled into rows, columns and cells with
// their borders (from an index of ruling pieces and their line styles) and
// backgrounds (from filled shapes behind the table). Rulings that belong to
// no table are drawn again as plain lines.
#pragma once

#include "converter/ElementWrappers.h"
#include "converter/TableModel.h"

#include "base/Rectangle.h"

#include <bitset>
#include <deque>
#include <memory>
#include <set>
#include <vector>

namespace graphics {
class Geometry;
}

namespace Core {
class Color;
class PageElement;
class PageElementSequence;
class VectorImage;
} // namespace Core

namespace Converter {

struct BorderParams;

enum GridDirection : int { kLeft = 0, kRight = 1, kUp = 2, kDown = 3 };

int Opposite(int direction);

// One lattice point. A direction set in both sets was added by the grid
// itself; one set only in `directions` came from the page.
struct GridNode {
    ElementSet owners;
    std::bitset<4> directions;
    std::bitset<4> inferred;

    bool Occupied() const { return !owners.empty() || directions.any(); }
    bool Has(int d) const { return directions.test(static_cast<size_t>(d)); }
    bool IsInferred(int d) const { return Has(d) && inferred.test(static_cast<size_t>(d)); }
    void SetFound(int d) { directions.set(static_cast<size_t>(d)); }
    void SetInferred(int d)
    {
        directions.set(static_cast<size_t>(d));
        inferred.set(static_cast<size_t>(d));
    }
    void Clear(int d) { directions.reset(static_cast<size_t>(d)); }
};

struct RulingPoint {
    float x = 0;
    float y = 0;
    GridNode node;
};
using RulingGroup = std::vector<RulingPoint>;

// Row 0 is the lowest row.
struct GridPosition {
    int row = 0;
    int column = 0;
    bool operator==(const GridPosition&) const = default;
};

struct LeftoverRuling {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::shared_ptr<Core::PageElement> element;
};

// Grids past this many nodes are not searched: the lookups are linear and
// the nodes dense, so rulings spread over a huge coordinate range would cost
// time and memory out of all proportion.
constexpr size_t kMaxGridNodes = 1000000;

class RulingGrid {
public:
    static constexpr float kSnap = 2.0f;

    std::vector<float> columns;
    std::vector<float> rows;
    std::vector<std::vector<GridNode>> nodes;
    // Column lines were placed in gaps that run through the text of all
    // rows: they hold for every row.
    bool textColumns = false;

    int RowCount() const { return static_cast<int>(rows.size()); }
    int ColumnCount() const { return static_cast<int>(columns.size()); }
    GridNode& At(GridPosition p) { return nodes[static_cast<size_t>(p.row)][static_cast<size_t>(p.column)]; }
    const GridNode& At(GridPosition p) const
    {
        return nodes[static_cast<size_t>(p.row)][static_cast<size_t>(p.column)];
    }

    int ColumnOf(float x) const;
    int RowOf(float y) const;
    bool Adjacent(GridPosition p, int direction, GridPosition& out) const;
    // Walks to the first occupied node in the direction; true when that node
    // has the opposite direction.
    bool NextOccupied(GridPosition p, int direction, GridPosition& out) const;

    // False (and the grid left empty) when the grid would pass kMaxGridNodes.
    bool Build(const std::vector<RulingGroup>& groups, std::vector<LeftoverRuling>& leftovers);

private:
    // Which nodes are occupied, by row and by column, while Build connects
    // the rulings: the walk to the next occupied node is a search for a set
    // bit instead of a visit of every node on the way.
    class Occupancy;
    void ConnectEnd(GridPosition p, int direction, Occupancy& occupied);
    void ConnectSegment(const RulingPoint& a, const RulingPoint& b, Occupancy& occupied);
    void MergeOwners(const RulingPoint& a, const RulingPoint& b, const ElementSet& owners);
};

std::vector<RulingGrid> SplitIntoTables(const RulingGrid& grid);
void ResolveDanglingEnds(RulingGrid& grid, std::vector<LeftoverRuling>& leftovers,
    const std::vector<Math::Rectangle>& phrases);
void RemoveEmptyColumns(RulingGrid& grid);
void RemoveEmptyRows(RulingGrid& grid);
void CompleteFrame(RulingGrid& grid);
// Completes a table ruled in part from the text (page space) of its band:
// grid lines go on invisibly through cells whose text lies apart on both
// sides, text beside the ruled area that keeps to its rows adds columns,
// and a table without inner column rulings is divided at the gaps that run
// through all its text. Text inside one of the ruled areas (the drawings of
// the page) that lie apart from the grid belongs to those, not to the grid.
void ExtendGridByText(RulingGrid& grid, const std::vector<Math::Rectangle>& phrases,
    const std::vector<Math::Rectangle>& ruledAreas = {});
bool IsValidTable(const RulingGrid& grid);
// topLeft has the larger row index.
RulingGrid CopyRegion(const RulingGrid& grid, GridPosition topLeft, GridPosition bottomRight);
RulingGrid CopyFrame(const RulingGrid& grid, GridPosition topLeft, GridPosition bottomRight);

// Ruling points of a wrapper's primitives.
void CollectSegmentPoints(const VectorImageWrapper& wrapper, std::vector<RulingGroup>& groups);
void CollectDotPoints(const VectorImageWrapper& wrapper, std::vector<RulingGroup>& groups);
void CollectRectanglePoints(const VectorImageWrapper& wrapper, const std::vector<Math::Rectangle>& rectangles,
    std::vector<RulingGroup>& groups);
void MakeRectangleCorners(const Math::Rectangle& rectangle, RulingGroup& group,
    const std::shared_ptr<Core::PageElement>& owner);
void AddRulingPoint(float x, float y, RulingGroup& group, int direction,
    const std::shared_ptr<Core::PageElement>& owner);

// Cell backgrounds from filled shapes.
class TableBackground {
public:
    TableBackground(int32_t shapeColor, int32_t wrapperId) : color(shapeColor), id(wrapperId) {}
    virtual ~TableBackground() = default;
    // The cell as left, bottom, right, top.
    virtual bool Contains(const Math::Rectangle& cell, float tolerance) const = 0;
    int32_t color;
    int32_t id;
};

class TableBackgroundFromRect : public TableBackground {
public:
    TableBackgroundFromRect(int32_t shapeColor, int32_t wrapperId, const Math::Rectangle& shape)
        : TableBackground(shapeColor, wrapperId), rectangle(shape)
    {
    }
    bool Contains(const Math::Rectangle& cell, float tolerance) const override;
    Math::Rectangle rectangle;
};

class TableBackgroundFromLines : public TableBackground {
public:
    TableBackgroundFromLines(int32_t shapeColor, int32_t wrapperId, std::shared_ptr<graphics::Geometry> shape)
        : TableBackground(shapeColor, wrapperId), geometry(std::move(shape))
    {
    }
    bool Contains(const Math::Rectangle& cell, float tolerance) const override;
    std::shared_ptr<graphics::Geometry> geometry;
};

using BackgroundList = std::deque<std::shared_ptr<TableBackground>>;

void CollectRectBackgrounds(const VectorImageWrapper& wrapper, BackgroundList& list);
void CollectLineBackgrounds(const VectorImageWrapper& wrapper, BackgroundList& list);
CellBackground FindBackground(const BackgroundList& list, const Math::Rectangle& cell);

// A colour as 0xRRGGBB through its colour space; false without a colour or
// a space.
bool ColorRgb(const std::shared_ptr<Core::Color>& color, int32_t& rgb);

} // namespace Converter

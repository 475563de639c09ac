/*
 * Turns straight page rulings into table grids and matches cells with background colours.
 * Collector functions make groups of ruling points, each with an owning page element; Build snaps
 * their coordinates to shared rows and columns, links the nodes with direction flags, and only
 * then spreads owners along the rulings. SplitIntoTables cuts that grid into separate ones, after
 * which ResolveDanglingEnds, CompleteFrame and IsValidTable can repair and check a grid. Rulings
 * that find no place go to a list of leftovers. Row 0 has the lowest y, so kUp means a higher row
 * index. Backgrounds form a separate list, searched in order by FindBackground.
 */
#include "converter/TableGrid.h"

#include "converter/GeometryConversion.h"

#include "content/Path_Element.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"

#include <graphics/Geometry.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <set>

namespace Converter {

namespace {

// Compared with a colour space's family in IsPatternColor, which keeps such fills out of the
// background lists.
constexpr int32_t kPatternFamily = 8;

// A range test, so it relies on the enumerators between these two all being fill operators and
// staying next to each other.
bool IsFillPaint(int32_t paint)
{
    return paint >= Core::VectorImage::Fill && paint <= Core::VectorImage::CloseFillStrokeEvenOdd;
}

int32_t RoundedByte(float value)
{
    // Written as a negation so that NaN, which fails each comparison, also gives 0 instead of
    // reaching lround.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<int32_t>(std::lround(value * 255.0f));
}

} // namespace

// On failure rgb keeps its earlier value, so callers must test the result before using it. On
// success the bytes are packed as 0xRRGGBB.
bool ColorRgb(const std::shared_ptr<Core::Color>& color, int32_t& rgb)
{
    if (!color || !color->GetColorSpace())
        return false;
    const std::vector<float>& c = color->GetComponents();
    const int32_t family = color->GetColorSpace()->GetFamily();
    // Device grey and RGB are read to the nearest byte: a colour written
    // as 0.752941 is C0, where the space's own conversion truncates to BF.
    if (family == Core::ColorSpace::DeviceGray && c.size() >= 1) {
        const int32_t v = RoundedByte(c[0]);
        rgb = v << 16 | v << 8 | v;
        return true;
    }
    if (family == Core::ColorSpace::DeviceRgb && c.size() >= 3) {
        rgb = RoundedByte(c[0]) << 16 | RoundedByte(c[1]) << 8 | RoundedByte(c[2]);
        return true;
    }
    // The copy is padded with zeros to at least 16 entries, so a colour listing fewer components
    // than its space reads does not make the conversion run past the end of the vector.
    std::vector<float> components = c;
    components.resize(std::max<size_t>(components.size(), 16), 0.0f);
    // The mask drops whatever the conversion puts above the low 24 bits, which keeps these values
    // comparable with the ones packed by hand above.
    rgb = static_cast<int32_t>(color->GetColorSpace()->ToRgb(components.data(), 1) & 0xFFFFFFu);
    return true;
}

namespace {

bool IsPatternColor(const std::shared_ptr<Core::Color>& color)
{
    return color && color->GetColorSpace() && color->GetColorSpace()->GetFamily() == kPatternFamily;
}

} // namespace

// The default branch answers for kDown, and also for any value outside the four directions.
int Opposite(int direction)
{
    switch (direction) {
    case kLeft: return kRight;
    case kRight: return kLeft;
    case kUp: return kDown;
    default: return kUp;
    }
}

// --- lookups ---------------------------------------------------------------

int RulingGrid::ColumnOf(float x) const
{
    // A column value is the smallest x of its cluster, so the tolerance extends only to the right.
    // This is the counterpart of the test in Build, which opens a new column once x exceeds the
    // last one by more than kSnap.
    for (size_t j = 0; j < columns.size(); ++j)
        if (columns[j] <= x && x <= columns[j] + kSnap)
            return static_cast<int>(j);
    return -1;
}

int RulingGrid::RowOf(float y) const
{
    // Rows are the mirror case: a row value is the largest y of its cluster, so the tolerance
    // extends only downwards. The scan starts at the top row, the same end from which Build
    // chooses the rows.
    for (size_t k = rows.size(); k-- > 0;)
        if (rows[k] - kSnap <= y && y <= rows[k])
            return static_cast<int>(k);
    return -1;
}

// Steps one grid position, occupied or not. When the step would leave the grid the result is false
// and out equals p.
bool RulingGrid::Adjacent(GridPosition p, int direction, GridPosition& out) const
{
    out = p;
    switch (direction) {
    case kLeft:
        if (p.column < 1)
            return false;
        --out.column;
        return true;
    case kRight:
        if (p.column + 1 >= ColumnCount())
            return false;
        ++out.column;
        return true;
    case kUp:
        if (p.row + 1 >= RowCount())
            return false;
        ++out.row;
        return true;
    default:
        if (p.row < 1)
            return false;
        --out.row;
        return true;
    }
}

// Only the nearest occupied node counts: if it does not point back, the search ends with false
// instead of looking further. In that case out has still been set to that node; it stays untouched
// only when the edge of the grid is reached.
bool RulingGrid::NextOccupied(GridPosition p, int direction, GridPosition& out) const
{
    GridPosition at = p;
    GridPosition next;
    while (Adjacent(at, direction, next)) {
        at = next;
        if (At(at).Occupied()) {
            out = at;
            return At(at).Has(Opposite(direction));
        }
    }
    return false;
}

// --- building ----------------------------------------------------------------

// While the rulings are connected no node has owners yet and a node, once
// occupied, stays so: each row and each column keeps a bit per node, set when
// the node first takes a direction, and the next occupied node in a direction
// is the next set bit. On a dense grid of long rulings this turns the walks of
// every crossing, each across the whole grid, into a few word scans.
class RulingGrid::Occupancy {
public:
    // The bitmaps are sized from the grid here and the grid is held by reference, so rows and
    // columns must have their final size before this is built and must not change while it lives.
    explicit Occupancy(const RulingGrid& grid)
        : grid_(grid),
          rowWords_(Words(grid.ColumnCount())),
          columnWords_(Words(grid.RowCount())),
          byRow_(static_cast<size_t>(grid.RowCount()) * rowWords_, 0),
          byColumn_(static_cast<size_t>(grid.ColumnCount()) * columnWords_, 0)
    {
        for (int r = 0; r < grid.RowCount(); ++r)
            for (int c = 0; c < grid.ColumnCount(); ++c)
                Note({r, c});
    }

    // Records the node's state after a change to its directions.
    void Note(GridPosition p)
    {
        // Bits are only ever set. This holds as long as no occupied node is emptied while the
        // object is in use.
        if (!grid_.At(p).Occupied())
            return;
        // The same node is noted twice, once by row and once by column, so that horizontal and
        // vertical searches can both scan consecutive bits.
        Set(byRow_, static_cast<size_t>(p.row) * rowWords_, static_cast<size_t>(p.column));
        Set(byColumn_, static_cast<size_t>(p.column) * columnWords_, static_cast<size_t>(p.row));
    }

    // As RulingGrid::NextOccupied, from the bits.
    bool NextOccupied(GridPosition p, int direction, GridPosition& out) const
    {
        GridPosition at = p;
        long found = -1;
        switch (direction) {
        case kLeft:
            found = Previous(byRow_, static_cast<size_t>(p.row) * rowWords_, p.column - 1);
            // This may store -1 for the moment; the check after the switch returns before the
            // position is used.
            at.column = static_cast<int>(found);
            break;
        case kRight:
            found =
                Following(byRow_, static_cast<size_t>(p.row) * rowWords_, rowWords_, p.column + 1, grid_.ColumnCount());
            at.column = static_cast<int>(found);
            break;
        case kUp:
            found = Following(byColumn_, static_cast<size_t>(p.column) * columnWords_, columnWords_, p.row + 1,
                grid_.RowCount());
            at.row = static_cast<int>(found);
            break;
        default:
            found = Previous(byColumn_, static_cast<size_t>(p.column) * columnWords_, p.row - 1);
            at.row = static_cast<int>(found);
            break;
        }
        if (found < 0)
            return false;
        out = at;
        return grid_.At(at).Has(Opposite(direction));
    }

private:
    // Rounds up to whole words: 64 nodes need one word, 65 need two.
    static size_t Words(int bits) { return (static_cast<size_t>(bits) + 63) / 64; }

    static void Set(std::vector<uint64_t>& bits, size_t base, size_t index)
    {
        bits[base + index / 64] |= uint64_t{1} << (index % 64);
    }

    // The first set bit at `from` or after it and before `count`, or -1.
    static long Following(const std::vector<uint64_t>& bits, size_t base, size_t words, int from, int count)
    {
        // Covers a search that starts at the last row or column, where the caller's plus one is
        // already equal to count.
        if (from < 0 || from >= count)
            return -1;
        size_t word = static_cast<size_t>(from) / 64;
        // Clears the bits before the start. For from = 70 the word is 1 and the shift is 6, so
        // bits 0 to 5, standing for nodes 64 to 69, are masked off.
        uint64_t current = bits[base + word] & (~uint64_t{0} << (static_cast<size_t>(from) % 64));
        while (current == 0) {
            if (++word >= words)
                return -1;
            current = bits[base + word];
        }
        const long index = static_cast<long>(word * 64) + std::countr_zero(current);
        return index < count ? index : -1;
    }

    // The last set bit at `from` or before it, or -1.
    static long Previous(const std::vector<uint64_t>& bits, size_t base, int from)
    {
        if (from < 0)
            return -1;
        size_t word = static_cast<size_t>(from) / 64;
        // Keeps the bits up to and including the start. For from = 70 the shift is 57, which
        // leaves bits 0 to 6 of word 1. The shift stays within 0 to 63, as a shift by 64 would be
        // undefined.
        const size_t shift = 63 - static_cast<size_t>(from) % 64;
        uint64_t current = bits[base + word] & (~uint64_t{0} >> shift);
        while (current == 0) {
            // The test sees the value before the decrement, so word 0 ends the search and the
            // wrapped-around index is never used.
            if (word-- == 0)
                return -1;
            current = bits[base + word];
        }
        return static_cast<long>(word * 64) + 63 - std::countl_zero(current);
    }

    // Members are initialised in the order declared here, and the two bitmaps are sized with the
    // word counts, so the counts must stay ahead of them.
    const RulingGrid& grid_;
    size_t rowWords_;
    size_t columnWords_;
    std::vector<uint64_t> byRow_;
    std::vector<uint64_t> byColumn_;
};

// Adds a direction at p only if the nearest occupied node that way already points back, which
// means an existing ruling passes through or ends at p. The bitmaps are updated at once because p
// may have been unoccupied until now.
void RulingGrid::ConnectEnd(GridPosition p, int direction, Occupancy& occupied)
{
    GridPosition other;
    if (occupied.NextOccupied(p, direction, other)) {
        At(p).SetFound(direction);
        occupied.Note(p);
    }
}

// Links one side of a group to what is already in the grid. Build processes groups in turn, so of
// two crossing rulings the later one finds the earlier and creates the crossing node. The
// directions pointing inwards at both ends are not set here; they come with the points that Build
// merges beforehand.
void RulingGrid::ConnectSegment(const RulingPoint& a, const RulingPoint& b, Occupancy& occupied)
{
    if (a.x == b.x && a.y == b.y)
        return;
    GridPosition scratch;
    if (a.x != b.x) {
        const int c0 = ColumnOf(std::min(a.x, b.x));
        const int c1 = ColumnOf(std::max(a.x, b.x));
        // Both ends can snap to the same column, which leaves no span to connect.
        if (c0 == c1 || c0 < 0 || c1 < 0)
            return;
        const int r = std::max(RowOf(a.y), 0);
        // Each end looks sideways and outwards. Looking sideways turns an end that lands on a
        // perpendicular ruling into a T junction; looking outwards joins it to a collinear ruling
        // that reaches across this point.
        for (int d : {kUp, kDown, kLeft})
            ConnectEnd({r, c0}, d, occupied);
        for (int d : {kUp, kDown, kRight})
            ConnectEnd({r, c1}, d, occupied);
        // Nodes already occupied between the ends lie on this ruling, so it passes through them
        // whatever else they carry. They are in the bitmaps already and need no new note.
        for (int c = c0 + 1; c < c1; ++c) {
            GridNode& node = At({r, c});
            if (node.Occupied()) {
                node.SetFound(kRight);
                node.SetFound(kLeft);
            }
        }
        // Finds crossings at positions that may still be empty. Take a vertical ruling from row 0
        // to row 4 in column 2 and this one along row 2: at (2, 2) the search down meets row 0,
        // which points up, and the search up meets row 4, which points down, so the node ends with
        // all four directions.
        for (int c = c0 + 1; c < c1; ++c) {
            const bool down = occupied.NextOccupied({r, c}, kDown, scratch);
            const bool up = occupied.NextOccupied({r, c}, kUp, scratch);
            GridNode& node = At({r, c});
            if (down)
                node.SetFound(kDown);
            if (up)
                node.SetFound(kUp);
            // Without a vertical neighbour pointing here there is no crossing, and an empty
            // position stays empty.
            if (down || up) {
                node.SetFound(kLeft);
                node.SetFound(kRight);
                occupied.Note({r, c});
            }
        }
    } else {
        const int r0 = RowOf(std::min(a.y, b.y));
        const int r1 = RowOf(std::max(a.y, b.y));
        if (r0 == r1 || r0 < 0 || r1 < 0)
            return;
        const int c = std::max(ColumnOf(a.x), 0);
        for (int d : {kRight, kLeft, kDown})
            ConnectEnd({r0, c}, d, occupied);
        for (int d : {kRight, kLeft, kUp})
            ConnectEnd({r1, c}, d, occupied);
        // The same two passes as for a horizontal ruling, with the axes exchanged.
        for (int r = r0 + 1; r < r1; ++r) {
            GridNode& node = At({r, c});
            if (node.Occupied()) {
                node.SetFound(kUp);
                node.SetFound(kDown);
            }
        }
        for (int r = r0 + 1; r < r1; ++r) {
            const bool left = occupied.NextOccupied({r, c}, kLeft, scratch);
            const bool right = occupied.NextOccupied({r, c}, kRight, scratch);
            GridNode& node = At({r, c});
            if (left)
                node.SetFound(kLeft);
            if (right)
                node.SetFound(kRight);
            if (left || right) {
                node.SetFound(kDown);
                node.SetFound(kUp);
                occupied.Note({r, c});
            }
        }
    }
}

// Adds the owners to each node with a direction from one end to the other, both included. If the
// ends share neither a row nor a column nothing is added.
void RulingGrid::MergeOwners(const RulingPoint& a, const RulingPoint& b, const ElementSet& owners)
{
    const GridPosition pa{std::max(RowOf(a.y), 0), std::max(ColumnOf(a.x), 0)};
    const GridPosition pb{std::max(RowOf(b.y), 0), std::max(ColumnOf(b.x), 0)};
    if (pa.row == pb.row) {
        for (int c = std::min(pa.column, pb.column); c <= std::max(pa.column, pb.column); ++c) {
            GridNode& node = At({pa.row, c});
            if (node.directions.any())
                node.owners.insert(owners.begin(), owners.end());
        }
    } else if (pa.column == pb.column) {
        for (int r = std::min(pa.row, pb.row); r <= std::max(pa.row, pb.row); ++r) {
            GridNode& node = At({r, pa.column});
            if (node.directions.any())
                node.owners.insert(owners.begin(), owners.end());
        }
    }
}

// Groups hold one point for a dot, two for a segment or four for a rectangle, and must not be
// empty, since the first point is read for the owners. False means the grid would exceed
// kMaxGridNodes; it is then left empty and nothing is added to leftovers.
bool RulingGrid::Build(const std::vector<RulingGroup>& groups, std::vector<LeftoverRuling>& leftovers)
{
    std::set<float> xs;
    std::set<float> ys;
    for (const RulingGroup& group : groups)
        for (const RulingPoint& point : group) {
            xs.insert(point.x);
            ys.insert(point.y);
        }
    columns.clear();
    rows.clear();
    nodes.clear();
    // The set delivers x in ascending order, and each cluster keeps its first value. If kSnap were
    // 3, the values 10, 12 and 14 would give columns 10 and 14, with 12 falling to column 10.
    for (float x : xs)
        if (columns.empty() || columns.back() + kSnap < x)
            columns.push_back(x);
    std::vector<float> allRows(ys.begin(), ys.end());
    if (allRows.size() >= 2) {
        // Rows are clustered from the top down, so each keeps its highest value. With the same
        // assumed kSnap of 3, the values 10, 12 and 14 give rows 10 and 14, but here 12 falls to
        // row 14. The kept values are then reversed into ascending order.
        std::vector<float> kept{allRows.back()};
        for (size_t k = allRows.size() - 1; k-- > 0;)
            if (!(kept.back() - kSnap <= allRows[k]))
                kept.push_back(allRows[k]);
        rows.assign(kept.rbegin(), kept.rend());
    } else {
        rows = allRows;
    }
    // Checked before the nodes are allocated, so that a page with very many scattered rulings
    // cannot demand an enormous grid.
    if (columns.size() * rows.size() > kMaxGridNodes) {
        columns.clear();
        rows.clear();
        return false;
    }
    nodes.assign(rows.size(), std::vector<GridNode>(columns.size()));

    Occupancy occupied(*this);
    for (const RulingGroup& group : groups) {
        // All points of a group are entered before any side is connected, because ConnectSegment
        // expects the ends to be in the grid with their own directions.
        for (const RulingPoint& point : group) {
            const GridPosition p{std::max(RowOf(point.y), 0), std::max(ColumnOf(point.x), 0)};
            At(p).directions |= point.node.directions;
            occupied.Note(p);
        }
        if (group.size() == 1) {
            const GridPosition p{std::max(RowOf(group[0].y), 0), std::max(ColumnOf(group[0].x), 0)};
            // A dot brings no direction of its own; it gains one only where rulings already in the
            // grid reach over it.
            for (int d = 0; d < 4; ++d)
                ConnectEnd(p, d, occupied);
        } else {
            for (size_t i = 0; i + 1 < group.size(); ++i)
                ConnectSegment(group[i], group[i + 1], occupied);
            // A rectangle needs its last corner joined to the first to close the outline.
            if (group.size() == 4)
                ConnectSegment(group[3], group[0], occupied);
        }
    }
    // Owners need a second pass over the groups. A later ruling can create crossing nodes on an
    // earlier one, and these must receive the earlier owner too. Owners would also count towards
    // occupancy, which has to depend on directions alone while connecting.
    for (const RulingGroup& group : groups) {
        const ElementSet& owners = group.front().node.owners;
        if (group.size() == 1) {
            At({std::max(RowOf(group[0].y), 0), std::max(ColumnOf(group[0].x), 0)})
                .owners.insert(owners.begin(), owners.end());
            continue;
        }
        for (size_t i = 0; i + 1 < group.size(); ++i)
            MergeOwners(group[i], group[i + 1], owners);
        if (group.size() == 4)
            MergeOwners(group[3], group[0], owners);
    }
    // A node that still has no direction can hold only the owners of dots that touched no ruling.
    // Each becomes a leftover of zero length at the snapped position, and the node is emptied.
    for (int r = RowCount(); r-- > 0;)
        for (int c = 0; c < ColumnCount(); ++c) {
            GridNode& node = At({r, c});
            if (node.directions.any())
                continue;
            for (const auto& owner : node.owners)
                leftovers.push_back({columns[static_cast<size_t>(c)], rows[static_cast<size_t>(r)],
                    columns[static_cast<size_t>(c)], rows[static_cast<size_t>(r)], owner});
            node.owners.clear();
        }
    return true;
}

// --- splitting ---------------------------------------------------------------

namespace {

// Region: rows bottom..top, columns left..right.
struct Region {
    int top, bottom, left, right;
};

// Declared ahead because TryCut and SplitRegion call each other.
void SplitRegion(const RulingGrid& grid, Region region, bool horizontalFirst, std::vector<RulingGrid>& out);

// Looks from the top for the first row below which no vertical ruling continues. For each column
// bits remembers whether the last occupied node seen points down, so a ruling that passes an empty
// position still counts as open. With one table in rows 5 to 3 and another in rows 2 to 0, row 3
// is the first with no column open, and cutRow becomes 3.
bool HorizontalCut(const RulingGrid& grid, const Region& region, int& cutRow)
{
    std::vector<bool> bits(static_cast<size_t>(grid.ColumnCount()), false);
    bool seen = false;
    // The bottom row is left out, since a cut beneath it would leave an empty part.
    for (int i = region.top; i > region.bottom; --i) {
        for (int c = region.left; c <= region.right; ++c) {
            const GridNode& node = grid.At({i, c});
            if (!node.Occupied())
                continue;
            seen = true;
            bits[static_cast<size_t>(c)] = node.Has(kDown);
        }
        // Until an occupied node has been seen the bits are all false merely for lack of data,
        // which must not count as a cut.
        if (seen
            && std::none_of(bits.begin() + region.left, bits.begin() + region.right + 1, [](bool b) { return b; })) {
            cutRow = i;
            return true;
        }
    }
    return false;
}

// The same sweep from left to right: a column is a cut when no row has a horizontal ruling still
// open towards the right.
bool VerticalCut(const RulingGrid& grid, const Region& region, int& cutColumn)
{
    std::vector<bool> bits(static_cast<size_t>(grid.RowCount()), false);
    bool seen = false;
    for (int i = region.left; i < region.right; ++i) {
        for (int r = region.bottom; r <= region.top; ++r) {
            const GridNode& node = grid.At({r, i});
            if (!node.Occupied())
                continue;
            seen = true;
            bits[static_cast<size_t>(r)] = node.Has(kRight);
        }
        if (seen
            && std::none_of(bits.begin() + region.bottom, bits.begin() + region.top + 1, [](bool b) { return b; })) {
            cutColumn = i;
            return true;
        }
    }
    return false;
}

bool TryCut(const RulingGrid& grid, const Region& region, bool horizontal, std::vector<RulingGrid>& out)
{
    int at = 0;
    if (horizontal) {
        if (!HorizontalCut(grid, region, at))
            return false;
        // The part above the cut came from the first possible horizontal cut, so it tries a
        // vertical one first, while the rest goes on looking for horizontal ones. Both parts are
        // smaller than the region, so the recursion ends.
        SplitRegion(grid, {region.top, at, region.left, region.right}, false, out);
        SplitRegion(grid, {at - 1, region.bottom, region.left, region.right}, true, out);
        return true;
    }
    if (!VerticalCut(grid, region, at))
        return false;
    SplitRegion(grid, {region.top, region.bottom, region.left, at}, true, out);
    SplitRegion(grid, {region.top, region.bottom, at + 1, region.right}, false, out);
    return true;
}

void SplitRegion(const RulingGrid& grid, Region region, bool horizontalFirst, std::vector<RulingGrid>& out)
{
    if (region.top < region.bottom || region.right < region.left)
        return;
    // Only a region that can be cut in neither direction becomes a candidate. When a cut succeeds
    // the parts have already been handled within TryCut.
    if (TryCut(grid, region, horizontalFirst, out) || TryCut(grid, region, !horizontalFirst, out))
        return;
    RulingGrid candidate = CopyRegion(grid, {region.top, region.left}, {region.bottom, region.right});
    // Rows and columns without occupied nodes are gone by now, so this demands at least two of
    // each that are really used, the least that can enclose a cell.
    if (candidate.RowCount() >= 2 && candidate.ColumnCount() >= 2)
        out.push_back(std::move(candidate));
}

} // namespace

std::vector<RulingGrid> SplitIntoTables(const RulingGrid& grid)
{
    std::vector<RulingGrid> out;
    if (grid.RowCount() == 0 || grid.ColumnCount() < 2)
        return out;
    SplitRegion(grid, {grid.RowCount() - 1, 0, 0, grid.ColumnCount() - 1}, true, out);
    return out;
}

// Both corners are included, and topLeft has the larger row index because rows ascend with y. The
// copy may be smaller than the region, so its indices need not map back to the source by a fixed
// offset.
RulingGrid CopyRegion(const RulingGrid& grid, GridPosition topLeft, GridPosition bottomRight)
{
    RulingGrid copy;
    for (int c = topLeft.column; c <= bottomRight.column; ++c)
        copy.columns.push_back(grid.columns[static_cast<size_t>(c)]);
    for (int r = bottomRight.row; r <= topLeft.row; ++r) {
        copy.rows.push_back(grid.rows[static_cast<size_t>(r)]);
        const auto& source = grid.nodes[static_cast<size_t>(r)];
        copy.nodes.emplace_back(source.begin() + topLeft.column, source.begin() + bottomRight.column + 1);
    }
    RemoveEmptyColumns(copy);
    RemoveEmptyRows(copy);
    return copy;
}

// Keeps every row and column of the region, even empty ones, but copies nodes only on the border;
// interior nodes stay in their default state.
RulingGrid CopyFrame(const RulingGrid& grid, GridPosition topLeft, GridPosition bottomRight)
{
    RulingGrid copy;
    for (int c = topLeft.column; c <= bottomRight.column; ++c)
        copy.columns.push_back(grid.columns[static_cast<size_t>(c)]);
    for (int r = bottomRight.row; r <= topLeft.row; ++r) {
        copy.rows.push_back(grid.rows[static_cast<size_t>(r)]);
        std::vector<GridNode> row(copy.columns.size());
        for (int c = topLeft.column; c <= bottomRight.column; ++c)
            if (r == bottomRight.row || r == topLeft.row || c == topLeft.column || c == bottomRight.column)
                row[static_cast<size_t>(c - topLeft.column)] = grid.At({r, c});
        copy.nodes.push_back(std::move(row));
    }
    return copy;
}

// --- repair ------------------------------------------------------------------

namespace {

// Removes a node with at most one direction, hands its owners to leftovers and follows the ruling
// to the next node. If A, B and C lie on a line and A is a free end, removing A takes one
// direction from B; if B had only the two along the line, it is a free end now and goes next.
void Prune(RulingGrid& grid, GridPosition p, std::vector<LeftoverRuling>& leftovers)
{
    GridNode& node = grid.At(p);
    if (!node.Occupied() || node.directions.count() > 1)
        return;
    const ElementSet owners = std::move(node.owners);
    // A moved-from set is valid but its contents are unspecified, so it is cleared explicitly for
    // the node to count as empty.
    node.owners.clear();
    const float x = grid.columns[static_cast<size_t>(p.column)];
    const float y = grid.rows[static_cast<size_t>(p.row)];
    if (node.directions.none()) {
        for (const auto& owner : owners)
            leftovers.push_back({x, y, x, y, owner});
        return;
    }
    int d = 0;
    while (!node.Has(d))
        ++d;
    node.directions.reset();
    node.inferred.reset();
    GridPosition n;
    // Unlike NextOccupied, this accepts the nearest occupied node whether or not it points back.
    const bool reached = [&] {
        GridPosition probe = p;
        GridPosition next;
        while (grid.Adjacent(probe, d, next)) {
            probe = next;
            if (grid.At(probe).Occupied()) {
                n = probe;
                return true;
            }
        }
        return false;
    }();
    if (!reached) {
        for (const auto& owner : owners)
            leftovers.push_back({x, y, x, y, owner});
        return;
    }
    GridNode& other = grid.At(n);
    other.Clear(Opposite(d));
    const float nx = grid.columns[static_cast<size_t>(n.column)];
    const float ny = grid.rows[static_cast<size_t>(n.row)];
    for (const auto& owner : owners) {
        // If the neighbour shares the owner, the leftover covers the stretch between the two
        // nodes; otherwise that owner is recorded only as a point at the removed node.
        if (other.owners.count(owner))
            leftovers.push_back({x, y, nx, ny, owner});
        else
            leftovers.push_back({x, y, x, y, owner});
    }
    if (other.directions.count() <= 1)
        Prune(grid, n, leftovers);
}

// Sorts by top edge, highest first, which lets TryClose stop early. Boxes with equal tops are
// equivalent here, so the container must be a multiset to keep them all.
struct PhraseTopOrder {
    bool operator()(const Math::Rectangle& a, const Math::Rectangle& b) const
    {
        return std::max(a.y1, a.y2) > std::max(b.y1, b.y2);
    }
};

// Tries to make the free end p, which points towards d, the corner of a cell. Here a is the
// neighbour of p on the perpendicular side and g the next one from a towards d, so p and g are
// diagonal corners whichever axis d lies on. The missing sides are inferred only if g is occupied
// and a phrase lies wholly inside the cell.
bool TryClose(RulingGrid& grid, GridPosition p, int d, int perpendicular,
    const std::multiset<Math::Rectangle, PhraseTopOrder>& phrases)
{
    GridPosition a;
    GridPosition g;
    if (!grid.Adjacent(p, perpendicular, a) || !grid.Adjacent(a, d, g) || !grid.At(g).Occupied())
        return false;
    const float x0 = grid.columns[static_cast<size_t>(p.column)];
    const float x1 = grid.columns[static_cast<size_t>(g.column)];
    const float y0 = grid.rows[static_cast<size_t>(p.row)];
    const float y1 = grid.rows[static_cast<size_t>(g.row)];
    const float minX = std::min(x0, x1), maxX = std::max(x0, x1);
    const float yLow = std::min(y0, y1), yHigh = std::max(y0, y1);
    bool matched = false;
    for (const Math::Rectangle& box : phrases) {
        const float top = std::max(box.y1, box.y2);
        if (top >= yHigh)
            continue;
        // The boxes come in descending order of top edge, so the remaining ones all lie too low as
        // well.
        if (top < yLow)
            break;
        const float left = std::min(box.x1, box.x2), right = std::max(box.x1, box.x2);
        const float bottom = std::min(box.y1, box.y2);
        // For a cell from x 50 to 150 and y 100 to 120, a phrase from (60, 105) to (140, 115)
        // matches, while one starting at x 45 does not, as it sticks out on the left.
        if (left >= minX && right <= maxX && bottom >= yLow && top <= yHigh) {
            matched = true;
            break;
        }
    }
    if (!matched)
        return false;
    grid.At(p).SetInferred(perpendicular);
    grid.At(a).SetInferred(Opposite(perpendicular));
    // If g already points towards a, that side is left as it is and only the side between p and a
    // is added.
    if (!grid.At(g).Has(Opposite(d))) {
        grid.At(a).SetInferred(d);
        grid.At(g).SetInferred(Opposite(d));
    }
    return true;
}

} // namespace

// Visits the nodes from the bottom row up. Each free end is first offered a cell on either
// perpendicular side, and is pruned only when both fail. Pruning can run back into nodes already
// visited, which is why Prune follows the chain itself.
void ResolveDanglingEnds(RulingGrid& grid, std::vector<LeftoverRuling>& leftovers,
    const std::vector<Math::Rectangle>& phrases)
{
    const std::multiset<Math::Rectangle, PhraseTopOrder> ordered(phrases.begin(), phrases.end());
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColumnCount(); ++c) {
            GridNode& node = grid.At({r, c});
            if (node.directions.count() != 1)
                continue;
            int d = 0;
            while (!node.Has(d))
                ++d;
            // The perpendicular sides tried first and second, by direction.
            static const int kTries[4][2] = {{kDown, kUp}, {kUp, kDown}, {kLeft, kRight}, {kRight, kLeft}};
            const int first = kTries[d][0], second = kTries[d][1];
            if (TryClose(grid, {r, c}, d, first, ordered) || TryClose(grid, {r, c}, d, second, ordered))
                continue;
            Prune(grid, {r, c}, leftovers);
        }
}

void RemoveEmptyRows(RulingGrid& grid)
{
    // Going backwards keeps the indices still to be visited valid after an erase. A row and its
    // coordinate must be removed together, since nodes and rows share their index.
    for (int r = grid.RowCount(); r-- > 0;) {
        const auto& row = grid.nodes[static_cast<size_t>(r)];
        if (std::none_of(row.begin(), row.end(), [](const GridNode& n) { return n.Occupied(); })) {
            grid.nodes.erase(grid.nodes.begin() + r);
            grid.rows.erase(grid.rows.begin() + r);
        }
    }
}

void RemoveEmptyColumns(RulingGrid& grid)
{
    for (int c = grid.ColumnCount(); c-- > 0;) {
        bool occupied = false;
        for (const auto& row : grid.nodes)
            occupied = occupied || row[static_cast<size_t>(c)].Occupied();
        if (!occupied) {
            for (auto& row : grid.nodes)
                row.erase(row.begin() + c);
            grid.columns.erase(grid.columns.begin() + c);
        }
    }
}

// Makes the outer border continuous. Occupied nodes along an edge gain both directions of that
// edge, while the four corners gain theirs even if they were empty.
void CompleteFrame(RulingGrid& grid)
{
    const int rows = grid.RowCount(), columns = grid.ColumnCount();
    if (rows == 0 || columns == 0)
        return;
    auto add = [&](GridPosition p, int d) {
        // Directions already present are not marked as inferred, so drawn and added sides remain
        // distinguishable.
        if (!grid.At(p).Has(d))
            grid.At(p).SetInferred(d);
    };
    for (int c = 1; c + 1 < columns; ++c)
        for (int r : {0, rows - 1})
            if (grid.At({r, c}).Occupied()) {
                add({r, c}, kLeft);
                add({r, c}, kRight);
            }
    for (int r = 1; r + 1 < rows; ++r)
        for (int c : {0, columns - 1})
            if (grid.At({r, c}).Occupied()) {
                add({r, c}, kDown);
                add({r, c}, kUp);
            }
    add({0, 0}, kRight);
    add({0, 0}, kUp);
    add({rows - 1, 0}, kRight);
    add({rows - 1, 0}, kDown);
    add({0, columns - 1}, kLeft);
    add({0, columns - 1}, kUp);
    add({rows - 1, columns - 1}, kLeft);
    add({rows - 1, columns - 1}, kDown);
}

// Rejects a grid in which an occupied node has fewer than two directions, as a free end cannot
// belong to a closed cell. Empty nodes are ignored, and a grid without nodes passes.
bool IsValidTable(const RulingGrid& grid)
{
    for (const auto& row : grid.nodes)
        for (const GridNode& node : row)
            if (node.Occupied() && node.directions.count() < 2)
                return false;
    return true;
}

// --- ruling points -----------------------------------------------------------

void AddRulingPoint(float x, float y, RulingGroup& group, int direction,
    const std::shared_ptr<Core::PageElement>& owner)
{
    RulingPoint point;
    point.x = x;
    point.y = y;
    point.node.owners.insert(owner);
    // A negative direction marks a point without one, as used for dots.
    if (direction >= 0)
        point.node.directions.set(static_cast<size_t>(direction));
    group.push_back(std::move(point));
}

void CollectSegmentPoints(const VectorImageWrapper& wrapper, std::vector<RulingGroup>& groups)
{
    for (const auto& s : wrapper.primitives.segments) {
        RulingGroup group;
        // The coordinates are compared exactly, so even slightly slanted segments are skipped. A
        // segment of zero length counts as horizontal.
        if (s.y1 == s.y2) {
            const bool rightwards = s.x1 <= s.x2;
            // Each end points towards the other, whichever way the segment was drawn: from x 10 to
            // x 2 the first point gets kLeft and the second kRight.
            AddRulingPoint(s.x1, s.y1, group, rightwards ? kRight : kLeft, wrapper.GetElement());
            AddRulingPoint(s.x2, s.y2, group, rightwards ? kLeft : kRight, wrapper.GetElement());
        } else if (s.x1 == s.x2) {
            const bool upwards = s.y1 < s.y2;
            AddRulingPoint(s.x1, s.y1, group, upwards ? kUp : kDown, wrapper.GetElement());
            AddRulingPoint(s.x2, s.y2, group, upwards ? kDown : kUp, wrapper.GetElement());
        } else {
            continue;
        }
        groups.push_back(std::move(group));
    }
}

void CollectDotPoints(const VectorImageWrapper& wrapper, std::vector<RulingGroup>& groups)
{
    for (const auto& dot : wrapper.primitives.dots) {
        RulingGroup group;
        AddRulingPoint(dot.x, dot.y, group, -1, wrapper.GetElement());
        groups.push_back(std::move(group));
    }
}

void MakeRectangleCorners(const Math::Rectangle& r, RulingGroup& group, const std::shared_ptr<Core::PageElement>& owner)
{
    // The corners run around the outline so that neighbours in the group share a side, as Build
    // expects. The directions point along the sides when x1 is below x2 and y1 below y2, which
    // makes this first corner the top left one.
    AddRulingPoint(r.x1, r.y2, group, kRight, owner);
    group.back().node.SetFound(kDown);
    AddRulingPoint(r.x2, r.y2, group, kLeft, owner);
    group.back().node.SetFound(kDown);
    AddRulingPoint(r.x2, r.y1, group, kUp, owner);
    group.back().node.SetFound(kLeft);
    AddRulingPoint(r.x1, r.y1, group, kRight, owner);
    group.back().node.SetFound(kUp);
}

void CollectRectanglePoints(const VectorImageWrapper& wrapper, const std::vector<Math::Rectangle>& rectangles,
    std::vector<RulingGroup>& groups)
{
    for (const Math::Rectangle& rectangle : rectangles) {
        RulingGroup group;
        MakeRectangleCorners(rectangle, group, wrapper.GetElement());
        groups.push_back(std::move(group));
    }
}

// --- backgrounds -------------------------------------------------------------

bool TableBackgroundFromRect::Contains(const Math::Rectangle& cell, float t) const
{
    const float left = cell.x1, bottom = cell.y1, right = cell.x2, top = cell.y2;
    const Math::Rectangle& r = rectangle;
    // The slack t applies to the left and top edges only. With t = 2 and a rectangle from x 10 to
    // 110 and y 20 to 60, a cell may start at x 8 and reach up to y 62, but must not pass x 110 or
    // go below y 20. If y2 lies at least t under y1, the vertical comparisons are reversed.
    if (r.y2 + t > r.y1)
        return left >= r.x1 - t && right <= r.x2 && top <= r.y2 + t && bottom >= r.y1;
    return left >= r.x1 - t && right <= r.x2 && top >= r.y2 + t && bottom <= r.y1;
}

namespace {

// Receives the polygons of a combination and notes whether any has area.
class AnyAreaSink : public graphics::GeometrySink {
public:
    int32_t SetFillRule(int32_t) override { return graphics::kOk; }
    int32_t BeginFigure(graphics::GPoint p) override
    {
        first_ = last_ = p;
        twice_ = 0;
        return graphics::kOk;
    }
    int32_t EndFigure(bool) override
    {
        // Closes the figure, since the sum equals twice the area only for a closed outline. Each
        // figure is judged alone, so figures of opposite winding cannot cancel out.
        LineTo(first_);
        if (std::fabs(twice_) > 1e-6)
            any = true;
        return graphics::kOk;
    }
    int32_t LineTo(graphics::GPoint p) override
    {
        // Shoelace sum, signed by winding. The square (0, 0), (2, 0), (2, 2), (0, 2) adds 0, 4, 4
        // and 0, giving 8 for an area of 4.
        twice_ += double(last_.x) * p.y - double(p.x) * last_.y;
        last_ = p;
        return graphics::kOk;
    }
    // A curve counts as its chord, so the area of a figure with curves is approximate.
    int32_t CurveTo(graphics::GPoint, graphics::GPoint, graphics::GPoint end) override { return LineTo(end); }
    bool any = false;

private:
    graphics::GPoint first_{0, 0};
    graphics::GPoint last_{0, 0};
    double twice_ = 0;
};

} // namespace

// Shrinks the cell by t on each side and takes the outline away from it; the cell is covered when
// no piece with area remains. A missing outline or a failed combination counts as not covered.
bool TableBackgroundFromLines::Contains(const Math::Rectangle& cell, float t) const
{
    if (!geometry)
        return false;
    graphics::Geometry box;
    box.Rectangle({cell.x1 + t, cell.y1 + t, cell.x2 - t, cell.y2 - t});
    const graphics::GMatrix identity{1, 0, 0, 1, 0, 0};
    AnyAreaSink rest;
    if (box.Combine(*geometry, graphics::Geometry::kCombineExclude, &identity, 1.0f, rest) != graphics::kOk)
        return false;
    return !rest.any;
}

void CollectRectBackgrounds(const VectorImageWrapper& wrapper, BackgroundList& list)
{
    const auto* image = dynamic_cast<const Core::VectorImage*>(wrapper.GetElement().get());
    if (!image)
        return;
    const auto& state = image->GetGraphicsState();
    int32_t rgb = 0;
    // Wide strokes enter the list before the fills of the same element, and since FindBackground
    // returns the first match they take precedence over them.
    if (ColorRgb(state.strokeColor, rgb))
        for (const Math::Rectangle& r : wrapper.primitives.wideStrokes)
            list.push_back(std::make_shared<TableBackgroundFromRect>(rgb, wrapper.id, r));
    if (IsFillPaint(image->paintOperator) && !wrapper.primitives.filledRects.empty() && !IsPatternColor(state.fillColor)
        && ColorRgb(state.fillColor, rgb))
        for (const Math::Rectangle& r : wrapper.primitives.filledRects)
            list.push_back(std::make_shared<TableBackgroundFromRect>(rgb, wrapper.id, r));
}

void CollectLineBackgrounds(const VectorImageWrapper& wrapper, BackgroundList& list)
{
    const auto* image = dynamic_cast<const Core::VectorImage*>(wrapper.GetElement().get());
    if (!image || !IsFillPaint(image->paintOperator) || wrapper.primitives.segments.size() < 2)
        return;
    const auto& state = image->GetGraphicsState();
    int32_t rgb = 0;
    // ColorRgb is called only once a pattern fill has been ruled out, so such a fill never yields
    // a plain colour here.
    if (IsPatternColor(state.fillColor) || !ColorRgb(state.fillColor, rgb))
        return;
    const Math::Matrix identity;
    std::shared_ptr<graphics::Geometry> geometry = VectorImageToGeometry(*image, &identity);
    if (!geometry)
        return;
    // The outline is read in content coordinates; the cells are in page
    // space.
    const Math::Matrix& m = image->GetMatrix();
    if (geometry->Transform({m.a, m.b, m.c, m.d, m.e, m.f}) != graphics::kOk)
        return;
    list.push_back(std::make_shared<TableBackgroundFromLines>(rgb, wrapper.id, std::move(geometry)));
}

// The first background in the list that contains the cell wins, so the order of collection decides
// between overlapping ones. Without a match the id is -1.
CellBackground FindBackground(const BackgroundList& list, const Math::Rectangle& cell)
{
    for (const auto& background : list)
        if (background->Contains(cell, 2.0f))
            return {true, background->color, background->id};
    return {false, 0, -1};
}

} // namespace Converter

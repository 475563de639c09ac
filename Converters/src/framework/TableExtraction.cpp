/*
 * Finds tables drawn with ruling lines among a page's elements and builds trees of rows, columns
 * and cells from them. ExtractTables sorts the drawings into layers, splits these into groups by
 * overlap, and joins stacked horizontal rules into one group. PrepareTables turns each group into
 * grids of nodes; FinishTables indexes the borders of each valid grid and has AssembleTable divide
 * it. Every group is prepared before any is finished, because the frames of all of them are needed
 * when a grid is extended by text. Parts of consumed drawings that ended up in no table are drawn
 * again on the page, and each new table is tied to a drawing at the end.
 */
#include "converter/TableExtraction.h"

#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Converter {

namespace {

int32_t PaintOf(const std::shared_ptr<Core::PageElement>& element)
{
    const auto* image = dynamic_cast<const Core::VectorImage*>(element.get());
    return image ? image->paintOperator : Core::VectorImage::None;
}

// Null for a wrapper of any other kind, so callers use the result both as a filter and as the
// ruling itself.
std::shared_ptr<VectorImageWrapper> AsRuling(const std::shared_ptr<ElementWrapper>& wrapper)
{
    return std::dynamic_pointer_cast<VectorImageWrapper>(wrapper);
}

// The index is not checked here: callers pass a lookup result only after testing that it is not
// negative.
float Coordinate(const std::vector<float>& values, int index)
{
    return values[static_cast<size_t>(index)];
}

} // namespace

// --- layers --------------------------------------------------------------------

TableLayerFinder::TableLayerFinder(const WrapperList* wrappers, std::vector<TableLayer>* output)
    : Base(wrappers), output_(output)
{
}

bool TableLayerFinder::Overlaps(std::shared_ptr<ElementWrapper> later, std::shared_ptr<ElementWrapper> earlier)
{
    return later->IntersectsWith(*earlier);
}

// Only rulings are anchors; RemoveChain never removes a neighbour that is one.
bool TableLayerFinder::IsAnchor(std::shared_ptr<ElementWrapper> element)
{
    return AsRuling(element) != nullptr;
}

// Removes a node and, on the given side, each chain of neighbours that hangs on it alone. Side 1
// follows predecessors, any other value successors. If a text's only successor is this node, the
// text goes too, and then its own predecessors are looked at in the same way.
void TableLayerFinder::RemoveChain(Node* node, int side)
{
    struct Triple {
        Node* from;
        Node* to;
    };
    // The edges are copied first, since removing them, here and in the recursion, changes the
    // lists they come from.
    std::vector<Triple> edges;
    if (side == 1) {
        for (const auto& entry : node->predecessors)
            edges.push_back({entry.neighbour, node});
    } else {
        for (const auto& entry : node->successors)
            edges.push_back({node, entry.neighbour});
    }
    for (const Triple& triple : edges) {
        // RemoveEdge wants an iterator into the source node's successor list, so the edge is
        // looked up there whichever side is being cleared. The loop ends right after, as the
        // iterator may no longer hold.
        for (auto it = triple.from->successors.begin(); it != triple.from->successors.end(); ++it) {
            if (it->neighbour == triple.to) {
                RemoveEdge(it, triple.from);
                break;
            }
        }
        // The neighbour is the far end of the edge; it is bare when no edge is left on the side
        // that faced this node.
        Node* neighbour = side == 1 ? triple.from : triple.to;
        const bool bare = side == 1 ? neighbour->successors.empty() : neighbour->predecessors.empty();
        // A ruling stays even when bare, so that none is dropped here without having been put in a
        // layer.
        if (bare && !IsAnchor(neighbour->element))
            RemoveChain(neighbour, side);
    }
    RemoveNode(node, side);
}

// Moves the rulings of one layer to the output as a single TableLayer. Other elements only leave
// the graph, and a layer without rulings adds nothing to the output.
void TableLayerFinder::TakeLayer(Layer& layer, int side)
{
    TableLayer taken;
    for (Node* node : layer) {
        if (auto ruling = AsRuling(node->element))
            taken.insert(ruling);
        RemoveNode(node, side);
    }
    if (!taken.empty())
        output_->push_back(taken);
    // The pointers in the layer refer to nodes that have just been removed.
    layer.clear();
}

// A ruling with no neighbours waits in pending_ until Finish, so all such rulings come out
// together in one layer.
void TableLayerFinder::TakeIsolated(std::shared_ptr<ElementWrapper> element)
{
    if (auto ruling = AsRuling(element))
        pending_.insert(ruling);
}

// A dot counts 1, a segment 2, and a filled rectangle or wide stroke 4, so three segments and one
// filled rectangle weigh 2 * 3 + 4 = 10. Elements that are not rulings count nothing.
float TableLayerFinder::LayerWeight(Layer& layer)
{
    float weight = 0;
    for (Node* node : layer)
        if (auto ruling = AsRuling(node->element)) {
            const VectorImagePrimitives& p = ruling->primitives;
            weight += static_cast<float>(p.dots.size() + 2 * p.segments.size()
                + 4 * (p.filledRects.size() + p.wideStrokes.size()));
        }
    return weight;
}

// Rulings still left in either layer join the isolated ones, and together they form the last layer
// of the output.
void TableLayerFinder::Finish(Layer& top, Layer& bottom)
{
    if (!top.empty() || !bottom.empty()) {
        for (Layer* layer : {&top, &bottom})
            for (Node* node : *layer)
                if (auto ruling = AsRuling(node->element))
                    pending_.insert(ruling);
    }
    if (!pending_.empty())
        output_->push_back(pending_);
}

namespace {

// One short side is enough: a box 50 wide and 0 high counts as degenerate.
bool Degenerate(const Math::Rectangle& r)
{
    return std::fabs(r.x2 - r.x1) < 0.0001f || std::fabs(r.y2 - r.y1) < 0.0001f;
}

// The union has rising x but keeps the y direction of g, along with g's other fields. With g
// running from y1 = 10 to y2 = 0 and h from 5 to 20, the result runs from y1 = 20 to y2 = 0.
Math::Rectangle UniteGroupBoxes(const Math::Rectangle& g, const Math::Rectangle& h)
{
    const float gy0 = std::min(g.y1, g.y2), gy1 = std::max(g.y1, g.y2);
    const float hy0 = std::min(h.y1, h.y2), hy1 = std::max(h.y1, h.y2);
    const float x0 = std::min({g.x1, g.x2, h.x1, h.x2});
    const float x1 = std::max({g.x1, g.x2, h.x1, h.x2});
    const float y0 = std::min(gy0, hy0), y1 = std::max(gy1, hy1);
    Math::Rectangle out = g;
    // A union without area becomes all zeros, which Degenerate recognises, so the next merge in
    // SplitLayerIntoGroups replaces it instead of stretching it to the origin.
    if (!(x1 - x0 > 0) || !(y1 - y0 > 0)) {
        out.x1 = out.x2 = out.y1 = out.y2 = 0;
        return out;
    }
    out.x1 = x0;
    out.x2 = x1;
    if (g.y1 <= g.y2) {
        out.y1 = y0;
        out.y2 = y1;
    } else {
        out.y1 = y1;
        out.y2 = y0;
    }
    return out;
}

} // namespace

// Starts with one group for each ruling and merges groups whose boxes overlap until no two do. The
// groups are appended to output, which keeps what it already held.
void SplitLayerIntoGroups(const TableLayer& layer, std::vector<TableLayer>& output)
{
    struct Group {
        TableLayer layer;
        Math::Rectangle box;
    };
    std::vector<Group> groups;
    for (const auto& wrapper : layer) {
        Math::Rectangle box = wrapper->GetElement()->GetBBox();
        const float x0 = std::min(box.x1, box.x2), x1 = std::max(box.x1, box.x2);
        const float y0 = std::min(box.y1, box.y2), y1 = std::max(box.y1, box.y2);
        // Widening by 2 on every side gives thin lines an area and lets near misses meet: vertical
        // lines at x = 100 and x = 103 reach to 102 and back to 101, so they overlap.
        box = Math::Rectangle(x0 - 2.0f, y0 - 2.0f, x1 + 2.0f, y1 + 2.0f);
        box.flag1 = box.flag2 = true;
        groups.push_back({TableLayer{wrapper}, box});
    }
    bool merged = true;
    // A box that has grown may now reach a group that was compared with it earlier and passed
    // over, so the passes repeat until one merges nothing.
    while (merged) {
        merged = false;
        for (size_t g = 0; g < groups.size(); ++g) {
            for (size_t h = g + 1; h < groups.size();) {
                if (!BoxesOverlap(groups[g].box, groups[h].box)) {
                    ++h;
                    continue;
                }
                // A degenerate box says nothing about where the group lies, so the other box is
                // taken as it is; if only the second is degenerate, the first stays unchanged.
                if (Degenerate(groups[g].box))
                    groups[g].box = groups[h].box;
                else if (!Degenerate(groups[h].box))
                    groups[g].box = UniteGroupBoxes(groups[g].box, groups[h].box);
                groups[g].layer.insert(groups[h].layer.begin(), groups[h].layer.end());
                // Erasing moves the next group into place h, which is why h advances only when
                // nothing was merged.
                groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(h));
                merged = true;
            }
        }
    }
    for (Group& group : groups)
        output.push_back(std::move(group.layer));
}

// --- border index --------------------------------------------------------------

BorderIndex::BorderIndex()
    : vertical_([](const Border& a, const Border& b) {
          // Vertical pieces run from left to right, and pieces on the same line by where they
          // start.
          return a.coordinate != b.coordinate ? a.coordinate < b.coordinate : a.from < b.from;
      }),
      horizontal_([](const Border& a, const Border& b) {
          // Horizontal pieces run from the top down, since y grows upward.
          return a.coordinate != b.coordinate ? a.coordinate > b.coordinate : a.from < b.from;
      })
{
}

// Stores a piece with from below to, whichever way round it was given; SideBorders relies on that
// order when it clips.
void BorderIndex::Add(bool vertical, const Border& piece)
{
    Border p = piece;
    if (p.from > p.to)
        std::swap(p.from, p.to);
    // Written as a negated comparison, this drops pieces of no length and also those with a NaN
    // end.
    if (!(p.from < p.to))
        return;
    (vertical ? vertical_ : horizontal_).insert(p);
}

// Describes one side of a cell as a run of pieces from start to end without gaps. Where pieces
// overlap, the one with the higher id wins. On a side from 0 to 10, id 5 over 0 to 6 and id 7 over
// 4 to 10 give 0 to 4 from id 5 and 4 to 10 from id 7. The result is never empty.
std::vector<Border> BorderIndex::SideBorders(bool vertical, float coordinate, float start, float end) const
{
    if (start > end)
        std::swap(start, end);
    std::vector<Border> candidates;
    // Exact equality works because both the stored pieces and the sides asked for take their
    // coordinate from the lines of the same grid.
    for (const Border& piece : vertical ? vertical_ : horizontal_)
        if (piece.coordinate == coordinate && piece.from < end && piece.to > start)
            candidates.push_back(piece);
    // The highest id claims its stretch first; the stable sort keeps pieces of equal id in index
    // order.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const Border& a, const Border& b) { return a.id > b.id; });
    struct Part {
        float from, to;
    };
    // Holds the stretches that no piece has claimed yet; each candidate gets only what is left in
    // them.
    std::vector<Part> uncovered{{start, end}};
    std::vector<Border> accepted;
    for (const Border& piece : candidates) {
        std::vector<Part> next;
        for (const Part& part : uncovered) {
            const float from = std::max(part.from, piece.from);
            const float to = std::min(part.to, piece.to);
            if (!(from < to)) {
                next.push_back(part);
                continue;
            }
            Border clipped = piece;
            clipped.from = from;
            clipped.to = to;
            accepted.push_back(clipped);
            // What the piece leaves free on its left and right stays open for candidates with
            // lower ids.
            if (part.from < from)
                next.push_back({part.from, from});
            if (to < part.to)
                next.push_back({to, part.to});
        }
        uncovered = std::move(next);
    }
    // Accepted pieces do not overlap one another, so sorting by start alone puts them in order
    // along the side.
    std::sort(accepted.begin(), accepted.end(), [](const Border& a, const Border& b) { return a.from < b.from; });
    std::vector<Border> out;
    // A stretch nobody drew becomes a piece with the default style.
    auto filler = [&](float from, float to) {
        Border piece;
        piece.coordinate = coordinate;
        piece.from = from;
        piece.to = to;
        return piece;
    };
    float at = start;
    for (const Border& piece : accepted) {
        if (piece.from > at)
            out.push_back(filler(at, piece.from));
        out.push_back(piece);
        at = piece.to;
    }
    // The second test serves a side with start equal to end: it still yields one piece, so callers
    // may take front() without checking.
    if (at < end || out.empty())
        out.push_back(filler(at, end));
    std::vector<Border> joined;
    for (const Border& piece : out) {
        // Pieces that touch and look the same become one, so that MakeCell sees several pieces
        // only where the style changes. The joined piece keeps the id of its first part.
        if (!joined.empty() && joined.back().to == piece.from && joined.back().style == piece.style) {
            joined.back().to = piece.to;
            continue;
        }
        joined.push_back(piece);
    }
    return joined;
}

// Gives the look of a border drawn by the element. An element that is not a vector image, or whose
// colour cannot be turned into RGB, gives the default style, without the visible flag set here.
BorderParams LineStyleOf(const std::shared_ptr<Core::PageElement>& element, bool filled)
{
    const auto* image = dynamic_cast<const Core::VectorImage*>(element.get());
    if (!image)
        return {};
    const auto& state = image->GetGraphicsState();
    const float w = state.lineWidth;
    // The line width is scaled by the matrix terms a and c: a width of 2 with a = 0.5 and c = 0
    // gives 1, and with a = 0 and c = -1 it gives 2, as fabs drops the sign.
    const float width = std::fabs(w * image->GetMatrix().a + w * image->GetMatrix().c);
    const int32_t paint = image->paintOperator;
    // Paint 1 takes the stroke colour unless the caller asks for the filled look. Values not
    // listed, such as 3 or 4, take the fill colour.
    const bool stroke = paint == 2 || paint == 5 || paint == 6 || paint == 7 || paint == 8 || (paint == 1 && !filled);
    BorderParams params;
    if (!ColorRgb(stroke ? state.strokeColor : state.fillColor, params.color))
        return {};
    params.visible = true;
    params.width = width;
    return params;
}

// Snaps the segments and rectangles of a group to the grid's lines and stores them as border
// pieces. MakeCell later asks for them by the same coordinates, so the index has to be built from
// the grid that is assembled.
void BuildBorderIndex(const RulingGrid& grid, const TableLayer& wrappers, BorderIndex& index)
{
    ElementSet owners;
    // A group may be split into several grids; only drawings that own a node of this one give it
    // borders.
    for (const auto& row : grid.nodes)
        for (const GridNode& node : row)
            owners.insert(node.owners.begin(), node.owners.end());
    for (const auto& wrapper : wrappers) {
        if (!owners.count(wrapper->GetElement()))
            continue;
        const BorderParams style = LineStyleOf(wrapper->GetElement(), false);
        for (const auto& s : wrapper->primitives.segments) {
            const int c0 = grid.ColumnOf(s.x1), c1 = grid.ColumnOf(s.x2);
            const int r0 = grid.RowOf(s.y1), r1 = grid.RowOf(s.y2);
            // A segment with an end on no grid line is left out whole.
            if (c0 < 0 || c1 < 0 || r0 < 0 || r1 < 0)
                continue;
            // Ends in different columns make a horizontal piece, placed on the row of the first
            // end. Otherwise the piece is vertical, and if both ends also share a row it has no
            // length and Add drops it.
            if (c0 != c1)
                index.Add(false,
                    {wrapper->id, style, Coordinate(grid.rows, r0), Coordinate(grid.columns, c0),
                        Coordinate(grid.columns, c1)});
            else
                index.Add(true,
                    {wrapper->id, style, Coordinate(grid.columns, c0), Coordinate(grid.rows, r0),
                        Coordinate(grid.rows, r1)});
        }
        const int32_t paint = PaintOf(wrapper->GetElement());
        const bool nonZeroFill = paint == 3 || paint == 5 || paint == 7;
        const BorderParams fillStyle = LineStyleOf(wrapper->GetElement(), true);
        // Adds the sides of one rectangle, each only if the grid has the lines it needs. If the
        // right edge lies on no column, the left side still goes in, but the top and bottom do
        // not, as they need both columns.
        auto addRect = [&](const Math::Rectangle& r, bool filledRect) {
            const int left = grid.ColumnOf(r.x1), right = grid.ColumnOf(r.x2);
            const int top = grid.RowOf(r.y2), bottom = grid.RowOf(r.y1);
            auto x = [&](int c) { return Coordinate(grid.columns, c); };
            auto y = [&](int k) { return Coordinate(grid.rows, k); };
            if (left >= 0 && top >= 0 && bottom >= 0)
                index.Add(true, {wrapper->id, style, x(left), y(bottom), y(top)});
            if (right >= 0 && top >= 0 && bottom >= 0)
                index.Add(true, {wrapper->id, style, x(right), y(bottom), y(top)});
            if (left >= 0 && right >= 0 && top >= 0)
                index.Add(false, {wrapper->id, style, y(top), x(left), x(right)});
            if (left >= 0 && right >= 0 && bottom >= 0)
                index.Add(false, {wrapper->id, style, y(bottom), x(left), x(right)});
            // Only filled rectangles with paint 3, 5 or 7 also lend their style to the rulings
            // inside them.
            if (!filledRect || !nonZeroFill)
                return;
            // Grid rulings inside the filled rectangle take its fill style.
            for (int c = 0; c < grid.ColumnCount(); ++c) {
                // The comparison is strict because the rectangle's own left and right sides have
                // been added above.
                if (!(x(c) > r.x1 && x(c) < r.x2))
                    continue;
                int runStart = -1;
                // Walks down the column and joins nodes linked by kDown into runs. With rows 3 to
                // 0, where nodes 3 and 2 have kDown and node 1 has not, one piece from row 3 to
                // row 1 is added.
                for (int k = grid.RowCount() - 1; k >= 0; --k) {
                    if (!(y(k) >= r.y1 - RulingGrid::kSnap && y(k) <= r.y2 + RulingGrid::kSnap))
                        continue;
                    const GridNode& node = grid.At({k, c});
                    // An empty place neither starts nor ends a run, so a ruling may pass over it.
                    if (!node.Occupied())
                        continue;
                    if (runStart < 0 && node.Has(kDown))
                        runStart = k;
                    else if (runStart >= 0 && !node.Has(kDown)) {
                        index.Add(true, {wrapper->id, fillStyle, x(c), y(k), y(runStart)});
                        runStart = -1;
                    }
                }
                if (runStart >= 0)
                    index.Add(true, {wrapper->id, fillStyle, x(c), y(0), y(runStart)});
            }
            // The same walk for rows, from left to right and following kRight.
            for (int k = 0; k < grid.RowCount(); ++k) {
                if (!(y(k) > r.y1 && y(k) < r.y2))
                    continue;
                int runStart = -1;
                for (int c = 0; c < grid.ColumnCount(); ++c) {
                    const GridNode& node = grid.At({k, c});
                    if (!node.Occupied())
                        continue;
                    if (runStart < 0 && node.Has(kRight))
                        runStart = c;
                    else if (runStart >= 0 && !node.Has(kRight)) {
                        index.Add(false, {wrapper->id, fillStyle, y(k), x(runStart), x(c)});
                        runStart = -1;
                    }
                }
                if (runStart >= 0)
                    index.Add(false, {wrapper->id, fillStyle, y(k), x(runStart), x(grid.ColumnCount() - 1)});
            }
        };
        for (const Math::Rectangle& r : wrapper->primitives.filledRects)
            addRect(r, true);
        // Wide strokes give their four sides only.
        for (const Math::Rectangle& r : wrapper->primitives.wideStrokes)
            addRect(r, false);
    }
}

// --- assembly -------------------------------------------------------------------

namespace {

// Divides a grid into nested rows and columns along rulings that cross a whole region. A region is
// named by its top left position t and bottom right position b; rows count upward, so t.row is
// above b.row. Divide cuts, Leaf handles a region that cannot be cut, and Extend lengthens rulings
// that stop inside one so that it can be cut after all.
class Assembler {
public:
    explicit Assembler(TableAssembly& assembly) : a(assembly), g(assembly.grid) {}

    // Puts the content of a region under parent, trying rows first when rows is true. Answers true
    // if at least one part of it yielded a cell; depth counts the nesting and bounds the extending
    // in Leaf.
    bool Divide(GridPosition t, GridPosition b, bool rows, const std::shared_ptr<Item>& parent, int depth = 0);

    // The root of the tree. It must be set before Divide, because Leaf compares parent with it to
    // tell a table that was never cut.
    std::shared_ptr<Table> table;

private:
    float X(int c) const { return g.columns[static_cast<size_t>(c)]; }
    float Y(int r) const { return g.rows[static_cast<size_t>(r)]; }
    Math::Rectangle RegionRect(GridPosition t, GridPosition b) const
    {
        // The order is left, bottom, right, top, with the bottom taken from b because rows count
        // upward.
        return Math::Rectangle(X(t.column), Y(b.row), X(b.column), Y(t.row));
    }
    bool FindRuling(GridPosition t, GridPosition b, bool rows, int& at) const;
    bool Leaf(GridPosition t, GridPosition b, bool rows, const std::shared_ptr<Item>& parent, int depth);
    bool Extend(GridPosition t, GridPosition b);
    bool Continue(GridPosition start, int e, GridPosition t, GridPosition b);
    ElementSet BoundaryOwners(GridPosition t, GridPosition b) const;
    void MakeCell(GridPosition t, GridPosition b, const std::shared_ptr<Item>& parent,
        std::shared_ptr<Cell>* made = nullptr);
    std::shared_ptr<Cell> NewCell(const Math::Rectangle& rect, const ElementSet& owners, const BorderParams& left,
        const BorderParams& top, const BorderParams& right, const BorderParams& bottom) const;
    GridPosition PositionOf(float x, float y) const;

    TableAssembly& a;
    // Refers to the assembly's own grid, not a copy, so directions set by Continue are seen when
    // the region is divided again.
    RulingGrid& g;
};

// Looks for the first ruling that runs through the region from edge to edge: the highest row, or
// the leftmost column. The region's own edges do not count, so with rows 4 to 0 only 3, 2 and 1
// are tried. at is written only on success.
bool Assembler::FindRuling(GridPosition t, GridPosition b, bool rows, int& at) const
{
    if (rows) {
        for (int r = t.row - 1; r > b.row; --r) {
            const GridNode& left = g.At({r, t.column});
            const GridNode& right = g.At({r, b.column});
            // Both ends must sit on the region's edges and point inward.
            if (!left.Occupied() || !right.Occupied() || !left.Has(kRight) || !right.Has(kLeft))
                continue;
            bool full = true;
            for (int c = t.column + 1; c < b.column && full; ++c) {
                const GridNode& node = g.At({r, c});
                // An empty place does not break the ruling; an occupied node that does not lead on
                // does.
                full = !node.Occupied() || node.Has(kRight);
            }
            if (full) {
                at = r;
                return true;
            }
        }
        return false;
    }
    for (int c = t.column + 1; c < b.column; ++c) {
        const GridNode& top = g.At({t.row, c});
        const GridNode& bottom = g.At({b.row, c});
        if (!top.Occupied() || !bottom.Occupied() || !top.Has(kDown) || !bottom.Has(kUp))
            continue;
        bool full = true;
        for (int r = t.row - 1; r > b.row && full; --r) {
            const GridNode& node = g.At({r, c});
            full = !node.Occupied() || node.Has(kDown);
        }
        if (full) {
            at = c;
            return true;
        }
    }
    return false;
}

// Cuts off the first strip of the region, divides it the other way, and goes on with the rest
// under the same parent. With rows 3 to 0 and a ruling on row 2, the strip from 3 to 2 becomes a
// Row that is divided by columns next, and the rest from 2 to 0 is searched for further rows.
bool Assembler::Divide(GridPosition t, GridPosition b, bool rows, const std::shared_ptr<Item>& parentIn, int depth)
{
    std::shared_ptr<Item> parent = parentIn;
    int at = 0;
    bool orientation = rows;
    bool found = FindRuling(t, b, orientation, at);
    if (!found) {
        // No further ruling this way while the parent already has strips means that this region is
        // the last strip. It gets a Row or Column of its own, like its siblings, before it is cut
        // the other way.
        if (!parent->children.empty()) {
            const auto& first = parent->children.front();
            std::shared_ptr<Item> wrap;
            if (std::dynamic_pointer_cast<Row>(first))
                wrap = std::make_shared<Row>(RegionRect(t, b));
            else if (std::dynamic_pointer_cast<Column>(first))
                wrap = std::make_shared<Column>(RegionRect(t, b));
            if (wrap) {
                parent->children.push_back(wrap);
                parent = wrap;
            }
        }
        orientation = !rows;
        found = FindRuling(t, b, orientation, at);
    }
    if (!found)
        return Leaf(t, b, rows, parent, depth);
    bool ok = false;
    if (orientation) {
        auto item = std::make_shared<Row>(RegionRect(t, {at, b.column}));
        parent->children.push_back(item);
        // The call stands before the || so that both halves are divided even when the first has
        // already succeeded.
        ok = Divide(t, {at, b.column}, false, item, depth + 1) || ok;
        ok = Divide({at, t.column}, b, true, parent, depth + 1) || ok;
    } else {
        auto item = std::make_shared<Column>(RegionRect(t, {b.row, at}));
        parent->children.push_back(item);
        ok = Divide(t, {b.row, at}, true, item, depth + 1) || ok;
        ok = Divide({t.row, at}, b, false, parent, depth + 1) || ok;
    }
    return ok;
}

// Lengthens the ruling at start in direction e to the next place where it can end, and marks both
// ends as inferred. Answers false, with the grid unchanged, if there is no place to step to.
// Places passed on the way stay empty, which FindRuling tolerates.
bool Assembler::Continue(GridPosition start, int e, GridPosition t, GridPosition b)
{
    const int p1 = (e == kLeft || e == kRight) ? kUp : kLeft;
    const int p2 = Opposite(p1);
    GridPosition at = start;
    GridPosition next;
    bool perpendicularBoth = false;
    bool bothInferred = false;
    while (true) {
        if (!g.Adjacent(at, e, next))
            break;
        at = next;
        // The first occupied node ends the extension, and so does the edge of the region below.
        if (g.At(at).Occupied())
            break;
        if (at.row == t.row || at.row == b.row || at.column == t.column || at.column == b.column)
            break;
        GridPosition n1, n2;
        const bool r1 = g.NextOccupied(at, p1, n1);
        const bool r2 = g.NextOccupied(at, p2, n2);
        // An occupied node found at right angles, on one side or both, also ends the extension
        // here.
        if (r1 || r2) {
            perpendicularBoth = r1 && r2;
            // Both neighbours must point here by inferred directions for the crossing line to
            // count as inferred.
            bothInferred = perpendicularBoth && g.At(n1).IsInferred(Opposite(p1)) && g.At(n2).IsInferred(Opposite(p2));
            break;
        }
    }
    if (at == start)
        return false;
    // This is read before SetInferred gives the node a direction.
    const bool wasOccupied = g.At(at).Occupied();
    g.At(start).SetInferred(e);
    g.At(at).SetInferred(Opposite(e));
    // A new node between occupied ones on both sides joins them. It gets directions both ways,
    // marked inferred if both neighbours' were and found otherwise, so a drawn line stays marked
    // as drawn.
    if (!wasOccupied && perpendicularBoth) {
        for (int p : {p1, p2}) {
            if (bothInferred)
                g.At(at).SetInferred(p);
            else
                g.At(at).SetFound(p);
        }
    }
    return true;
}

// Lengthens one ruling inside the region and stops at the first success, since the region may then
// be divisible. The first pass takes corners, and only if none can be extended does the second
// take T junctions.
bool Assembler::Extend(GridPosition t, GridPosition b)
{
    for (int pass = 0; pass < 2; ++pass) {
        // The search goes ring by ring from just inside the edges to the middle. For rows 4 to 0
        // and columns 0 to 4, the first ring spans rows 3 to 1 and columns 1 to 3, and the second
        // is the single node at row 2, column 2.
        GridPosition it{t.row - 1, t.column + 1};
        GridPosition ib{b.row + 1, b.column - 1};
        while (it.row >= ib.row && it.column <= ib.column) {
            std::vector<GridPosition> ring;
            for (int c = it.column; c <= ib.column; ++c) {
                ring.push_back({it.row, c});
                // A ring one row high would otherwise list its nodes twice; the column test below
                // does the same for a ring one column wide.
                if (ib.row != it.row)
                    ring.push_back({ib.row, c});
            }
            for (int r = it.row - 1; r > ib.row; --r) {
                ring.push_back({r, it.column});
                if (ib.column != it.column)
                    ring.push_back({r, ib.column});
            }
            for (const GridPosition& p : ring) {
                for (int d : {kLeft, kRight, kUp, kDown}) {
                    const GridNode& node = g.At(p);
                    if (!node.Occupied())
                        break;
                    const size_t count = node.directions.count();
                    // Two directions that are not opposite form a corner. One with kLeft and kUp
                    // is extended to the right, or downward if that fails; a line running straight
                    // through is left alone.
                    if (pass == 0 && count == 2 && node.Has(d) && !node.Has(Opposite(d))) {
                        if (Continue(p, Opposite(d), t, b))
                            return true;
                    } else if (pass == 1 && count == 3 && !node.Has(d)) {
                        // A node with three directions is extended in the missing one, which makes
                        // it a full crossing.
                        if (Continue(p, d, t, b))
                            return true;
                    }
                }
            }
            ++it.column;
            --it.row;
            --ib.column;
            ++ib.row;
        }
    }
    return false;
}

// Handles a region that no ruling crosses. It becomes a cell, is extended and divided again, or,
// when it is the whole table, counts as a mere frame. False means that nothing was added under
// parent.
bool Assembler::Leaf(GridPosition t, GridPosition b, bool rows, const std::shared_ptr<Item>& parent, int depth)
{
    // Divide passes the table itself as parent only while nothing has been cut; later strips have
    // a Row or Column as parent.
    const bool isTable = parent == table;
    // One step high or wide, the region has no inner nodes. For a whole table that leaves just a
    // box, which is kept as a frame so that RedrawLeftovers can draw it again.
    if (t.row - b.row <= 1 || b.column - t.column <= 1) {
        if (isTable) {
            a.frames->push_back(CopyFrame(g, t, b));
            return false;
        }
        MakeCell(t, b, parent);
        return true;
    }
    bool entering = false;
    // Looks for a ruling that leads from one of the four edges into the region.
    for (int c = t.column + 1; c < b.column && !entering; ++c)
        entering = g.At({t.row, c}).Has(kDown) || g.At({b.row, c}).Has(kUp);
    for (int r = b.row + 1; r < t.row && !entering; ++r)
        entering = g.At({r, t.column}).Has(kRight) || g.At({r, b.column}).Has(kLeft);
    if (entering) {
        // Each extension changes the grid, so the division starts over. The depth limit bounds
        // this recursion; past it the region becomes a cell as it stands.
        if (depth < 4096 && Extend(t, b))
            return Divide(t, b, rows, parent, depth + 1);
        MakeCell(t, b, parent);
        return true;
    }
    // No ruling leads in from the edges, so whatever lies inside stands apart from them and can be
    // assembled as grids of its own. The size test above leaves at least one inner row and column
    // to copy.
    const RulingGrid inner = CopyRegion(g, {t.row - 1, t.column + 1}, {b.row + 1, b.column - 1});
    if (isTable) {
        a.frames->push_back(CopyFrame(g, t, b));
        // The outer box is not a table, so grids inside it go straight to the same output as
        // tables of their own.
        for (RulingGrid& part : SplitIntoTables(inner)) {
            CompleteFrame(part);
            TableAssembly nested{std::move(part), a.output, a.frames, a.backgrounds, a.borders};
            AssembleTable(nested);
        }
        return false;
    }
    std::shared_ptr<Cell> cell;
    // The pointer is filled only when the region becomes a single cell, the one case where there
    // is a cell to hold inner tables.
    MakeCell(t, b, parent, &cell);
    if (cell) {
        // A separate list keeps the inner tables out of the main output; they hang on the cell
        // instead.
        TableList inside;
        for (RulingGrid& part : SplitIntoTables(inner)) {
            CompleteFrame(part);
            TableAssembly nested{std::move(part), &inside, a.frames, a.backgrounds, a.borders};
            AssembleTable(nested);
        }
        for (auto& nestedTable : inside)
            cell->subItems.push_back(nestedTable);
    }
    return true;
}

// Collects the drawings that own nodes on the region's four edges; inner nodes do not count.
ElementSet Assembler::BoundaryOwners(GridPosition t, GridPosition b) const
{
    ElementSet owners;
    for (int r = b.row; r <= t.row; ++r)
        for (int c = t.column; c <= b.column; ++c)
            if (r == b.row || r == t.row || c == t.column || c == b.column) {
                const GridNode& node = g.At({r, c});
                owners.insert(node.owners.begin(), node.owners.end());
            }
    return owners;
}

std::shared_ptr<Cell> Assembler::NewCell(const Math::Rectangle& rect, const ElementSet& owners,
    const BorderParams& left, const BorderParams& top, const BorderParams& right, const BorderParams& bottom) const
{
    return std::make_shared<Cell>(rect, owners, FindBackground(*a.backgrounds, rect),
        MakeCellBorder(left, top, right, bottom));
}

// Finds the grid position for a point that may lie on no grid line. Such a point goes to the row
// above it and the column to its left, and beyond the grid to the nearest end. With lines at 0, 10
// and 20 both ways, the point (14, 14) gives column 1 and row 2.
GridPosition Assembler::PositionOf(float x, float y) const
{
    GridPosition p;
    p.row = g.RowOf(y);
    if (p.row < 0) {
        if (y < Y(0))
            p.row = 0;
        else {
            p.row = g.RowCount() - 1;
            for (int r = 0; r + 1 < g.RowCount(); ++r)
                if (y > Y(r) && y < Y(r + 1)) {
                    p.row = r + 1;
                    break;
                }
        }
    }
    p.column = g.ColumnOf(x);
    if (p.column < 0) {
        if (x < X(0))
            p.column = 0;
        else {
            p.column = g.ColumnCount() - 1;
            for (int c = 0; c + 1 < g.ColumnCount(); ++c)
                if (x > X(c) && x < X(c + 1)) {
                    p.column = c;
                    break;
                }
        }
    }
    return p;
}

void Assembler::MakeCell(GridPosition t, GridPosition b, const std::shared_ptr<Item>& parent,
    std::shared_ptr<Cell>* made)
{
    const float left = X(t.column), right = X(b.column), top = Y(t.row), bottom = Y(b.row);
    const Math::Rectangle rect(left, bottom, right, top);
    const std::vector<Border> ls = a.borders.SideBorders(true, left, bottom, top);
    const std::vector<Border> rs = a.borders.SideBorders(true, right, bottom, top);
    const std::vector<Border> ts = a.borders.SideBorders(false, top, left, right);
    const std::vector<Border> bs = a.borders.SideBorders(false, bottom, left, right);
    // A region of one step each way is not split any further. Each side then takes the style of
    // its first piece, which SideBorders makes sure exists.
    const bool single = t.row - b.row == 1 && b.column - t.column == 1;
    if ((ls.size() == 1 && rs.size() == 1 && ts.size() == 1 && bs.size() == 1) || single) {
        auto cell =
            NewCell(rect, BoundaryOwners(t, b), ls.front().style, ts.front().style, rs.front().style, bs.front().style);
        parent->children.push_back(cell);
        if (made)
            *made = cell;
        return;
    }
    // The breaks are the points where a border on either opposite side starts, ends or changes
    // style. y falls, so that the cells come from the top down, while x rises.
    std::set<float, std::greater<float>> yBreaks;
    for (const auto* side : {&ls, &rs})
        for (const Border& piece : *side) {
            yBreaks.insert(piece.from);
            yBreaks.insert(piece.to);
        }
    std::set<float> xBreaks;
    for (const auto* side : {&ts, &bs})
        for (const Border& piece : *side) {
            xBreaks.insert(piece.from);
            xBreaks.insert(piece.to);
        }
    const std::vector<float> ys(yBreaks.begin(), yBreaks.end());
    const std::vector<float> xs(xBreaks.begin(), xBreaks.end());
    // The breaks include the ends of all pieces on both sides, so a stretch between two
    // neighbouring breaks lies within one piece and has one style.
    auto covering = [](const std::vector<Border>& side, float from, float to) {
        for (const Border& piece : side)
            if (piece.from <= from && piece.to >= to)
                return piece.style;
        return BorderParams{};
    };
    // Makes one cell between neighbouring breaks. Only its sides on the edge of the region take a
    // border; those between two such cells keep the default style.
    auto subCell = [&](size_t xi, size_t yi) {
        const float x0 = xs[xi], x1 = xs[xi + 1];
        const float y1 = ys[yi], y0 = ys[yi + 1];
        const BorderParams l = xi == 0 ? covering(ls, y0, y1) : BorderParams{};
        // This picks out the last column: with three x breaks there are two cells across, and xi =
        // 1 is the last.
        const BorderParams r = xi + 2 == xs.size() ? covering(rs, y0, y1) : BorderParams{};
        const BorderParams tp = yi == 0 ? covering(ts, x0, x1) : BorderParams{};
        const BorderParams bt = yi + 2 == ys.size() ? covering(bs, x0, x1) : BorderParams{};
        GridPosition st = PositionOf(x0, y1);
        GridPosition sb = PositionOf(x1, y0);
        // BoundaryOwners walks from the lower to the upper row and from left to right, so the
        // corners must be in that order.
        if (st.row < sb.row)
            std::swap(st.row, sb.row);
        if (st.column > sb.column)
            std::swap(st.column, sb.column);
        return NewCell(Math::Rectangle(x0, y0, x1, y1), BoundaryOwners(st, sb), l, tp, r, bt);
    };
    // Without two breaks each way there is no area to fill, and nothing is added.
    if (ys.size() < 2 || xs.size() < 2)
        return;
    std::shared_ptr<Item> holder;
    // The direction with more breaks becomes the outer one. If only the left border changes style,
    // and does so once, there are three y breaks and two x breaks: a Column holding two Rows of
    // one cell each.
    if (ys.size() > xs.size()) {
        holder = std::make_shared<Column>(rect);
        for (size_t yi = 0; yi + 1 < ys.size(); ++yi) {
            auto row = std::make_shared<Row>(Math::Rectangle(left, ys[yi + 1], right, ys[yi]));
            for (size_t xi = 0; xi + 1 < xs.size(); ++xi)
                row->children.push_back(subCell(xi, yi));
            holder->children.push_back(row);
        }
    } else {
        holder = std::make_shared<Row>(rect);
        for (size_t xi = 0; xi + 1 < xs.size(); ++xi) {
            auto column = std::make_shared<Column>(Math::Rectangle(xs[xi], bottom, xs[xi + 1], top));
            for (size_t yi = 0; yi + 1 < ys.size(); ++yi)
                column->children.push_back(subCell(xi, yi));
            holder->children.push_back(column);
        }
    }
    parent->children.push_back(holder);
}

} // namespace

// Turns one grid into a table and appends it to the output. Leaf also calls it for grids inside a
// frame or cell, with the output set accordingly.
void AssembleTable(TableAssembly& assembly)
{
    RulingGrid& grid = assembly.grid;
    // Two lines each way are the least that enclose an area.
    if (grid.RowCount() < 2 || grid.ColumnCount() < 2)
        return;
    Assembler assembler(assembly);
    assembler.table = std::make_shared<Table>(Math::Point{grid.columns.front(), grid.rows.back()});
    assembler.table->columnsFromText = grid.textColumns;
    // Rows count from the bottom, so the last row with the first column is the top left corner.
    const GridPosition t{grid.RowCount() - 1, 0};
    const GridPosition b{0, grid.ColumnCount() - 1};
    const bool ok = assembler.Divide(t, b, true, assembler.table);
    // A grid that was a mere frame gives false and adds no table, though tables found inside it
    // may already be in the output.
    if (ok && !assembler.table->children.empty()) {
        assembler.table->ComputeBoundingBox();
        assembler.table->CollectElements();
        assembly.output->push_back(assembler.table);
    }
}

// --- leftovers ----------------------------------------------------------------------

namespace {

// Searches the sequence and those nested in it, depth first, and puts the new element right behind
// the given one in the same sequence, which keeps its place in the drawing order. False if the
// element is not found.
bool InsertAfter(const std::shared_ptr<Core::PageElementSequence>& sequence, const Core::PageElement* element,
    const std::shared_ptr<Core::PageElement>& added)
{
    Core::PageElementList& children = sequence->GetChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i].get() == element) {
            // Returns straight away, since the insertion changes the list that the loop walks.
            sequence->Insert(i + 1, added);
            return true;
        }
        const Core::PageElementType type = children[i]->GetType();
        // The cast below does no check, so only these three types may reach it.
        if (type == Core::PageElementType::Sequence || type == Core::PageElementType::BMC
            || type == Core::PageElementType::BDC) {
            if (InsertAfter(std::static_pointer_cast<Core::PageElementSequence>(children[i]), element, added))
                return true;
        }
    }
    return false;
}

// The copy has the source's matrix and graphics state but no path, so points added to it must be
// in the source's own coordinates.
std::shared_ptr<Core::VectorImage> EmptyCopy(const Core::VectorImage& source)
{
    return std::make_shared<Core::VectorImage>(source.GetMatrix(), source.GetSharedGraphicsState());
}

} // namespace

// Draws again the parts of consumed drawings that are in no table: single leftover lines and mere
// frames. Each new image goes right behind its source.
void RedrawLeftovers(const std::vector<LeftoverRuling>& leftovers, const TableList& tables,
    const std::vector<RulingGrid>& frames, const std::shared_ptr<Core::PageElementSequence>& page)
{
    ElementSet consumed;
    for (const auto& table : tables)
        table->Item::CollectElements(consumed, true);
    // If no table has taken any element, there is nothing to replace.
    if (consumed.empty() || !page)
        return;
    for (const LeftoverRuling& leftover : leftovers) {
        if (!consumed.count(leftover.element))
            continue;
        const auto* source = dynamic_cast<const Core::VectorImage*>(leftover.element.get());
        if (!source)
            continue;
        auto image = EmptyCopy(*source);
        // Leftover lines are in page coordinates and the path is in the image's own, so the matrix
        // is undone: under a scale of 2, x = 100 becomes 50.
        const Math::Matrix inverse = source->GetMatrix().GetInverse();
        const Math::Point a = inverse.Transform(Math::Point{leftover.x0, leftover.y0});
        const Math::Point b = inverse.Transform(Math::Point{leftover.x1, leftover.y1});
        image->MoveTo(a.x, a.y);
        image->LineTo(b.x, b.y);
        const int32_t paint = source->paintOperator;
        image->paintOperator = paint;
        // A single line has no area to fill, so for these paints it is stroked, in what was the
        // fill colour.
        if (paint == 3 || paint == 4 || paint == 7 || paint == 8) {
            image->paintOperator = Core::VectorImage::Stroke;
            image->ChangeGraphicsState().strokeColor = source->GetGraphicsState().fillColor;
        }
        InsertAfter(page, source, image);
    }
    for (const RulingGrid& frame : frames) {
        if (frame.RowCount() == 0 || frame.ColumnCount() == 0)
            continue;
        ElementSet owners;
        for (const auto& row : frame.nodes)
            for (const GridNode& node : row)
                owners.insert(node.owners.begin(), node.owners.end());
        const int top = frame.RowCount() - 1, right = frame.ColumnCount() - 1;
        // Goes round the frame clockwise and ends where it began, so that the last side is closed
        // too. With two rows and columns the places are (1,0), (1,1), (0,1), (0,0) and (1,0), the
        // row given first.
        std::vector<GridPosition> walk;
        for (int c = 0; c <= right; ++c)
            walk.push_back({top, c});
        for (int r = top - 1; r >= 0; --r)
            walk.push_back({r, right});
        for (int c = right - 1; c >= 0; --c)
            walk.push_back({0, c});
        for (int r = 1; r <= top; ++r)
            walk.push_back({r, 0});
        for (const auto& owner : owners) {
            if (!consumed.count(owner))
                continue;
            const auto* source = dynamic_cast<const Core::VectorImage*>(owner.get());
            if (!source)
                continue;
            struct Segment {
                GridPosition from, to;
            };
            std::vector<Segment> segments;
            // Points into walk, which is complete by now and no longer grows.
            const GridPosition* last = nullptr;
            for (size_t i = 0; i < walk.size(); ++i) {
                const GridNode& node = frame.At(walk[i]);
                if (!node.Occupied())
                    continue;
                if (last) {
                    const GridNode& previous = frame.At(*last);
                    // d stays -1 when the two nodes share neither a row nor a column, as when the
                    // corner between them is empty; no segment is made then.
                    int d = -1;
                    if (walk[i].row == last->row)
                        d = walk[i].column > last->column ? kRight : kLeft;
                    else if (walk[i].column == last->column)
                        d = walk[i].row > last->row ? kUp : kDown;
                    // The drawing must own both nodes, and they must point at each other, or this
                    // stretch of the frame is not its own.
                    if (d >= 0 && previous.owners.count(owner) && node.owners.count(owner) && previous.Has(d)
                        && node.Has(Opposite(d)))
                        segments.push_back({*last, walk[i]});
                }
                // Every occupied node becomes the next start, even if no segment led to it.
                last = &walk[i];
            }
            if (segments.empty())
                continue;
            auto image = EmptyCopy(*source);
            image->paintOperator = source->paintOperator;
            const Math::Matrix inverse = source->GetMatrix().GetInverse();
            bool started = false;
            GridPosition end{};
            for (const Segment& s : segments) {
                const Math::Point a = inverse.Transform(Math::Point{
                    frame.columns[static_cast<size_t>(s.from.column)], frame.rows[static_cast<size_t>(s.from.row)]});
                const Math::Point b = inverse.Transform(Math::Point{
                    frame.columns[static_cast<size_t>(s.to.column)], frame.rows[static_cast<size_t>(s.to.row)]});
                // Segments that follow on from one another continue one path; a new MoveTo is
                // needed only after a gap.
                if (!started || !(end == s.from))
                    image->MoveTo(a.x, a.y);
                image->LineTo(b.x, b.y);
                started = true;
                end = s.to;
            }
            InsertAfter(page, source, image);
        }
    }
}

// --- the pipeline and the driver ------------------------------------------------

namespace {

// One group's grids up to the point where their frames are known: every
// group's frames are found before any table takes in the text of its band,
// so that no table reaches into another's frame.
struct PendingTables {
    // Null until PrepareTables has succeeded, which is how ExtractTables knows the groups to
    // finish. It points at the caller's layer, which has to stay in place until FinishTables is
    // done.
    const TableLayer* group = nullptr;
    // Rules above and below only, stacked: their ends are joined.
    bool stacked = false;
    // Assemblies hold a pointer to this list, so it has to outlive them.
    BackgroundList backgrounds;
    // Lines that building the grid or resolving loose ends left out; FinishTables hands them to
    // RedrawLeftovers.
    std::vector<LeftoverRuling> leftovers;
    std::vector<RulingGrid> candidates;
};

// Collects the points of a group's rulings, builds one grid from them and splits it into candidate
// tables. On false, pending.group stays null and the group yields no tables.
bool PrepareTables(const TableLayer& group, const std::vector<Math::Rectangle>& phrases, PendingTables& pending)
{
    std::vector<RulingGroup> groups;
    for (const auto& wrapper : group) {
        CollectSegmentPoints(*wrapper, groups);
        CollectDotPoints(*wrapper, groups);
        CollectRectanglePoints(*wrapper, wrapper->primitives.filledRects, groups);
        CollectRectanglePoints(*wrapper, wrapper->primitives.wideStrokes, groups);
        CollectRectBackgrounds(*wrapper, pending.backgrounds);
        CollectLineBackgrounds(*wrapper, pending.backgrounds);
    }
    if (groups.empty())
        return false;
    RulingGrid grid;
    if (!grid.Build(groups, pending.leftovers))
        return false;
    if (pending.stacked && grid.ColumnCount() >= 2) {
        // The rules' ends are joined, and a rule under part of the columns
        // (a subrule under a heading) divides the rows across the whole
        // width: its undrawn part has no border.
        const int last = grid.ColumnCount() - 1;
        for (int r = 0; r < grid.RowCount(); ++r) {
            for (int c = 0; c <= last; ++c) {
                GridNode& node = grid.At({r, c});
                if (c > 0 && !node.Has(kLeft))
                    node.SetInferred(kLeft);
                if (c < last && !node.Has(kRight))
                    node.SetInferred(kRight);
            }
            // The outer columns link each row with the next, which closes the box at the sides.
            // With three rules the ends of the middle one get both kDown and kUp, those of the
            // lowest only kUp.
            for (const int c : {0, last}) {
                if (r > 0)
                    grid.At({r, c}).SetInferred(kDown);
                if (r + 1 < grid.RowCount())
                    grid.At({r, c}).SetInferred(kUp);
            }
        }
    }
    pending.candidates = SplitIntoTables(grid);
    for (RulingGrid& candidate : pending.candidates) {
        ResolveDanglingEnds(candidate, pending.leftovers, phrases);
        RemoveEmptyColumns(candidate);
        RemoveEmptyRows(candidate);
        // The frame is completed last, so that it fits the grid left after empty columns and rows
        // are gone.
        CompleteFrame(candidate);
    }
    pending.group = &group;
    return true;
}

// Checks and assembles the candidates of one prepared group, appends the tables and redraws what
// is left over. The candidates are moved from, so a group can be finished only once.
void FinishTables(PendingTables& pending, TableList& tables, const std::vector<Math::Rectangle>& phrases,
    const std::vector<Math::Rectangle>& ruledAreas, const std::shared_ptr<Core::PageElementSequence>& page)
{
    const size_t before = tables.size();
    std::vector<RulingGrid> frames;
    for (RulingGrid& candidate : pending.candidates) {
        ExtendGridByText(candidate, phrases, ruledAreas);
        if (!IsValidTable(candidate))
            continue;
        TableAssembly assembly;
        // The index needs the grid, so it has to be built before the move in the next line empties
        // the candidate.
        BuildBorderIndex(candidate, *pending.group, assembly.borders);
        assembly.grid = std::move(candidate);
        assembly.output = &tables;
        assembly.frames = &frames;
        assembly.backgrounds = &pending.backgrounds;
        AssembleTable(assembly);
    }
    // Only tables added by this call count as consumers, not those of groups finished before.
    const TableList found(tables.begin() + static_cast<std::ptrdiff_t>(before), tables.end());
    RedrawLeftovers(pending.leftovers, found, frames, page);
}

// Lines of text between two rules of one table, at most.
constexpr float kMaxLinesBetweenRules = 30;

// A group seen as one horizontal rule: its place in the list of groups, its left and right ends
// and its middle height.
struct RuleGroup {
    size_t group = 0;
    float x0 = 0, x1 = 0, y = 0;
};

// Whether a gap as wide as the text is high runs from top to bottom through
// the text between the rules (columns of a table, not a paragraph).
bool HasColumnGap(const std::vector<Math::Rectangle>& phrases, float x0, float x1, float bottom, float top)
{
    std::vector<std::pair<float, float>> spans;
    std::vector<float> heights;
    for (const Math::Rectangle& r : phrases) {
        // A phrase belongs to the band if its centre does, so text that sticks out a little still
        // counts.
        const float cx = 0.5f * (r.x1 + r.x2), cy = 0.5f * (r.y1 + r.y2);
        if (cx > x0 && cx < x1 && cy > bottom && cy < top) {
            spans.emplace_back(std::min(r.x1, r.x2), std::max(r.x1, r.x2));
            heights.push_back(std::fabs(r.y2 - r.y1));
        }
    }
    if (spans.size() < 2)
        return false;
    // Takes the median text height, the upper of the two middle ones for an even count: of 8, 10,
    // 12 and 14 it is 12.
    std::nth_element(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2), heights.end());
    const float gap = heights[heights.size() / 2];
    std::sort(spans.begin(), spans.end());
    // The spans are sorted by left end, and reach is the furthest right end so far. With a text
    // height of 10, spans 0 to 50, 20 to 90 and 105 to 140 leave 105 - 90 = 15 free, which is a
    // gap.
    float reach = spans.front().second;
    for (size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].first - reach >= gap)
            return true;
        // An earlier long span may reach past a later short one, hence the maximum.
        reach = std::max(reach, spans[i].second);
    }
    return false;
}

// Whether the text between two rules is a paragraph: lines of text with no
// column gap through them. One line (a heading over the columns) is not.
bool IsParagraphBand(const std::vector<Math::Rectangle>& phrases, float x0, float x1, float bottom, float top)
{
    if (HasColumnGap(phrases, x0, x1, bottom, top))
        return false;
    std::vector<float> centres;
    float height = 0;
    for (const Math::Rectangle& r : phrases) {
        const float cx = 0.5f * (r.x1 + r.x2), cy = 0.5f * (r.y1 + r.y2);
        if (cx > x0 && cx < x1 && cy > bottom && cy < top) {
            centres.push_back(cy);
            height = std::max(height, std::fabs(r.y2 - r.y1));
        }
    }
    // One phrase or none cannot make several lines.
    if (centres.size() < 2)
        return false;
    std::sort(centres.begin(), centres.end());
    // Centres must spread over more than half the tallest height to be on different lines: at
    // height 10, centres 100 and 103 are one line, 100 and 112 are two.
    return centres.back() - centres.front() > 0.5f * height;
}

// Groups that are one horizontal rule each, stacked one above the other
// over the same width with the columns of a table between them (rules
// above and below only), become one group whose rule ends are joined.
std::vector<bool> MergeStackedRules(std::vector<TableLayer>& groups, const std::vector<Math::Rectangle>& phrases)
{
    std::vector<RuleGroup> rules;
    for (size_t g = 0; g < groups.size(); ++g) {
        float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        bool first = true;
        for (const auto& wrapper : groups[g]) {
            const Math::Rectangle box = wrapper->GetElement()->GetBBox();
            const float a = std::min(box.x1, box.x2), b = std::max(box.x1, box.x2);
            const float c = std::min(box.y1, box.y2), d = std::max(box.y1, box.y2);
            x0 = first ? a : std::min(x0, a);
            x1 = first ? b : std::max(x1, b);
            y0 = first ? c : std::min(y0, c);
            y1 = first ? d : std::max(y1, d);
            first = false;
        }
        // A group counts as a rule if all its drawings together are no higher than the snap
        // distance and more than ten times as wide. Groups that do not pass are left as they are.
        if (!first && y1 - y0 <= RulingGrid::kSnap && x1 - x0 > 10 * RulingGrid::kSnap)
            rules.push_back({g, x0, x1, 0.5f * (y0 + y1)});
    }
    // Sorted from the top down, so that rules[j - 1] is the rule just above rules[j].
    std::sort(rules.begin(), rules.end(), [](const RuleGroup& a, const RuleGroup& b) { return a.y > b.y; });
    // Rules further apart than some tens of lines of the page's text frame
    // a page (header and footer rules), not a table.
    std::vector<float> heights;
    for (const Math::Rectangle& r : phrases)
        heights.push_back(std::fabs(r.y2 - r.y1));
    // Without text there can be no columns between rules, so nothing is stacked.
    if (heights.empty())
        return std::vector<bool>(groups.size(), false);
    std::nth_element(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2), heights.end());
    // With a median text height of 10, two neighbouring rules may be at most 300 apart.
    const float farthest = kMaxLinesBetweenRules * heights[heights.size() / 2];
    std::vector<bool> stacked(groups.size(), false);
    std::vector<bool> gone(groups.size(), false);

    for (size_t i = 0; i < rules.size();) {
        // The rules below the first that start where it starts and end
        // within its width.
        const RuleGroup& top = rules[i];
        size_t last = i;
        for (size_t j = i + 1; j < rules.size(); ++j) {
            const RuleGroup& rule = rules[j];
            // The distance and the text are checked against the rule just above, not the top one,
            // so a long table with many rules still holds together.
            if (rules[j - 1].y - rule.y > farthest || IsParagraphBand(phrases, top.x0, top.x1, rule.y, rules[j - 1].y))
                break;
            // One end in line with the top rule is enough; the stack stops only if both are off.
            if (std::fabs(rule.x0 - top.x0) > RulingGrid::kSnap && std::fabs(rule.x1 - top.x1) > RulingGrid::kSnap)
                break;
            // A rule that sticks out beyond the top one on either side is not part of the stack.
            if (rule.x0 < top.x0 - RulingGrid::kSnap || rule.x1 > top.x1 + RulingGrid::kSnap)
                break;
            last = j;
        }
        // The lowest rule of the stack spans the whole width, as the top one.
        while (last > i
            && (std::fabs(rules[last].x0 - top.x0) > RulingGrid::kSnap
                || std::fabs(rules[last].x1 - top.x1) > RulingGrid::kSnap))
            --last;
        // Single bands may hold just a heading, so the column gap is looked for over the whole
        // height of the stack.
        if (last > i && HasColumnGap(phrases, top.x0, top.x1, rules[last].y, top.y)) {
            for (size_t j = i + 1; j <= last; ++j) {
                // The top rule's group takes in the others. These are only marked here, since
                // erasing them now would shift the indexes that the rules hold.
                groups[top.group].insert(groups[rules[j].group].begin(), groups[rules[j].group].end());
                gone[rules[j].group] = true;
            }
            stacked[top.group] = true;
            i = last + 1;
            continue;
        }
        // With no stack under this rule, the next one down is tried as the top.
        ++i;
    }
    std::vector<TableLayer> kept;
    std::vector<bool> keptStacked;
    for (size_t g = 0; g < groups.size(); ++g)
        if (!gone[g]) {
            // Groups and flags are filtered in step, so the returned flag i belongs to group i.
            kept.push_back(std::move(groups[g]));
            keptStacked.push_back(stacked[g]);
        }
    groups = std::move(kept);
    return keptStacked;
}

} // namespace

// Runs both stages for one group alone. Rules are not joined as a stack, and no areas of other
// tables are known when the grid is extended by text.
void RunTablePipeline(const TableLayer& group, TableList& tables, const std::vector<Math::Rectangle>& phrases,
    const std::shared_ptr<Core::PageElementSequence>& page)
{
    PendingTables pending;
    if (PrepareTables(group, phrases, pending))
        FinishTables(pending, tables, phrases, {}, page);
}

void ExtractTables(const WrapperList& wrappers, TableList& tables, const std::vector<Math::Rectangle>& phrases,
    const std::shared_ptr<Core::PageElementSequence>& page)
{
    // Tables that were in the list before this call are not given a new element at the end.
    const size_t n = tables.size();
    std::vector<TableLayer> layers;
    {
        TableLayerFinder finder(&wrappers, &layers);
        finder.Build();
    }
    std::vector<TableLayer> groups;
    for (const TableLayer& layer : layers)
        SplitLayerIntoGroups(layer, groups);
    const std::vector<bool> stacked = MergeStackedRules(groups, phrases);
    // Sized once and never grown; each entry that succeeds points into groups, which is not
    // changed from here on either.
    std::vector<PendingTables> pending(groups.size());
    for (size_t i = 0; i < groups.size(); ++i)
        pending[i].stacked = stacked[i];
    // The frames of every table of the page and the page's drawings: text
    // inside one of them that lies apart from a table is not text of that
    // table's band.
    std::vector<Math::Rectangle> ruledAreas;
    for (const auto& wrapper : wrappers)
        if (AsRuling(wrapper))
            ruledAreas.push_back(wrapper->GetBoundingBox());
    for (size_t i = 0; i < groups.size(); ++i) {
        if (!PrepareTables(groups[i], phrases, pending[i]))
            continue;
        // Only grids with an area count. Their first and last lines give left, bottom, right and
        // top.
        for (const RulingGrid& candidate : pending[i].candidates)
            if (candidate.RowCount() >= 2 && candidate.ColumnCount() >= 2)
                ruledAreas.emplace_back(candidate.columns.front(), candidate.rows.front(), candidate.columns.back(),
                    candidate.rows.back());
    }
    // This second loop starts only when ruledAreas holds the frames of all groups.
    for (PendingTables& group : pending)
        if (group.group)
            FinishTables(group, tables, phrases, ruledAreas, page);
    // Tables inside cells are not in the main list, so they are gathered here and tied to a
    // drawing in the same way.
    for (size_t i = n; i < tables.size(); ++i) {
        tables[i]->SetElement(FindAnchorDrawing(wrappers, tables[i]));
        TableList nested;
        NestedTables(tables[i], nested);
        for (const auto& table : nested)
            table->SetElement(FindAnchorDrawing(wrappers, table));
    }
}

// Lists the tables inside a table's cells at every depth, each before those nested in it. The
// table passed in is not listed itself.
void NestedTables(const std::shared_ptr<Table>& table, TableList& out)
{
    CellList cells;
    table->CollectCells(cells);
    for (const auto& cell : cells)
        for (const auto& item : cell->subItems)
            if (auto nested = std::dynamic_pointer_cast<Table>(item)) {
                out.push_back(nested);
                NestedTables(nested, out);
            }
}

// Chooses the drawing to which a table is tied. Null if the table has no elements, or if none of
// them is found among the wrappers.
std::shared_ptr<Core::PageElement> FindAnchorDrawing(const WrapperList& wrappers, const std::shared_ptr<Table>& table)
{
    std::set<const Core::PageElement*> remaining;
    for (const auto& element : table->GetTableElements())
        remaining.insert(element.get());
    if (remaining.empty())
        return nullptr;
    std::map<const Core::PageElement*, std::pair<std::shared_ptr<Core::PageElement>, Math::Rectangle>> boxes;
    std::shared_ptr<Core::PageElement> result;
    // Notes the drawing as the latest result and keeps its box; answers true once every element of
    // the table has been found.
    auto take = [&](const std::shared_ptr<VectorImageWrapper>& ruling) {
        result = ruling->GetElement();
        boxes[result.get()] = {result, ruling->GetBoundingBox()};
        remaining.erase(result.get());
        return remaining.empty();
    };
    // If all elements turn up here, the answer is the one that comes last on the page: for A, B
    // and C in that order it is C. Segment parts are passed over.
    for (const auto& wrapper : wrappers) {
        auto ruling = AsRuling(wrapper);
        if (ruling && !ruling->isSegmentPart && remaining.count(ruling->GetElement().get()) && take(ruling))
            return result;
    }
    for (const auto& wrapper : wrappers) {
        auto ruling = AsRuling(wrapper);
        if (ruling && !ruling->isSegmentPart && remaining.count(ruling->GetElement().get())) {
            if (take(ruling))
                return result;
            continue;
        }
        const Math::Rectangle box = wrapper->GetBoundingBox();
        // Some elements were not found, so the first wrapper whose box meets that of a drawing
        // already taken decides the result.
        for (const auto& [key, entry] : boxes)
            if (BoxesOverlap(entry.second, box))
                return entry.first;
    }
    return result;
}

} // namespace Converter

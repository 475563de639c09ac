/*
 * Moves the boundary between side-by-side table cells where the left cell draws no line on its
 * right, so that it lies between the texts of the two. Cells are first turned into a reading
 * frame, grouped into bands of equal top and bottom, and paired where one cell's right edge meets
 * another's left edge. Each pair carries the range in which its boundary may lie. A drawn line
 * inside that range is taken first; the pairs left over share a middle position with overlapping
 * pairs of later bands. Each move is written back to the cells' page rectangles.
 */
#include "converter/InvisibleCellBorderAverager.h"

#include "converter/CellBorder.h"

#include <algorithm>
#include <list>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Converter {

namespace {

// The bounding box, ascending, of a rectangle's four corners mapped through
// the matrix.
Math::Rectangle MapBox(const Math::Matrix& matrix, const Math::Rectangle& rectangle)
{
    const Math::Point corners[4] = {matrix.Transform({rectangle.x1, rectangle.y1}),
        matrix.Transform({rectangle.x2, rectangle.y1}), matrix.Transform({rectangle.x1, rectangle.y2}),
        matrix.Transform({rectangle.x2, rectangle.y2})};
    // Starting from a real corner, not from zeros, keeps the origin from being drawn into the box.
    Math::Rectangle box(corners[0].x, corners[0].y, corners[0].x, corners[0].y);
    for (const Math::Point& corner : corners) {
        box.x1 = std::min(box.x1, corner.x);
        box.y1 = std::min(box.y1, corner.y);
        box.x2 = std::max(box.x2, corner.x);
        box.y2 = std::max(box.y2, corner.y);
    }
    return box;
}

// Compares left edges only. Cells with equal left edges are all kept by the multiset, and a right
// neighbour can be looked for by going forward alone.
struct ByLeftEdge {
    bool operator()(const InvisibleCellBorderAverager::CellInfo& first,
        const InvisibleCellBorderAverager::CellInfo& second) const
    {
        return first.x0 < second.x0;
    }
};

// Cells whose top and bottom are exactly equal in the reading frame; top is the larger y. A cell
// open on both sides is entered twice.
struct Band {
    float top = 0;
    float bottom = 0;
    std::multiset<InvisibleCellBorderAverager::CellInfo, ByLeftEdge> entries;
};

// Two neighbours and the range, low to high in reading x, where their boundary may go. The
// position is held by pointer so that pairs of several bands can refer to one value; fixed marks a
// pair that took its position from an earlier one.
struct Pair {
    std::shared_ptr<Cell> left;
    std::shared_ptr<Cell> right;
    float low = 0;
    float high = 0;
    bool fixed = false;
    std::shared_ptr<float> position = std::make_shared<float>(0.0f);
};

bool SameSide(const CellBorder& first, const CellBorder& second, int side)
{
    return first.IsVisible(side) == second.IsVisible(side) && first.GetColor(side) == second.GetColor(side)
        && first.GetWidth(side) == second.GetWidth(side);
}

bool SameBackground(const CellBackground& first, const CellBackground& second)
{
    if (first.present != second.present)
        return false;
    // Two absent backgrounds match whatever their colour fields hold.
    return !first.present || first.color == second.color;
}

} // namespace

InvisibleCellBorderAverager::InvisibleCellBorderAverager(std::shared_ptr<Table> table, float textAngle)
    : table_(std::move(table))
{
    float sine = 0;
    float cosine = 1;
    // The negated angle undoes the text's turn, so that left to right in the reading frame follows
    // the text. The inverse matrix later brings moved boxes back to the page.
    Math::GetSinCos(-textAngle, sine, cosine);
    const Math::Matrix turn(cosine, sine, -sine, cosine, 0, 0);
    const Math::Matrix identity;
    toReading_.Multiply(identity, turn, toReading_);
    toPage_ = toReading_.GetInverse();
    // Border sides are numbered for the page, so a turned table needs its reading sides looked up:
    // at 90 degrees the reading left is side 3. The comparisons are exact, and angles not listed
    // keep the initial numbering.
    if (textAngle == 90 || textAngle == -270) {
        left_ = 3, right_ = 1, top_ = 0, bottom_ = 2;
    } else if (textAngle == 180) {
        left_ = 2, right_ = 0, top_ = 3, bottom_ = 1;
    } else if (textAngle == 270 || textAngle == -90) {
        left_ = 1, right_ = 3, top_ = 2, bottom_ = 0;
    }
}

void InvisibleCellBorderAverager::AverageBorders()
{
    if (!table_)
        return;
    CellList cells;
    table_->CollectCells(cells);

    // Every cell's rectangle in the reading frame, kept up to date as
    // boundaries move: a cell can be the left of one pair and the right of
    // another.
    std::map<Cell*, Math::Rectangle> reading;
    std::list<Band> bands;
    // Holds the drawn vertical lines of the whole table, not of one band, so a boundary can line
    // up with a rule in another row.
    std::set<float> drawn;
    for (const auto& cell : cells) {
        // Cells without a border stay out of the bands, so the pairing further down can
        // dereference the border of both cells.
        if (!cell || !cell->border)
            continue;
        const Math::Rectangle box = MapBox(toReading_, cell->rectangle);
        reading[cell.get()] = box;
        const CellBorder& border = *cell->border;
        if (border.IsVisible(left_))
            drawn.insert(box.x1);
        if (border.IsVisible(right_))
            drawn.insert(box.x2);
        const bool leftOpen = !border.IsVisible(left_);
        const bool rightOpen = !border.IsVisible(right_);
        // A cell closed on both sides has already given its lines to the drawn set but has no
        // boundary to move.
        if (!leftOpen && !rightOpen)
            continue;
        auto band = std::find_if(bands.begin(), bands.end(),
            [&](const Band& existing) { return existing.top == box.y2 && existing.bottom == box.y1; });
        if (band == bands.end()) {
            bands.push_back(Band{box.y2, box.y1, {}});
            band = std::prev(bands.end());
        }
        // Kind 1 marks an open left side and kind 2 an open right side.
        if (leftOpen)
            band->entries.insert(CellInfo{cell, box.x1, box.x2, 1});
        if (rightOpen)
            band->entries.insert(CellInfo{cell, box.x1, box.x2, 2});
    }
    // Sorts from the top of the reading frame downwards, which fixes the order in which later
    // bands join earlier ones.
    bands.sort([](const Band& first, const Band& second) {
        if (first.top != second.top)
            return first.top > second.top;
        return first.bottom > second.bottom;
    });

    std::vector<std::list<Pair>> lists;
    for (const Band& band : bands) {
        std::list<Pair> pairs;
        for (auto entry = band.entries.begin(); entry != band.entries.end(); ++entry) {
            if (entry->kind != 2)
                continue;
            // The edges must be equal exactly: a cell from 10 to 50 pairs only with a later entry
            // that starts at 50.
            auto next = std::find_if(std::next(entry), band.entries.end(),
                [&](const CellInfo& later) { return later.x0 == entry->x1; });
            if (next == band.entries.end())
                continue;
            const Cell& left = *entry->cell;
            const Cell& right = *next->cell;
            // Moving the boundary would show if the fills differed, or if the lines above or below
            // changed colour, width or visibility at it.
            if (!SameBackground(left.background, right.background) || !SameSide(*left.border, *right.border, top_)
                || !SameSide(*left.border, *right.border, bottom_))
                continue;
            Pair pair;
            pair.left = entry->cell;
            pair.right = next->cell;
            // Text limits the range; a cell without text gives its whole width. Left text ending
            // at 40 and right text starting at 60 give 40 to 60, while an empty left cell starting
            // at 10 gives 10 to 60.
            pair.low = entry->cell->HasText() ? MapBox(toReading_, left.GetTextBox()).x2 : entry->x0;
            pair.high = next->cell->HasText() ? MapBox(toReading_, right.GetTextBox()).x1 : next->x1;
            pairs.push_back(std::move(pair));
        }
        if (!pairs.empty())
            lists.push_back(std::move(pairs));
    }
    if (lists.empty())
        return;

    // The reading boxes are updated before the page rectangles are made from them, so a cell in
    // the middle of three keeps the edge an earlier pair moved. The rectangle's flags are carried
    // over because MapBox builds a new one.
    auto apply = [&](const Pair& pair) {
        const float position = *pair.position;
        Math::Rectangle& leftBox = reading[pair.left.get()];
        Math::Rectangle& rightBox = reading[pair.right.get()];
        leftBox.x2 = position;
        rightBox.x1 = position;
        for (const auto& [cell, box] : {std::pair{pair.left.get(), leftBox}, std::pair{pair.right.get(), rightBox}}) {
            Math::Rectangle page = MapBox(toPage_, box);
            page.flag1 = cell->rectangle.flag1;
            page.flag2 = cell->rectangle.flag2;
            cell->rectangle = page;
        }
    };

    // A drawn boundary between the two texts wins: the leftmost of them.
    for (auto& pairs : lists) {
        for (auto pair = pairs.begin(); pair != pairs.end();) {
            // Finds the first drawn line at or after low: with lines at 30 and 55 and a range of
            // 40 to 60, the boundary goes to 55. Settled pairs are erased so that the averaging
            // below does not move them again.
            const auto snap = drawn.lower_bound(pair->low);
            if (snap != drawn.end() && *snap <= pair->high) {
                *pair->position = *snap;
                apply(*pair);
                pair = pairs.erase(pair);
            } else {
                ++pair;
            }
        }
    }

    // Boundaries of later rows whose free spaces overlap share one position
    // in the common part of their spaces.
    for (size_t i = 0; i < lists.size(); ++i) {
        for (Pair& pair : lists[i]) {
            // A fixed pair skips the search, because the earlier pair that claimed it has already
            // stored the shared position; it only needs applying.
            if (!pair.fixed) {
                for (size_t j = i + 1; j < lists.size(); ++j) {
                    for (Pair& other : lists[j]) {
                        // Ranges that merely touch count as overlapping. Each match narrows the
                        // range for the next: 40 to 60 with 50 to 70 leaves 50 to 60, so a later
                        // 62 to 80 stays out and the shared position is 55.
                        if (other.fixed || other.high < pair.low || pair.high < other.low)
                            continue;
                        pair.low = std::max(pair.low, other.low);
                        pair.high = std::min(pair.high, other.high);
                        other.low = pair.low;
                        other.high = pair.high;
                        other.fixed = true;
                        other.position = pair.position;
                    }
                }
                *pair.position = (pair.high - pair.low) / 2 + pair.low;
            }
            apply(pair);
        }
    }
}

} // namespace Converter

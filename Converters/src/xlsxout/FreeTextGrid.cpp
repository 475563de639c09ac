/*
 * Arranges loose text boxes into spreadsheet rows and columns. Build drives it: box edges become
 * column and row boundaries, close ones are merged, overlapping boxes are joined or pushed apart,
 * thin and unused bands are dropped, and the boxes are placed by their top left corner. Boxes are
 * tied to boundaries by exact float equality alone, so a step that moves or removes a boundary has
 * to carry the box edges on it along, or BuildRows cannot place the box. y grows upward, so y1 is
 * the top, and rows run from bottom to top once their boundaries are merged.
 */
#include "xlsxout/FreeTextGrid.h"

#include "xlsxout/BoxOverlapIndex.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Converter::ExcelConverter {

namespace {

constexpr float kDegenerate = 0.0001f;

float Area(const GridRect& r)
{
    return r.Width() * r.Height();
}

// The common part of two rectangles; false when it has no area.
bool Intersect(const GridRect& a, const GridRect& b, GridRect& out)
{
    out.x0 = std::max(a.x0, b.x0);
    out.x1 = std::min(a.x1, b.x1);
    out.y0 = std::max(a.y0, b.y0);
    out.y1 = std::min(a.y1, b.y1);
    // Strict comparisons, so boxes that only touch do not overlap. The rectangle is filled in
    // either case; without an overlap its edges may be reversed.
    return out.x0 < out.x1 && out.y0 < out.y1;
}

// Only exactly equal values are dropped; close ones are left to the tolerance merges.
void SortUnique(std::vector<float>& values, bool descending)
{
    if (descending)
        std::sort(values.begin(), values.end(), std::greater<float>());
    else
        std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// The lowest top comes first. Boxes with equal tops keep their order, which decides which of them
// takes in the other in MergeIntoEarlier.
void SortByTop(std::vector<TextBox>& boxes)
{
    std::stable_sort(boxes.begin(), boxes.end(),
        [](const TextBox& a, const TextBox& b) { return a.rect.y1 < b.rect.y1; });
}

// Each box, in order, takes in every later box that `merges` says it takes,
// and the search for the next one starts again right after it as it grows.
// `merges` is asked only about boxes that may share an area with the growing
// box, so it must answer false for two boxes that do not overlap; the index
// finds those candidates, which keeps a page of thousands of boxes (text
// stacked at one spot, or a page of glyphs each a box) from testing every
// pair. A box taken in leaves the index instead of being erased there and
// then; the boxes left are compacted at the end.
template <typename Merges>
void MergeIntoEarlier(std::vector<TextBox>& boxes, Merges merges)
{
    const size_t count = boxes.size();
    BoxOverlapIndex index(boxes);
    std::vector<char> merged(count, 0);
    for (size_t i = 0; i < count; ++i) {
        if (merged[i])
            continue;
        size_t j = index.Next(i + 1, boxes[i].rect);
        while (j != BoxOverlapIndex::kNone) {
            if (merges(boxes[i], boxes[j])) {
                boxes[i].Merge(boxes[j]);
                merged[j] = 1;
                index.Remove(j);
                j = index.Next(i + 1, boxes[i].rect);
                continue;
            }
            j = index.Next(j + 1, boxes[i].rect);
        }
    }
    size_t kept = 0;
    for (size_t k = 0; k < count; ++k) {
        if (merged[k])
            continue;
        // A box already in its slot is skipped, since moving it onto itself could empty its
        // vectors.
        if (kept != k)
            boxes[kept] = std::move(boxes[k]);
        ++kept;
    }
    boxes.resize(kept);
}

// Neighbouring boundaries within the tolerance become the first of them;
// boxes on the removed value move to the kept one, the primary edge first.
void MergeAscending(std::vector<float>& v, std::vector<TextBox>& boxes, float tolerance, float GridRect::*primary,
    float GridRect::*secondary)
{
    size_t i = 0;
    while (i + 1 < v.size()) {
        // The test is against the kept value, so merges do not chain: with tolerance 2, the values
        // 10, 11.5 and 13 become 10 and 13, as 13 is more than 2 above 10.
        if (v[i + 1] <= v[i] + tolerance) {
            for (TextBox& box : boxes) {
                if (box.rect.*primary == v[i + 1])
                    box.rect.*primary = v[i];
                else if (secondary && box.rect.*secondary == v[i + 1])
                    box.rect.*secondary = v[i];
            }
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        } else {
            ++i;
        }
    }
}

void MergeDescending(std::vector<float>& v, std::vector<TextBox>& boxes, float tolerance, float GridRect::*primary,
    float GridRect::*secondary)
{
    size_t i = 0;
    while (i + 1 < v.size()) {
        // The values descend here, so the higher of two close ones is kept: with tolerance 2, 50
        // and 49 become 50.
        if (v[i + 1] >= v[i] - tolerance) {
            for (TextBox& box : boxes) {
                if (box.rect.*primary == v[i + 1])
                    box.rect.*primary = v[i];
                else if (secondary && box.rect.*secondary == v[i + 1])
                    box.rect.*secondary = v[i];
            }
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        } else {
            ++i;
        }
    }
}

// Opens room for the overlap r by moving what starts at or right of its left edge by its width.
// Boxes at 0 to 50 and 45 to 100 overlap by 5: the columns 0, 45, 50, 100 become 0, 50, 55, 105,
// the second box moves to 50 to 105, the first stays, and they meet at 50.
void ShiftColumns(std::vector<TextBox>& boxes, std::vector<float>& columns, const GridRect& r)
{
    const float w = std::fabs(r.x1 - r.x0);
    const auto found =
        std::find(columns.begin() + std::min<std::ptrdiff_t>(1, std::ssize(columns)), columns.end(), r.x0);
    if (found != columns.end()) {
        for (auto it = found; it != columns.end(); ++it)
            *it += w;
    } else {
        for (float& c : columns)
            if (c >= r.x0)
                c += w;
    }
    for (TextBox& box : boxes) {
        GridRect& b = box.rect;
        // A box with exactly the overlap's left and right edges stays, so that the box around it
        // moves away from it. A box that reaches across the overlap's left edge is widened
        // instead, unless it ends where the overlap ends: that is the left box of the pair.
        if (r.x0 <= b.x0 && !(b.x0 == r.x0 && b.x1 == r.x1)) {
            b.x0 += w;
            b.x1 += w;
        } else if (b.x0 < r.x0 && r.x0 <= b.x1 && b.x1 != r.x1) {
            b.x1 += w;
        }
    }
}

// The same for rows, downward from the overlap's top edge. Boxes at 18 to 40 and 0 to 20 overlap
// by 2: the rows 0, 18, 20, 40 become -2, 16, 18, 40, the lower box moves to -2 to 18, the upper
// stays, and they meet at 18.
void ShiftRows(std::vector<TextBox>& boxes, std::vector<float>& rows, const GridRect& r)
{
    const float h = std::fabs(r.y1 - r.y0);
    const auto found = std::find(rows.begin(), rows.end(), r.y1);
    if (found != rows.end()) {
        // Moving everything up to the found entry is right only while the rows ascend, which is
        // why ResolveOverlaps sorts them first.
        for (auto it = rows.begin(); it <= found; ++it)
            *it -= h;
    } else {
        for (float& c : rows)
            if (c < r.y1)
                c -= h;
    }
    for (TextBox& box : boxes) {
        GridRect& b = box.rect;
        if (b.y1 <= r.y1) {
            b.y0 -= h;
            // A box that starts above the overlap's top and reaches down past it grows downward,
            // except the upper box of the pair, whose bottom is the overlap's bottom.
            b.y1 -= h;
        } else if (b.y0 <= r.y1 && b.y0 != r.y0) {
            b.y0 -= h;
        }
    }
}

bool AnyBox(const std::vector<TextBox>& boxes, const std::function<bool(const GridRect&)>& test)
{
    return std::any_of(boxes.begin(), boxes.end(), [&](const TextBox& box) { return test(box.rect); });
}

} // namespace

float GridRect::Width() const
{
    return std::fabs(x1 - x0);
}

float GridRect::Height() const
{
    return std::fabs(y1 - y0);
}

bool GridRect::IsDegenerate() const
{
    return Width() < kDegenerate || Height() < kDegenerate;
}

// Joins the contents and takes the union of the rectangles, where a degenerate one counts for
// nothing. The column becomes the lower of those set, a negative one meaning unset: 3 and 1 give
// 1, -1 and 2 give 2.
void TextBox::Merge(const TextBox& other)
{
    blocks.insert(blocks.end(), other.blocks.begin(), other.blocks.end());
    baselines.insert(baselines.end(), other.baselines.begin(), other.baselines.end());
    if (rect.IsDegenerate()) {
        rect = other.rect;
    } else if (!other.rect.IsDegenerate()) {
        rect.x0 = std::min(rect.x0, other.rect.x0);
        rect.y0 = std::min(rect.y0, other.rect.y0);
        rect.x1 = std::max(rect.x1, other.rect.x1);
        rect.y1 = std::max(rect.y1, other.rect.y1);
    }
    if (other.column >= 0)
        column = column < 0 ? other.column : std::min(column, other.column);
}

bool MergeBySqeareStartegy::Intersects(const TextBox& a, const TextBox& b, GridRect& overlap) const
{
    return Intersect(a.rect, b.rect, overlap);
}

// Expects boxes that overlap: widths and heights are absolute values, so the reversed rectangle of
// two separate boxes would also give an area here.
bool MergeBySqeareStartegy::ShouldMerge(const TextBox& a, const TextBox& b) const
{
    if (a.rect.x0 == b.rect.x0 && a.rect.y1 == b.rect.y1)
        return true;
    GridRect r;
    Intersect(a.rect, b.rect, r);
    const float common = r.Width() * r.Height();
    // Sharing more than 60 percent of either box is enough. Boxes of 100 by 10 and 100 by 20 with
    // 100 by 7 in common merge, as 700 is more than 0.6 * 1000.
    if (common > 0.6f * Area(a.rect) || common > 0.6f * Area(b.rect))
        return true;
    if (a.baselines.empty() || b.baselines.empty())
        return false;
    // Below that share, overlapping boxes still merge when all their baselines are exactly equal,
    // that is, when both hold the same single line.
    const float baseline = a.baselines.front();
    const auto same = [baseline](float y) { return y == baseline; };
    return std::all_of(a.baselines.begin(), a.baselines.end(), same)
        && std::all_of(b.baselines.begin(), b.baselines.end(), same);
}

// Decides whether the pair is parted sideways. Boxes at 0 to 50 and 45 to 100 with the same height
// of 20 and the same top share 5 by 20: no height but at least 45 of width is left uncovered, and
// 5 <= 20, so the answer is yes.
bool MergeBySqeareStartegy::ShouldSeparateColumns(const TextBox& a, const TextBox& b) const
{
    if (a.rect.x0 == b.rect.x0)
        return false;
    GridRect r;
    Intersect(a.rect, b.rect, r);
    const float w = r.Width();
    const float h = r.Height();
    const bool insideA = a.rect.y1 > r.y1 && r.y0 > a.rect.y0;
    const bool insideB = b.rect.y1 > r.y1 && r.y0 > b.rect.y0;
    // A wide, flat overlap would otherwise point to rows, but ShouldSeparateRows refuses boxes
    // with equal tops, so those are parted here.
    if (w > h && (a.rect.y1 == b.rect.y1 || insideA || insideB))
        return true;
    if (std::min(a.rect.Height() - h, b.rect.Height() - h) > std::min(a.rect.Width() - w, b.rect.Width() - w))
        return false;
    return w <= h;
}

// The counterpart for moving apart vertically. Boxes 100 wide at the same left edge, at 0 to 20
// and 18 to 40, share 100 by 2: at least 18 of height but no width is left uncovered, so the
// answer is yes.
bool MergeBySqeareStartegy::ShouldSeparateRows(const TextBox& a, const TextBox& b) const
{
    if (a.rect.y1 == b.rect.y1)
        return false;
    GridRect r;
    Intersect(a.rect, b.rect, r);
    const float w = r.Width();
    const float h = r.Height();
    const bool insideA = r.x0 > a.rect.x0 && a.rect.x1 > r.x1;
    const bool insideB = r.x0 > b.rect.x0 && b.rect.x1 > r.x1;
    if (h > w && (a.rect.x0 == b.rect.x0 || insideA || insideB))
        return true;
    if (std::min(a.rect.Height() - h, b.rect.Height() - h) > std::min(a.rect.Width() - w, b.rect.Width() - w))
        return true;
    return w > h;
}

FreeTextGrid::FreeTextGrid(float toleranceX, float toleranceY) : toleranceX_(toleranceX), toleranceY_(toleranceY) {}

// Left edges are merged first, so a right edge that comes close to a left one in the second pass
// is pulled onto the lower of the two values. Boundaries already in the list take part as well.
void FreeTextGrid::MergeColumnBoundaries(std::vector<TextBox>& boxes, std::vector<float>& columns) const
{
    for (const TextBox& box : boxes)
        columns.push_back(box.rect.x0);
    SortUnique(columns, false);
    MergeAscending(columns, boxes, toleranceX_, &GridRect::x0, &GridRect::x1);
    for (const TextBox& box : boxes)
        columns.push_back(box.rect.x1);
    SortUnique(columns, false);
    MergeAscending(columns, boxes, toleranceX_, &GridRect::x1, &GridRect::x0);
    SortUnique(columns, false);
}

void FreeTextGrid::MergeRowBoundaries(std::vector<TextBox>& boxes, std::vector<float>& rows) const
{
    for (const TextBox& box : boxes)
        rows.push_back(box.rect.y1);
    SortUnique(rows, true);
    // Bottom edges on a removed value stay behind here; the second pass adds them again and merges
    // them.
    MergeDescending(rows, boxes, toleranceY_, &GridRect::y1, nullptr);
    for (const TextBox& box : boxes)
        rows.push_back(box.rect.y0);
    SortUnique(rows, true);
    MergeDescending(rows, boxes, toleranceY_, &GridRect::y0, &GridRect::y1);
    SortUnique(rows, true);
    // The merge needed descending order, the later steps need ascending.
    SortUnique(rows, false);
}

// Merges overlapping boxes where the strategy allows it, then moves the remaining pairs apart, by
// columns first and by rows after that. True means that an overlap was met, even if it is gone by
// now; a shift can bring other boxes together, so Build calls again until a pass meets none.
bool FreeTextGrid::ResolveOverlaps(std::vector<TextBox>& boxes, std::vector<float>& columns, std::vector<float>& rows)
{
    std::sort(rows.begin(), rows.end());
    const MergeBySqeareStartegy strategy;
    SortByTop(boxes);
    bool overlap = false;
    GridRect r;
    MergeIntoEarlier(boxes, [&](const TextBox& earlier, const TextBox& later) {
        if (!strategy.Intersects(earlier, later, r))
            return false;
        overlap = true;
        return strategy.ShouldMerge(earlier, later);
    });
    // Merged boxes may have gained a higher top, and the index built next relies on the final
    // order.
    SortByTop(boxes);
    if (!overlap)
        return false;
    // Every overlapping pair in index order, the boxes moved apart as each
    // pair is met; the index is read again after each move.
    BoxOverlapIndex index(boxes);
    // The test fills r, which the visitors then use as the overlap to open up.
    const auto eachOverlap = [&](const auto& visit) {
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = index.Next(i + 1, boxes[i].rect); j != BoxOverlapIndex::kNone;
                 j = index.Next(j + 1, boxes[i].rect))
                if (strategy.Intersects(boxes[i], boxes[j], r))
                    visit(i, j);
    };
    bool separated = false;
    eachOverlap([&](size_t i, size_t j) {
        separated = true;
        if (strategy.ShouldSeparateColumns(boxes[i], boxes[j])) {
            ShiftColumns(boxes, columns, r);
            index.Rebuild(boxes);
        }
    });
    // The second walk tests the pairs afresh, so it handles only what still overlaps after the
    // column shifts.
    if (separated) {
        eachOverlap([&](size_t i, size_t j) {
            if (strategy.ShouldSeparateRows(boxes[i], boxes[j])) {
                ShiftRows(boxes, rows, r);
                index.Rebuild(boxes);
            }
        });
    }
    return true;
}

// The last resort when shifting does not settle: whatever overlaps is merged, whatever its share.
// The union's edges come from the boxes taken in, so no new boundary arises.
void FreeTextGrid::ForceMergeOverlaps(std::vector<TextBox>& boxes, std::vector<float>& rows)
{
    std::sort(rows.begin(), rows.end());
    SortByTop(boxes);
    GridRect r;
    MergeIntoEarlier(boxes,
        [&](const TextBox& earlier, const TextBox& later) { return Intersect(earlier.rect, later.rect, r); });
}

// Removes inner boundaries at which no box starts and which lie close to a neighbour; boxes ending
// there are extended to the next boundary. With tolerance 1 and columns 0, 100, 115, 200, the
// limit at 100 is max(20, 4) = 20, so 100 goes and a box ending there now ends at 115. The first
// and the last two boundaries stay.
void FreeTextGrid::RemoveNarrowColumns(std::vector<TextBox>& boxes, std::vector<float>& v) const
{
    if (v.size() <= 3)
        return;
    size_t k = 1;
    while (k + 2 < v.size()) {
        const float at = v[k];
        if (!AnyBox(boxes, [at](const GridRect& b) { return b.x0 == at; })) {
            const float t = std::max(0.2f * (v[k] - v[k - 1]), 4 * toleranceX_);
            if (v[k + 1] <= v[k] + t || v[k] <= v[k - 1] + t) {
                for (TextBox& box : boxes)
                    if (box.rect.x1 == at)
                        box.rect.x1 = v[k + 1];
                v.erase(v.begin() + static_cast<std::ptrdiff_t>(k));
                if (v.size() < 3)
                    return;
                // The next boundary has moved into slot k, so k must not advance.
                continue;
            }
        }
        ++k;
    }
}

// The same for rows without a box top on them, with box bottoms lowered to the boundary below.
// With tolerance 1 and rows 0, 10, 50, 80, the limit at 10 is max(0.4 * 40, 2) = 16, so 10 goes
// and a bottom at 10 drops to 0.
void FreeTextGrid::RemoveLowRows(std::vector<TextBox>& boxes, std::vector<float>& v) const
{
    if (v.size() <= 2)
        return;
    size_t k = 1;
    while (k + 1 < v.size()) {
        const float at = v[k];
        if (!AnyBox(boxes, [at](const GridRect& b) { return b.y1 == at; })) {
            // The highest inner boundary is measured by the tolerance alone, not by the height of
            // the band above it.
            const float t = k + 2 < v.size() ? std::max(0.4f * (v[k + 1] - v[k]), 2 * toleranceY_) : 2 * toleranceY_;
            if (v[k] <= v[k - 1] + t || v[k + 1] <= v[k] + t) {
                for (TextBox& box : boxes)
                    if (box.rect.y0 == at)
                        box.rect.y0 = v[k - 1];
                v.erase(v.begin() + static_cast<std::ptrdiff_t>(k));
                if (v.size() < 3)
                    return;
                continue;
            }
        }
        ++k;
    }
}

// Removes inner boundaries that no box edge lies on, such as those left over from merged boxes.
// The two outer ones stay even when unused.
void FreeTextGrid::DropUnusedColumnBoundaries(const std::vector<TextBox>& boxes, std::vector<float>& v)
{
    if (v.size() <= 2)
        return;
    size_t k = 1;
    while (k + 1 < v.size()) {
        const float at = v[k];
        if (!AnyBox(boxes, [at](const GridRect& b) { return b.x0 == at || b.x1 == at; })) {
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(k));
            if (v.size() < 3)
                return;
            continue;
        }
        ++k;
    }
}

// As for columns, but the second highest boundary is kept as well.
void FreeTextGrid::DropUnusedRowBoundaries(const std::vector<TextBox>& boxes, std::vector<float>& v)
{
    if (v.size() <= 3)
        return;
    size_t k = 1;
    while (k + 2 < v.size()) {
        const float at = v[k];
        if (!AnyBox(boxes, [at](const GridRect& b) { return b.y0 == at || b.y1 == at; })) {
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(k));
            if (v.size() < 3)
                return;
            continue;
        }
        ++k;
    }
}

// Pulls nearby columns onto the one most boxes share. Each pass slides a window over the columns,
// picks the record with the highest count as best and moves the others in the window to it. Passes
// repeat, six at most, as long as the window had to jump to a better record.
void FreeTextGrid::SnapColumns(std::vector<TextBox>& boxes, std::vector<float>& columns, const std::vector<float>& rows)
{
    // The minimum and maximum below are dereferenced, which needs at least one row.
    if (rows.empty())
        return;
    float widths = 0;
    size_t characters = 0;
    for (const TextBox& box : boxes) {
        widths += box.rect.Width();
        characters += box.characters;
    }
    // Two and a half average character widths: boxes 300 wide in total with 50 characters give 15.
    // Without characters nothing but the exact position is in reach.
    float tolerance = characters ? 2.5f * widths / static_cast<float>(characters) : 0.0f;
    const float bottom = *std::min_element(rows.begin(), rows.end());
    const float top = *std::max_element(rows.begin(), rows.end());

    struct Record {
        float x = 0;
        float target = 0; // not 0: marked to move
        size_t count = 0;
        std::vector<size_t> boxes;
        bool Marked() const { return target != 0.0f; }
    };
    std::vector<Record> records;
    for (const float x : columns) {
        Record record;
        record.x = x;
        for (size_t b = 0; b < boxes.size(); ++b)
            if (boxes[b].rect.x0 == x || boxes[b].rect.x1 == x)
                record.boxes.push_back(b);
        record.count = record.boxes.size();
        records.push_back(std::move(record));
    }

    bool again = true;
    for (int iteration = 0; iteration < 6 && again; ++iteration) {
        again = false;
        std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.x < b.x; });
        // A window that keeps moving back and forth between the same records
        // would never end; a bounded number of steps stops it.
        size_t steps = 4 * records.size() * records.size() + 16;
        size_t i = 0;
        while (i + 1 < records.size() && steps-- > 0) {
            size_t best = i;
            // On equal counts the record further right wins.
            for (size_t c = i; c + 1 < records.size(); ++c)
                if (records[c].x < records[i].x + tolerance && records[c].count >= records[best].count)
                    best = c;
            size_t end = records.size();
            bool moved = false;
            for (size_t j = best; j + 1 < records.size(); ++j) {
                if (records[j].x > records[best].x + tolerance) {
                    end = j;
                    break;
                }
                if (records[j].count > records[best].count) {
                    best = j;
                    i = j;
                    moved = true;
                    break;
                }
            }
            if (moved) {
                again = true;
                // Backs up to the first record within the tolerance left of the new best. If no
                // record down to index 2 lies beyond it, the window starts at the best itself.
                for (size_t k = i; k >= 2; --k)
                    if (records[k].x < records[best].x - tolerance) {
                        i = k + 1;
                        break;
                    }
                continue;
            }
            // No record beyond the tolerance was found, so the pass ends and the columns from i on
            // stay as they are.
            if (end == records.size())
                break;
            const float low = std::min(records[i].x, records[end - 1].x);
            const float high = std::max(records[i].x, records[end - 1].x);
            for (size_t c = i; c < end; ++c) {
                if (c == best)
                    continue;
                // A box with both edges inside the window would collapse to no width if both moved
                // to the best, so its columns are not marked.
                const bool inside = std::any_of(records[c].boxes.begin(), records[c].boxes.end(), [&](size_t b) {
                    const GridRect& r = boxes[b].rect;
                    return r.x0 >= low && r.x1 <= high && r.y0 >= bottom && r.y1 <= top;
                });
                if (!inside)
                    records[c].target = records[best].x;
            }
            for (size_t c = i; c < end; ++c) {
                if (!records[c].Marked())
                    continue;
                // Edges stop at the nearest unmarked record on the way to the best, so they do not
                // jump over a column that stays: with 10, 12 and 14, best 14 and 12 unmarked, 10
                // goes to 12.
                size_t destination = best;
                if (c < best) {
                    for (size_t d = c + 1; d < best; ++d)
                        if (!records[d].Marked()) {
                            destination = d;
                            break;
                        }
                } else {
                    for (size_t d = c; d-- > best + 1;)
                        if (!records[d].Marked()) {
                            destination = d;
                            break;
                        }
                }
                for (const size_t b : records[c].boxes) {
                    GridRect& r = boxes[b].rect;
                    if (r.x0 == records[c].x)
                        r.x0 = records[destination].x;
                    else if (r.x1 == records[c].x)
                        r.x1 = records[destination].x;
                    records[destination].boxes.push_back(b);
                    ++records[destination].count;
                }
                records[c].boxes.clear();
                records[c].count = 0;
            }
            i = end;
        }
        // Drops the emptied records, and also columns that had no box edge from the start.
        std::erase_if(records, [](const Record& r) { return r.count == 0; });
        // Every second pass narrows the reach: 15 becomes 10.5, then 7.35.
        if (iteration % 2 == 1)
            tolerance *= 0.7f;
    }
    columns.clear();
    for (const Record& record : records)
        columns.push_back(record.x);
}

// Cuts wide gaps into smaller cells where no box is in the way. The lowest and highest row bands
// and the last column are left whole.
void FreeTextGrid::SplitWideGaps(const std::vector<TextBox>& boxes, std::vector<float>& columns,
    std::vector<float>& rows)
{
    for (size_t k = 1; k + 2 < rows.size(); ++k) {
        if (rows[k + 1] - rows[k] > 25.299213f) {
            const float at = rows[k] + 12.649607f;
            // The next round starts at the inserted boundary, so a long gap is cut repeatedly:
            // rows at 100 and 140 gain about 112.65 and 125.3, and the remaining 14.7 is below the
            // limit.
            if (!AnyBox(boxes, [at](const GridRect& b) { return b.y0 < at && at < b.y1; }))
                rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(k) + 1, at);
        }
    }
    for (size_t k = 0; k + 2 < columns.size(); ++k) {
        if (columns[k + 1] - columns[k] > 50.598427f) {
            const float at = columns[k] + 25.299213f;
            if (!AnyBox(boxes, [at](const GridRect& b) { return b.x0 < at && at < b.x1; }))
                columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(k) + 1, at);
        }
    }
}

// Goes from the top boundary down and gives one row per band, empty ones included, so row indexes
// match the bands. Within a row the boxes keep their list order; their column field tells the
// position.
std::vector<GridRow> FreeTextGrid::BuildRows(std::vector<TextBox>& boxes, const std::vector<float>& columns,
    const std::vector<float>& rows)
{
    std::vector<GridRow> out;
    std::vector<bool> placed(boxes.size(), false);
    for (size_t k = rows.size(); k-- > 1;) {
        GridRow row;
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (placed[b] || boxes[b].rect.y1 != rows[k])
                continue;
            // The last boundary only closes the last column, so no box can start there. A box
            // whose top or left edge matches no boundary ends up in no row.
            for (size_t c = 0; c + 1 < columns.size(); ++c)
                if (boxes[b].rect.x0 == columns[c]) {
                    boxes[b].column = static_cast<int>(c);
                    placed[b] = true;
                    row.push_back(boxes[b]);
                    break;
                }
        }
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<GridRow> FreeTextGrid::Build(std::vector<TextBox> boxes, std::vector<float>& columns,
    std::vector<float>& rows)
{
    columns.reserve(2 * boxes.size());
    rows.reserve(2 * boxes.size());
    MergeColumnBoundaries(boxes, columns);
    MergeRowBoundaries(boxes, rows);
    bool overlap = true;
    for (int call = 0; call < 4 && overlap; ++call)
        overlap = ResolveOverlaps(boxes, columns, rows);
    // Still overlapping after four rounds, so merging has to end it.
    if (overlap)
        ForceMergeOverlaps(boxes, rows);
    RemoveNarrowColumns(boxes, columns);
    RemoveLowRows(boxes, rows);
    SortUnique(rows, false);
    DropUnusedColumnBoundaries(boxes, columns);
    DropUnusedRowBoundaries(boxes, rows);
    SnapColumns(boxes, columns, rows);
    // Snapping changes box edges and can make boxes overlap again.
    ResolveOverlaps(boxes, columns, rows);
    // Comes after the last step that moves edges, so the boundaries it adds in empty space are not
    // merged or dropped again.
    SplitWideGaps(boxes, columns, rows);
    return BuildRows(boxes, columns, rows);
}

} // namespace Converter::ExcelConverter

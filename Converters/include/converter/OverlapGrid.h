// Core::OverlapGrid: finds, among a sequence of axis-aligned boxes, the
// earlier boxes whose interiors meet a given one, without comparing every
// pair. The boxes are binned into a uniform grid whose cells are about as
// large as an average box, so a box is only compared with the boxes of the
// cells it covers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Core {

class OverlapGrid {
public:
    // x1 <= x2 and y1 <= y2; no coordinate is NaN (infinities are allowed).
    struct Box {
        float x1 = 0;
        float y1 = 0;
        float x2 = 0;
        float y2 = 0;
    };

    // The box with the corners (ax, ay) and (bx, by) in any order; false
    // when a coordinate is NaN, as such a box bounds nothing.
    static bool FromCorners(float ax, float ay, float bx, float by, Box& box)
    {
        if (std::isnan(ax) || std::isnan(ay) || std::isnan(bx) || std::isnan(by))
            return false;
        box = {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
        return true;
    }

    // True when the open boxes meet: the overlap has a positive width and a
    // positive height. Boxes that only touch do not meet.
    static bool Meet(const Box& a, const Box& b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; }

    // `boxes[i]` is box i; only the boxes with `present[i]` set take part.
    OverlapGrid(const std::vector<Box>& boxes, const std::vector<bool>& present)
        : boxes_(boxes), present_(present), seen_(boxes.size(), 0)
    {
        Layout();
        std::vector<uint32_t> count(columns_ * rows_ + 1, 0);
        ForEachPresent([&](size_t, size_t cell) { ++count[cell + 1]; });
        for (size_t cell = 1; cell < count.size(); ++cell)
            count[cell] += count[cell - 1];
        start_ = count;
        entries_.resize(count.back());
        // Boxes enter their cells in index order, so each cell lists its
        // boxes ascending.
        ForEachPresent([&](size_t index, size_t cell) { entries_[count[cell]++] = static_cast<uint32_t>(index); });
    }

    // Replaces `out` by the indices j < i of the present boxes that meet box
    // i (which must be present), ascending; the search stops once it has
    // found `limit` of them (then `out` holds some `limit` of them).
    void Earlier(size_t i, std::vector<size_t>& out, size_t limit = SIZE_MAX)
    {
        out.clear();
        const Box& box = boxes_[i];
        const size_t stamp = i + 1;
        const size_t c1 = Column(box.x1);
        const size_t c2 = Column(box.x2);
        const size_t r1 = Row(box.y1);
        const size_t r2 = Row(box.y2);
        for (size_t row = r1; row <= r2; ++row) {
            for (size_t column = c1; column <= c2; ++column) {
                const size_t cell = row * columns_ + column;
                for (uint32_t at = start_[cell]; at < start_[cell + 1]; ++at) {
                    const size_t j = entries_[at];
                    if (j >= i)
                        break;
                    if (seen_[j] == stamp || !Meet(box, boxes_[j]))
                        continue;
                    seen_[j] = stamp;
                    out.push_back(j);
                    if (out.size() >= limit) {
                        std::sort(out.begin(), out.end());
                        return;
                    }
                }
            }
        }
        std::sort(out.begin(), out.end());
    }

private:
    // Calls f(index, cell) for every cell of every present box, boxes in
    // index order.
    template <typename F>
    void ForEachPresent(F f) const
    {
        for (size_t index = 0; index < boxes_.size(); ++index) {
            if (!present_[index])
                continue;
            const Box& box = boxes_[index];
            const size_t c2 = Column(box.x2);
            const size_t r2 = Row(box.y2);
            for (size_t row = Row(box.y1); row <= r2; ++row)
                for (size_t column = Column(box.x1); column <= c2; ++column)
                    f(index, row * columns_ + column);
        }
    }

    // The grid spans the finite coordinates of the present boxes; its cell
    // size follows the boxes' mean width and height, with at most about
    // twice as many cells as boxes.
    void Layout()
    {
        double low[2] = {HUGE_VAL, HUGE_VAL};
        double high[2] = {-HUGE_VAL, -HUGE_VAL};
        double extent[2] = {0, 0};
        size_t sized[2] = {0, 0};
        size_t count = 0;
        for (size_t index = 0; index < boxes_.size(); ++index) {
            if (!present_[index])
                continue;
            ++count;
            const Box& box = boxes_[index];
            const float from[2] = {box.x1, box.y1};
            const float to[2] = {box.x2, box.y2};
            for (int axis = 0; axis < 2; ++axis) {
                for (const float value : {from[axis], to[axis]}) {
                    if (std::isfinite(value)) {
                        low[axis] = std::min(low[axis], double(value));
                        high[axis] = std::max(high[axis], double(value));
                    }
                }
                if (std::isfinite(from[axis]) && std::isfinite(to[axis])) {
                    extent[axis] += double(to[axis]) - double(from[axis]);
                    ++sized[axis];
                }
            }
        }
        const double limit = 2.0 * double(std::max<size_t>(count, 1));
        double cells[2] = {1, 1};
        for (int axis = 0; axis < 2; ++axis) {
            const double span = high[axis] - low[axis];
            if (!(span > 0))
                continue;
            const double mean = sized[axis] ? extent[axis] / double(sized[axis]) : 0;
            cells[axis] = mean > 0 ? std::clamp(std::floor(span / mean), 1.0, limit) : limit;
        }
        if (cells[0] * cells[1] > limit) {
            const double scale = std::sqrt(limit / (cells[0] * cells[1]));
            for (double& n : cells)
                n = std::max(1.0, std::floor(n * scale));
        }
        // Many large boxes among small ones would enter too many cells:
        // coarsen the grid until the entries stay within a bound.
        const double entryLimit = 32.0 * double(count) + 4096.0;
        for (;;) {
            for (int axis = 0; axis < 2; ++axis) {
                const double span = high[axis] - low[axis];
                origin_[axis] = span > 0 ? low[axis] : 0;
                size_[axis] = span > 0 ? span / cells[axis] : 1;
            }
            columns_ = static_cast<size_t>(cells[0]);
            rows_ = static_cast<size_t>(cells[1]);
            if (columns_ * rows_ == 1 || double(EntryCount()) <= entryLimit)
                break;
            for (double& n : cells)
                n = std::max(1.0, std::floor(n / 2));
        }
    }

    size_t EntryCount() const
    {
        size_t entries = 0;
        for (size_t index = 0; index < boxes_.size(); ++index) {
            if (!present_[index])
                continue;
            const Box& box = boxes_[index];
            entries += (Column(box.x2) - Column(box.x1) + 1) * (Row(box.y2) - Row(box.y1) + 1);
        }
        return entries;
    }

    // The cell of a coordinate along an axis; monotonic in the coordinate,
    // so two boxes that meet share at least one cell. Coordinates beyond the
    // grid (infinities among them) fall into the border cells.
    static size_t Cell(float value, double origin, double size, size_t cells)
    {
        const double position = std::floor((double(value) - origin) / size);
        if (!(position > 0))
            return 0;
        if (position >= double(cells - 1))
            return cells - 1;
        return static_cast<size_t>(position);
    }
    size_t Column(float x) const { return Cell(x, origin_[0], size_[0], columns_); }
    size_t Row(float y) const { return Cell(y, origin_[1], size_[1], rows_); }

    const std::vector<Box>& boxes_;
    const std::vector<bool>& present_;
    double origin_[2] = {0, 0};
    double size_[2] = {1, 1};
    size_t columns_ = 1;
    size_t rows_ = 1;
    // For each cell, its range of entries_: start_[cell] to start_[cell + 1].
    std::vector<uint32_t> start_;
    std::vector<uint32_t> entries_;
    // The query (i + 1) that last reported each box, so a box found in
    // several cells is reported once.
    std::vector<size_t> seen_;
};

// How deep boxes may lie on top of each other before they count as a pile:
// a page that prints one spot over and over. Real pages stack a few lines
// at most.
constexpr size_t kPileDepth = 256;

// The piles among the present boxes: a box that meets at least `depth`
// earlier ones joins one pile with the boxes it meets (and with their
// piles). Returns, for each box, the index of the first box of its pile,
// or SIZE_MAX when the box lies in no pile of more than `depth` boxes.
inline std::vector<size_t> FindPiles(const std::vector<OverlapGrid::Box>& boxes, const std::vector<bool>& present,
    size_t depth = kPileDepth)
{
    std::vector<size_t> first(boxes.size(), SIZE_MAX);
    if (boxes.size() <= depth)
        return first;
    std::vector<size_t> parent(boxes.size());
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = i;
    const auto root = [&parent](size_t index) {
        while (parent[index] != index) {
            parent[index] = parent[parent[index]];
            index = parent[index];
        }
        return index;
    };
    OverlapGrid grid(boxes, present);
    std::vector<size_t> meeting;
    bool any = false;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (!present[i])
            continue;
        grid.Earlier(i, meeting, depth);
        if (meeting.size() < depth)
            continue;
        any = true;
        for (const size_t j : meeting)
            parent[root(j)] = root(i);
    }
    if (!any)
        return first;
    // Each pile's size and first box, by its root.
    std::vector<size_t> size(boxes.size(), 0);
    std::vector<size_t> start(boxes.size(), SIZE_MAX);
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (!present[i])
            continue;
        const size_t r = root(i);
        ++size[r];
        start[r] = std::min(start[r], i);
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (present[i] && size[root(i)] > depth)
            first[i] = start[root(i)];
    }
    return first;
}

} // namespace Core

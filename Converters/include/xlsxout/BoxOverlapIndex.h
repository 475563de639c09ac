// Which of a page's text boxes can overlap a given rectangle, found without
// testing every box: a tree over the box indices whose nodes keep the
// extremes of their boxes' edges, so that a node whose boxes all lie left,
// right, above or below the rectangle is passed over whole. The free-text
// grid tests each pair of boxes for an overlap, which on a page of tens of
// thousands of glyph boxes is most of a conversion's time; with the index it
// visits only the boxes near each one, in the same index order.
#pragma once

#include "xlsxout/FreeTextGrid.h"

#include <cstddef>
#include <vector>

namespace Converter::ExcelConverter {

class BoxOverlapIndex {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    explicit BoxOverlapIndex(const std::vector<TextBox>& boxes);

    // Reads every box's rectangle again, after the boxes have moved.
    void Rebuild(const std::vector<TextBox>& boxes);
    // Reads box `k`'s rectangle again.
    void Update(size_t k, const GridRect& rect);
    // Box `k` is left out of every later answer.
    void Remove(size_t k);
    // The first box from index `start` on, not removed, whose rectangle may
    // share an area with `rect`: every box that does is answered (a box
    // answered may still not, the caller tests it). kNone when there is none.
    size_t Next(size_t start, const GridRect& rect) const;

private:
    struct Extremes {
        float minX0;
        float maxX1;
        float minY0;
        float maxY1;
        size_t live;
    };

    static Extremes Leaf(const GridRect& rect);
    static Extremes Empty();
    static Extremes Join(const Extremes& a, const Extremes& b);
    static bool MayOverlap(const Extremes& node, const GridRect& rect);
    void Raise(size_t node);
    size_t Find(size_t node, size_t lo, size_t hi, size_t start, const GridRect& rect) const;

    size_t leaves_ = 1;
    std::vector<Extremes> nodes_;
};

} // namespace Converter::ExcelConverter

#include "xlsxout/BoxOverlapIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Converter::ExcelConverter {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

} // namespace

BoxOverlapIndex::BoxOverlapIndex(const std::vector<TextBox>& boxes)
{
    Rebuild(boxes);
}

BoxOverlapIndex::Extremes BoxOverlapIndex::Leaf(const GridRect& rect)
{
    // A box with an edge that is not a number is never passed over: the
    // comparisons that would rule it out do not hold for it.
    if (std::isnan(rect.x0) || std::isnan(rect.x1) || std::isnan(rect.y0) || std::isnan(rect.y1))
        return {-kInfinity, kInfinity, -kInfinity, kInfinity, 1};
    return {rect.x0, rect.x1, rect.y0, rect.y1, 1};
}

BoxOverlapIndex::Extremes BoxOverlapIndex::Empty()
{
    return {kInfinity, -kInfinity, kInfinity, -kInfinity, 0};
}

BoxOverlapIndex::Extremes BoxOverlapIndex::Join(const Extremes& a, const Extremes& b)
{
    return {std::min(a.minX0, b.minX0), std::max(a.maxX1, b.maxX1), std::min(a.minY0, b.minY0),
        std::max(a.maxY1, b.maxY1), a.live + b.live};
}

// Two rectangles share an area only when each one's left edge lies left of
// the other's right edge and each one's bottom below the other's top; a node
// is ruled out when no box in it can meet one of those.
bool BoxOverlapIndex::MayOverlap(const Extremes& node, const GridRect& rect)
{
    if (node.live == 0)
        return false;
    return !(node.minX0 >= rect.x1 || node.maxX1 <= rect.x0 || node.minY0 >= rect.y1 || node.maxY1 <= rect.y0);
}

void BoxOverlapIndex::Rebuild(const std::vector<TextBox>& boxes)
{
    leaves_ = 1;
    while (leaves_ < boxes.size())
        leaves_ *= 2;
    nodes_.assign(2 * leaves_, Empty());
    for (size_t k = 0; k < boxes.size(); ++k)
        nodes_[leaves_ + k] = Leaf(boxes[k].rect);
    for (size_t node = leaves_; node-- > 1;)
        nodes_[node] = Join(nodes_[2 * node], nodes_[2 * node + 1]);
}

void BoxOverlapIndex::Raise(size_t node)
{
    for (node /= 2; node >= 1; node /= 2)
        nodes_[node] = Join(nodes_[2 * node], nodes_[2 * node + 1]);
}

void BoxOverlapIndex::Update(size_t k, const GridRect& rect)
{
    if (k >= leaves_ || nodes_[leaves_ + k].live == 0)
        return;
    nodes_[leaves_ + k] = Leaf(rect);
    Raise(leaves_ + k);
}

void BoxOverlapIndex::Remove(size_t k)
{
    if (k >= leaves_)
        return;
    nodes_[leaves_ + k] = Empty();
    Raise(leaves_ + k);
}

size_t BoxOverlapIndex::Find(size_t node, size_t lo, size_t hi, size_t start, const GridRect& rect) const
{
    if (hi <= start || !MayOverlap(nodes_[node], rect))
        return kNone;
    if (hi - lo == 1)
        return lo;
    const size_t mid = lo + (hi - lo) / 2;
    const size_t left = Find(2 * node, lo, mid, start, rect);
    return left != kNone ? left : Find(2 * node + 1, mid, hi, start, rect);
}

size_t BoxOverlapIndex::Next(size_t start, const GridRect& rect) const
{
    if (start >= leaves_)
        return kNone;
    return Find(1, 0, leaves_, start, rect);
}

} // namespace Converter::ExcelConverter

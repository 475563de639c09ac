#include "converter/RegionGrouping.h"

#include "content/PageElement.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <utility>
#include <vector>

namespace Converter {

namespace {

// The core's smallest width or height that counts as an area.
constexpr float kMinExtent = 0.0001f;

Math::Rectangle WidenedBox(const Core::PageElement& element)
{
    const Math::Rectangle box = element.GetBBox();
    Math::Rectangle widened(std::min(box.x1, box.x2) - kGroupingMargin, std::min(box.y1, box.y2) - kGroupingMargin,
        std::max(box.x1, box.x2) + kGroupingMargin, std::max(box.y1, box.y2) + kGroupingMargin);
    widened.flag1 = widened.flag2 = true;
    return widened;
}

bool Overlap(const Math::Rectangle& a, const Math::Rectangle& b)
{
    Math::Rectangle copy = a;
    return copy.Intersect(b);
}

bool Finite(const Math::Rectangle& box)
{
    return std::isfinite(box.x1) && std::isfinite(box.y1) && std::isfinite(box.x2) && std::isfinite(box.y2);
}

void Absorb(Preprocessing::ElementGroup& into, Preprocessing::ElementGroup& from)
{
    if (IsDegenerate(into.bounds)) {
        into.bounds = from.bounds;
    } else if (!IsDegenerate(from.bounds)) {
        into.bounds.Unite(from.bounds);
        into.bounds.flag1 = into.bounds.flag2 = true;
    }
    into.members.merge(from.members);
    into.firstIndex = std::min(into.firstIndex, from.firstIndex);
}

// Disjoint sets over the groups of a round.
class Sets {
public:
    explicit Sets(size_t count) : parent_(count)
    {
        for (size_t i = 0; i < count; ++i)
            parent_[i] = i;
    }
    size_t Find(size_t i)
    {
        while (parent_[i] != i)
            i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    bool Join(size_t a, size_t b)
    {
        a = Find(a), b = Find(b);
        if (a == b)
            return false;
        parent_[std::max(a, b)] = std::min(a, b);
        return true;
    }

private:
    std::vector<size_t> parent_;
};

// Joins every two groups whose bounds overlap, by a sweep from left to
// right that compares each group only with those not yet passed; false
// when no two overlap.
bool JoinOverlapping(const std::vector<Preprocessing::ElementGroup>& groups, Sets& sets)
{
    std::vector<size_t> order(groups.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
        [&](size_t a, size_t b) { return groups[a].bounds.x1 < groups[b].bounds.x1; });
    bool joined = false;
    std::vector<size_t> open;
    for (const size_t g : order) {
        const Math::Rectangle& box = groups[g].bounds;
        // A group that ends before this one starts meets no later group.
        open.erase(std::remove_if(open.begin(), open.end(), [&](size_t o) { return groups[o].bounds.x2 <= box.x1; }),
            open.end());
        for (const size_t o : open)
            if (Overlap(groups[o].bounds, box))
                joined = sets.Join(o, g) || joined;
        open.push_back(g);
    }
    return joined;
}

} // namespace

namespace Preprocessing {

ElementGroup::ElementGroup(int index, const Math::Rectangle& box, std::shared_ptr<Core::PageElement> element)
    : bounds(box), firstIndex(index)
{
    bounds.flag1 = bounds.flag2 = true;
    members.emplace(index, std::move(element));
}

} // namespace Preprocessing

bool IsDegenerate(const Math::Rectangle& box)
{
    // A box of NaN extent counts as thin too: it can overlap nothing.
    return !(std::fabs(box.x2 - box.x1) >= kMinExtent) || !(std::fabs(box.y2 - box.y1) >= kMinExtent);
}

std::map<int, Preprocessing::ElementGroup> GroupRegionElements(const ElementMap& elements)
{
    std::map<int, Preprocessing::ElementGroup> result;
    std::vector<Preprocessing::ElementGroup> groups;
    groups.reserve(elements.size());
    for (const auto& [index, element] : elements) {
        if (!element)
            continue;
        const Math::Rectangle box = WidenedBox(*element);
        // A box that is not finite has no place to overlap anything at.
        if (Finite(box))
            groups.emplace_back(index, box, element);
        else
            result.emplace(index, Preprocessing::ElementGroup(index, box, element));
    }

    // Groups whose bounds overlap merge, and a merged group's bounds (the
    // union) may reach groups none of its members met: rounds repeat until
    // no two groups overlap. Merging never undoes an overlap, so the groups
    // found are the same whatever the order of the merges.
    for (bool merged = true; merged && groups.size() > 1;) {
        Sets sets(groups.size());
        merged = JoinOverlapping(groups, sets);
        if (!merged)
            break;
        std::vector<Preprocessing::ElementGroup> next;
        std::vector<size_t> place(groups.size(), SIZE_MAX);
        for (size_t g = 0; g < groups.size(); ++g) {
            const size_t root = sets.Find(g);
            if (place[root] == SIZE_MAX) {
                place[root] = next.size();
                next.push_back(std::move(groups[g]));
            } else {
                Absorb(next[place[root]], groups[g]);
            }
        }
        groups = std::move(next);
    }

    for (Preprocessing::ElementGroup& group : groups)
        result.emplace(group.firstIndex, std::move(group));
    return result;
}

} // namespace Converter

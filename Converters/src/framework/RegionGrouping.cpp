#include "converter/RegionGrouping.h"

#include "content/PageElement.h"

#include <algorithm>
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

// Top to bottom, then left to right (y grows upwards).
bool CompareGroupsTopDown(const Preprocessing::ElementGroup& a, const Preprocessing::ElementGroup& b)
{
    const Math::Rectangle& p = a.bounds;
    const Math::Rectangle& q = b.bounds;
    if (p.y2 != q.y2)
        return p.y2 > q.y2;
    if (p.y1 != q.y1)
        return p.y1 > q.y1;
    if (p.x1 != q.x1)
        return p.x1 < q.x1;
    return p.x2 < q.x2;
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
    std::vector<Preprocessing::ElementGroup> groups;
    groups.reserve(elements.size());
    for (const auto& [index, element] : elements)
        if (element)
            groups.emplace_back(index, WidenedBox(*element), element);
    std::stable_sort(groups.begin(), groups.end(), CompareGroupsTopDown);

    // Each pass merges into every remaining group the later ones its grown
    // union meets; a union that grew may reach a group passed earlier, so
    // passes repeat until one merges nothing.
    std::vector<bool> merged(groups.size(), false);
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t a = 0; a < groups.size(); ++a) {
            if (merged[a])
                continue;
            for (size_t b = a + 1; b < groups.size(); ++b) {
                if (merged[b] || !Overlap(groups[a].bounds, groups[b].bounds))
                    continue;
                Absorb(groups[a], groups[b]);
                merged[b] = true;
                changed = true;
            }
        }
    }

    std::map<int, Preprocessing::ElementGroup> result;
    for (size_t g = 0; g < groups.size(); ++g)
        if (!merged[g])
            result.emplace(groups[g].firstIndex, std::move(groups[g]));
    return result;
}

} // namespace Converter

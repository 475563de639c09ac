// Grouping of a page's graphics by overlap: every element's box, widened by
// a margin on each side, joins the elements whose boxes meet it, directly or
// through other members, so that drawings that touch end up as one picture.
#pragma once

#include "base/Rectangle.h"

#include <map>
#include <memory>

namespace Core {
class PageElement;
} // namespace Core

namespace Converter {

// Page elements keyed by their place in drawing order.
using ElementMap = std::map<int, std::shared_ptr<Core::PageElement>>;

namespace Preprocessing {

// A group of elements: its members, the union of their (widened) boxes with
// both flags set, and the lowest index among the members.
struct ElementGroup {
    ElementGroup() = default;
    ElementGroup(int index, const Math::Rectangle& box, std::shared_ptr<Core::PageElement> element);

    ElementMap members;
    Math::Rectangle bounds;
    int firstIndex = 0;
};

} // namespace Preprocessing

// What each box is widened by on every side before boxes are compared.
constexpr float kGroupingMargin = 2.0f;

// Groups keyed by their lowest index. The elements are shared, not copied;
// an empty run gives no group.
std::map<int, Preprocessing::ElementGroup> GroupRegionElements(const ElementMap& elements);

// Whether a box is thinner than the core's overlap tolerance either way.
bool IsDegenerate(const Math::Rectangle& box);

} // namespace Converter

/*
 * Decides which elements of a page overlap, treating vector drawings by their painted parts and
 * other elements by their bounding box. IntersectsWith calls back into the other wrapper with the
 * caller's concrete type, so each pairing reaches the matching test without casts. An ordinary
 * element and a drawing end in the same primitive test whichever side starts, while two drawings
 * never intersect. Boxes can also be collected in a map keyed by wrapper id.
 */
#include "converter/ElementWrappers.h"

#include "content/Path_Element.h"

#include <algorithm>

namespace Converter {
namespace {

// Left no greater than right, and the same for the y pair.
Math::Rectangle Normalised(const Math::Rectangle& r)
{
    // Corners may arrive in either order, so they are sorted before intersecting; the two flags
    // are carried over unchanged.
    Math::Rectangle n(std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2));
    n.flag1 = r.flag1;
    n.flag2 = r.flag2;
    return n;
}

Math::Rectangle WithFlags(Math::Rectangle r)
{
    r.flag1 = true;
    r.flag2 = true;
    return r;
}

// True only for drawings painted with a stroke operator and no fill. An element that is not a
// VectorImage gives false.
bool IsStrokeOnly(const Core::PageElement& element)
{
    const auto* image = dynamic_cast<const Core::VectorImage*>(&element);
    return image
        && (image->paintOperator == Core::VectorImage::Stroke
            || image->paintOperator == Core::VectorImage::CloseStroke);
}

} // namespace

bool BoxesOverlap(const Math::Rectangle& a, const Math::Rectangle& b)
{
    Math::Rectangle overlap = Normalised(a);
    return overlap.Intersect(Normalised(b));
}

bool CompareWrapperIds(const std::shared_ptr<ElementWrapper>& a, const std::shared_ptr<ElementWrapper>& b)
{
    return a->id < b->id;
}

// --- ordinary elements ------------------------------------------------------

PageElementWrapper::PageElementWrapper(std::shared_ptr<Core::PageElement> element, int wrapperId)
    : ElementWrapper(wrapperId), element_(std::move(element))
{
}

bool PageElementWrapper::IntersectsArea(ElementWrapper& other)
{
    return BoxesOverlap(GetBoundingBox(), other.GetBoundingBox());
}

bool PageElementWrapper::IntersectsVectorImage(VectorImageWrapper& other)
{
    // Hands the question to the drawing, which knows its primitives; its bounding box alone would
    // also cover the empty space between them.
    return other.IntersectsPageElement(*this);
}

bool PageElementWrapper::IntersectsPageElement(PageElementWrapper& other)
{
    return BoxesOverlap(GetBoundingBox(), other.GetBoundingBox());
}

bool PageElementWrapper::IntersectsWith(ElementWrapper& other)
{
    return other.IntersectsPageElement(*this);
}

Math::Rectangle PageElementWrapper::GetBoundingBox()
{
    return WithFlags(element_->GetBBox());
}

void PageElementWrapper::CollectBoundingBox(std::map<int, Math::Rectangle>& boxes,
    const std::set<const Core::PageElement*>&)
{
    // An entry already stored under the same id is replaced. The skip set has no effect on
    // ordinary elements.
    boxes[id] = GetBoundingBox();
}

// --- vector drawings --------------------------------------------------------

VectorImageWrapper::VectorImageWrapper(std::shared_ptr<Core::PageElement> element, const VectorImagePrimitives& drawn,
    bool segmentPart, int wrapperId)
    : ElementWrapper(wrapperId), primitives(drawn), isSegmentPart(segmentPart), element_(std::move(element))
{
}

// Reports a hit as soon as one primitive's box overlaps the given box. Filled rectangles and wide
// strokes are always tested, segments only on request. A slanted segment is tested by its whole
// bounding box, not by the line itself.
bool VectorImageWrapper::PrimitivesMeet(const Math::Rectangle& box, bool withSegments) const
{
    if (withSegments) {
        for (const VectorImagePrimitives::Segment& s : primitives.segments) {
            // A zero-extent side gets the thickness of a hairline: below a
            // horizontal line, right of a vertical one.
            Math::Rectangle r(s.x1, s.y1, s.x2, s.y2);
            // A segment at y 100 becomes a box from 99.95 to 100, so it has an area that can
            // overlap. A segment of zero length is widened in both directions.
            if (s.y1 == s.y2)
                r.y2 = s.y1 - 0.05f;
            if (s.x1 == s.x2)
                r.x2 = s.x1 + 0.05f;
            if (BoxesOverlap(r, box))
                return true;
        }
    }
    for (const Math::Rectangle& r : primitives.filledRects)
        if (BoxesOverlap(r, box))
            return true;
    for (const Math::Rectangle& r : primitives.wideStrokes)
        if (BoxesOverlap(r, box))
            return true;
    return false;
}

bool VectorImageWrapper::IntersectsArea(ElementWrapper& other)
{
    // For a stroke-only drawing the thin segments are left out, so only its filled rectangles and
    // wide strokes can meet the area. This makes the test differ from IntersectsPageElement, which
    // includes the segments.
    return PrimitivesMeet(other.GetBoundingBox(), !IsStrokeOnly(*element_));
}

bool VectorImageWrapper::IntersectsVectorImage(VectorImageWrapper&)
{
    return false;
}

bool VectorImageWrapper::IntersectsPageElement(PageElementWrapper& other)
{
    return PrimitivesMeet(other.GetBoundingBox(), true);
}

bool VectorImageWrapper::IntersectsWith(ElementWrapper& other)
{
    return other.IntersectsVectorImage(*this);
}

Math::Rectangle VectorImageWrapper::GetBoundingBox()
{
    return WithFlags(element_->GetBBox());
}

void VectorImageWrapper::CollectBoundingBox(std::map<int, Math::Rectangle>& boxes,
    const std::set<const Core::PageElement*>& skipped)
{
    // Skipping goes by the identity of the element, not by the wrapper id.
    if (skipped.count(element_.get()) == 0)
        boxes[id] = GetBoundingBox();
}

} // namespace Converter

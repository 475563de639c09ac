// The nodes of table detection: every page element that may belong to a
// table wrapped behind one interface, an id, a page-space box and a
// pairwise touch test. An ordinary element touches by its box; a vector
// drawing keeps what it really paints (thin segments, filled rectangles,
// dots, wide strokes) and touches only where one of those reaches the other
// element's box. Two drawings never touch each other directly.
#pragma once

#include "base/Rectangle.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Core {
class PageElement;
}

namespace Converter {

class PageElementWrapper;
class VectorImageWrapper;

// What a vector drawing paints, in page space.
struct VectorImagePrimitives {
    struct Segment {
        float x1, y1, x2, y2;
    };
    struct Dot {
        float x, y;
    };
    std::vector<Segment> segments;
    std::vector<Math::Rectangle> filledRects;
    std::vector<Dot> dots;
    std::vector<Math::Rectangle> wideStrokes;
};

class ElementWrapper {
public:
    explicit ElementWrapper(int wrapperId) : id(wrapperId) {}
    virtual ~ElementWrapper() = default;
    ElementWrapper(const ElementWrapper&) = delete;
    ElementWrapper& operator=(const ElementWrapper&) = delete;

    // The other's box meets what this wrapper paints, thin strokes of a
    // stroke-only drawing left out: the test text stores use.
    virtual bool IntersectsArea(ElementWrapper& other) = 0;
    virtual bool IntersectsVectorImage(VectorImageWrapper& other) = 0;
    virtual bool IntersectsPageElement(PageElementWrapper& other) = 0;
    // The pairwise test: hands itself to the other's test for its kind.
    virtual bool IntersectsWith(ElementWrapper& other) = 0;
    // The element's page-space box with both flags set.
    virtual Math::Rectangle GetBoundingBox() = 0;
    virtual void CollectBoundingBox(std::map<int, Math::Rectangle>& boxes,
        const std::set<const Core::PageElement*>& skipped) = 0;

    int id;
};

class PageElementWrapper : public ElementWrapper {
public:
    PageElementWrapper(std::shared_ptr<Core::PageElement> element, int wrapperId);

    bool IntersectsArea(ElementWrapper& other) override;
    bool IntersectsVectorImage(VectorImageWrapper& other) override;
    bool IntersectsPageElement(PageElementWrapper& other) override;
    bool IntersectsWith(ElementWrapper& other) override;
    Math::Rectangle GetBoundingBox() override;
    void CollectBoundingBox(std::map<int, Math::Rectangle>& boxes,
        const std::set<const Core::PageElement*>& skipped) override;

    const std::shared_ptr<Core::PageElement>& GetElement() const { return element_; }

private:
    std::shared_ptr<Core::PageElement> element_;
};

class VectorImageWrapper : public ElementWrapper {
public:
    VectorImageWrapper(std::shared_ptr<Core::PageElement> element, const VectorImagePrimitives& primitives,
        bool segmentPart, int wrapperId);

    bool IntersectsArea(ElementWrapper& other) override;
    bool IntersectsVectorImage(VectorImageWrapper& other) override;
    bool IntersectsPageElement(PageElementWrapper& other) override;
    bool IntersectsWith(ElementWrapper& other) override;
    Math::Rectangle GetBoundingBox() override;
    void CollectBoundingBox(std::map<int, Math::Rectangle>& boxes,
        const std::set<const Core::PageElement*>& skipped) override;

    const std::shared_ptr<Core::PageElement>& GetElement() const { return element_; }
    const VectorImagePrimitives& GetPrimitives() const { return primitives; }

    VectorImagePrimitives primitives;
    // A one-segment part cut out of a filled drawing.
    bool isSegmentPart;

private:
    // Whether a segment, then a filled rectangle or wide stroke, meets the
    // box; segments only when `withSegments`.
    bool PrimitivesMeet(const Math::Rectangle& box, bool withSegments) const;

    std::shared_ptr<Core::PageElement> element_;
};

// Orders wrappers by id.
bool CompareWrapperIds(const std::shared_ptr<ElementWrapper>& a, const std::shared_ptr<ElementWrapper>& b);

// The two boxes overlap by at least 0.0001 both ways (each normalised
// first); boxes that only share an edge do not.
bool BoxesOverlap(const Math::Rectangle& a, const Math::Rectangle& b);

} // namespace Converter

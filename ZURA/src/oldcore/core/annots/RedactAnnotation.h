// Core::RedactAnnotation: regions of a page marked for redaction, either as a
// list of quadrilaterals (/QuadPoints) or, without them, as the whole
// rectangle. On top of the markup entries it reads and writes /QuadPoints and
// the interior colour /IC; the other redaction entries (/OverlayText, /RO,
// /Repeat, /DA, /Q) are not held and survive a rewrite as they were read.
//
// It draws two appearances: the normal one outlines the regions in the
// annotation colour with the /Border width, the rollover one fills them with
// the interior colour, a preview of the redaction.
//
// Each quadrilateral is held with the points of its group of eight numbers in
// the order P1, P4, P3, P2 (the file's P1 P2 P3 P4); reading and writing
// convert between the two orders.
#pragma once

#include "annots/MarkupAnnotation.h"
#include "base/Tetragon.h"

#include <memory>
#include <vector>

namespace Core {

class VectorImage;
class XObjectForm;

class RedactAnnotation : public MarkupAnnotation {
public:
    // An empty redaction with a default popup, for loading.
    explicit RedactAnnotation(Repository* document);
    // A new redaction of the rectangle, or of the quadrilaterals (held
    // order) within it: M is now, a popup beside it, its appearances drawn,
    // marked modified. The caller sets colours and title.
    RedactAnnotation(Repository* document, const Math::Rectangle& rect, std::vector<Math::Tetragon> quadPoints);
    ~RedactAnnotation() override;

    // The rollover, then the normal appearance of the current state, each
    // drawn into the form already stored for it when there is one (so that
    // a form read from the file keeps its resources and group). The normal
    // one becomes the current appearance.
    void UpdateAppearance() override;
    // Reads the markup entries, /QuadPoints and /IC; only the markup base
    // can fail it. Draws nothing.
    bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference) override;
    std::unique_ptr<PDFObject> Save(PDFObjectArray* collector, const PDFObjectReference* parent) override;
    // Stores the rectangle, stamps M, marks modified and draws again; the
    // quadrilaterals do not move.
    void SetRect(const Math::Rectangle& rect) override;

    std::shared_ptr<Color> GetInteriorColor() const { return interiorColor_; }
    // Stores the colour (null allowed), marks modified and draws again; M
    // stays.
    void SetInteriorColor(std::shared_ptr<Color> color);

    // The quadrilaterals in held order; changing them does not draw them
    // again by itself.
    std::vector<Math::Tetragon>& GetQuadPoints() { return quadPoints_; }
    const std::vector<Math::Tetragon>& GetQuadPoints() const { return quadPoints_; }

    // The elements at index and index + 1 as a point: integers and reals
    // (references resolved) by value, anything else 0.
    Math::Point ReadPointPair(PDFObjectArray& array, size_t index) const;

private:
    // The form to draw into: the one the element places, emptied, or a new
    // one; sized to the rectangle with the identity matrix.
    std::shared_ptr<XObjectForm> PrepareForm(const std::shared_ptr<RasterImage>& existing) const;
    std::shared_ptr<RasterImage> GenerateOutline(const std::shared_ptr<RasterImage>& existing) const;
    std::shared_ptr<RasterImage> GenerateFill(const std::shared_ptr<RasterImage>& existing) const;
    // Adds the regions' path: the quadrilaterals, or the box inset by inset.
    void AddRegionsPath(VectorImage& path, float width, float height, float inset) const;

    std::vector<Math::Tetragon> quadPoints_;
    std::shared_ptr<Color> interiorColor_;
};

} // namespace Core

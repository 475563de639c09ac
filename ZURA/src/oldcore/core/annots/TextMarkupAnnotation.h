// Core::TextMarkupAnnotation: the Highlight, Underline, Squiggly and
// StrikeOut annotations, one class that knows which of the four it is. It
// keeps the quadrilaterals that cover the marked text (/QuadPoints) and
// draws its own appearance from them: a highlight fills each quadrilateral
// with bowed sides and multiplies the colour onto the page, so the text
// under it stays readable; the other kinds stroke a line along the lower
// edge (underline, squiggly) or through the middle (strike-out).
//
// A quadrilateral is held as lower-left, upper-left, upper-right,
// lower-right; the file gives the upper edge first (P1 P2 upper, P3 P4
// lower), and reading and writing convert between the two orders.
//
//   Core::TextMarkupAnnotation highlight(Core::TextMarkupAnnotation::Highlight, rect, u"", u"id", u"me",
//       0xFFFF00, {Math::Tetragon(rect)}, repository);
#pragma once

#include "annots/MarkupAnnotation.h"
#include "base/Tetragon.h"

#include <memory>
#include <string>
#include <vector>

namespace Core {

class TextMarkupAnnotation : public MarkupAnnotation {
public:
    enum MarkupKind : int32_t { None = 0, Highlight = 1, Underline = 2, Squiggly = 3, StrikeOut = 4 };

    // For loading: one all-zero quadrilateral, no kind yet.
    explicit TextMarkupAnnotation(Repository* document);
    // A new annotation over the rectangle (left, lower y, right, upper y),
    // grown by a tenth of the first quadrilateral's height; with a popup,
    // the kind's word as subject, and its appearance built.
    TextMarkupAnnotation(int32_t markupKind, const Math::Rectangle& rect, const std::u16string& contents,
        const std::u16string& name, const std::u16string& title, uint32_t rgb, std::vector<Math::Tetragon> quadPoints,
        Repository* document);
    ~TextMarkupAnnotation() override;

    bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference) override;
    // Writes nothing for an object of no kind.
    std::unique_ptr<PDFObject> Save(PDFObjectArray* collector, const PDFObjectReference* parent) override;
    void UpdateAppearance() override { GenerateAppearance(); }
    void GenerateAppearance();

    int32_t GetMarkupKind() const { return markupKind_; }
    const std::vector<Math::Tetragon>& GetQuadPoints() const { return quadPoints_; }
    // Replaces the list; the rectangle and the appearance stay.
    void SetQuadPoints(std::vector<Math::Tetragon> quadPoints);

private:
    std::vector<Math::Tetragon> quadPoints_;
    int32_t markupKind_ = None;
};

} // namespace Core

// Core::SquareAnnotation: one class for the Square and the Circle
// annotations; the subtype code alone decides which shape is drawn and which
// /Subtype is written. On top of the markup entries it keeps the border
// style /BS, the interior colour /IC, the border effect /BE and the
// rectangle differences /RD, and draws a rectangle or the ellipse inscribed
// in it, inset by the line width, stroked in the annotation colour and, with
// an interior colour, filled. /BE and /RD are read and written, not drawn.
//
//   std::shared_ptr<Core::SquareAnnotation> square = Core::SquareAnnotation::CreateNew(repository);
//   square->SetRect(rect);
//   square->InitNew();
#pragma once

#include "annots/MarkupAnnotation.h"

#include <memory>

namespace Core {

struct BorderEffect;
struct BorderStyle;

class SquareAnnotation : public MarkupAnnotation {
public:
    // A square without popup, border style, colours, effect or differences.
    explicit SquareAnnotation(Repository* document);
    ~SquareAnnotation() override;

    // A new object for loading a Square or Circle dictionary.
    static std::shared_ptr<SquareAnnotation> Create(Repository* document);
    // A new square (or circle, for that subtype code) with the defaults of
    // a shape made by the user: no border effect, a solid border of width
    // 1, the default shape colour and the subject "Rectangle". The caller
    // sets the rectangle, colour, title and popup.
    static std::shared_ptr<SquareAnnotation> CreateNew(Repository* document, int32_t subtype = kAnnotSquare);

    void UpdateAppearance() override;
    // Reads the markup entries, /Subtype (Square or Circle, else false),
    // /BS (from /Border when absent), /IC, /BE and /RD. Draws nothing.
    bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference) override;
    std::unique_ptr<PDFObject> Save(PDFObjectArray* collector, const PDFObjectReference* parent) override;
    // Stores the normalised rectangle, stamps M, marks modified, draws.
    void SetRect(const Math::Rectangle& rect) override;
    void SetColor(uint32_t rgb) override;
    // A new normal appearance: the shape, inset by the line width, in a form
    // of the rectangle's size. The rectangle and the modified flag stay.
    virtual void GenerateAppearance();

    std::shared_ptr<BorderStyle> GetBorderStyle() const { return borderStyle_; }
    // Stores the style (null allowed), draws again, stamps M, marks modified.
    void SetBorderStyle(std::shared_ptr<BorderStyle> borderStyle);
    std::shared_ptr<Color> GetInteriorColor() const { return interiorColor_; }
    // Stores the colour (null allowed), stamps M, marks modified, draws.
    void SetInteriorColor(std::shared_ptr<Color> color);
    std::shared_ptr<BorderEffect> GetBorderEffect() const { return borderEffect_; }
    // Stores only: no date, no flag, no new appearance.
    void SetBorderEffect(std::shared_ptr<BorderEffect> borderEffect) { borderEffect_ = std::move(borderEffect); }
    // Left, top, right, bottom in the fields x1, y1, x2, y2, as the four
    // numbers stand in /RD.
    std::shared_ptr<Math::Rectangle> GetRectDifferences() const { return rectDifferences_; }
    // Stores only: no date, no flag, no new appearance.
    void SetRectDifferences(std::shared_ptr<Math::Rectangle> differences) { rectDifferences_ = std::move(differences); }

    // A new border style: the default one when a style is already held or
    // there is no /Border record, else one with the /Border width (when not
    // negative) and dash, dashed when the dash is not empty.
    void BorderStyleFromBorder();

protected:
    std::shared_ptr<BorderStyle> borderStyle_;
    std::shared_ptr<Color> interiorColor_;
    std::shared_ptr<BorderEffect> borderEffect_;
    std::shared_ptr<Math::Rectangle> rectDifferences_;
};

} // namespace Core

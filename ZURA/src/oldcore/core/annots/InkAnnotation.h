// Core::InkAnnotation: freehand strokes drawn on a page. On top of the markup
// entries it reads and writes /InkList (the strokes, in default user space)
// and /BS, and draws its own appearance: one stroked path through the points
// of every stroke, in the annotation's colour and opacity, with the border
// style's width and dash.
//
// Strokes are shared lists of points, so a list of strokes is copied without
// copying the points; replacing a stroke installs a new list.
//
//   Core::InkStrokeList strokes{std::make_shared<Core::InkStroke>(points)};
//   auto ink = std::make_shared<Core::InkAnnotation>(repository, strokes, u"me", 0xFF0000, 2.0f, 1.0f);
#pragma once

#include "annots/MarkupAnnotation.h"
#include "base/Point.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Core {

struct BorderStyle;

using InkStroke = std::vector<Math::Point>;
using InkStrokeList = std::vector<std::shared_ptr<InkStroke>>;

class InkAnnotation : public MarkupAnnotation {
public:
    // An empty ink annotation with a default popup, for loading.
    explicit InkAnnotation(Repository* document);
    // A new ink annotation over the strokes (shared, not copied): its
    // rectangle fits the strokes with a margin of 12 units, a solid border
    // style of the width, the author as title, the subject "Pencil", the
    // colour 0xRRGGBB, the opacity as /CA, a popup beside it and its
    // appearance; M is now and it is marked modified.
    InkAnnotation(Repository* document, const InkStrokeList& strokes, const std::u16string& author, uint32_t rgb,
        float borderWidth, float opacity);
    ~InkAnnotation() override;

    void UpdateAppearance() override;
    // Reads the markup entries, /BS and /InkList. False when /InkList is
    // missing, is no array, holds a stroke that is no array or a coordinate
    // that is no number, or when the annotation has no appearance and none
    // can be drawn (no strokes). A stroke with an odd count of numbers drops
    // its last one.
    bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference) override;
    std::unique_ptr<PDFObject> Save(PDFObjectArray* collector, const PDFObjectReference* parent) override;
    // Moves and scales the strokes with the rectangle and draws them again;
    // nothing at all when the rectangle does not change. Along an axis on
    // which the old rectangle has no extent the strokes only move.
    void SetRect(const Math::Rectangle& rect) override;

    // The width of the border style, else the /Border width.
    virtual float GetLineWidth() const;

    std::shared_ptr<BorderStyle> GetBorderStyle() const { return borderStyle_; }
    // Stores the style (null allowed), draws again, stamps M, marks modified.
    void SetBorderStyle(std::shared_ptr<BorderStyle> borderStyle);

    // The strokes; changing them does not draw them again by itself.
    InkStrokeList& GetInkList() { return inkList_; }
    const InkStrokeList& GetInkList() const { return inkList_; }

    // The rectangle around every point with a margin of 12 units; stamps M
    // and marks modified. False, with nothing changed, when there are no
    // strokes or the first stroke has no points.
    bool FitRectToStrokes();
    // A new normal appearance from the strokes; the rectangle and the
    // modified flag stay. False, with the appearance kept, when there are no
    // strokes.
    bool GenerateAppearance();

protected:
    // The strokes are written from the model: the stored dictionary holds
    // no second copy of a list that can be large.
    bool StoresEntry(std::string_view key) const override { return key != "InkList"; }

private:
    std::shared_ptr<BorderStyle> borderStyle_;
    InkStrokeList inkList_;
};

} // namespace Core

// Core::LineAnnotation: a straight line between two end points (/L) with a
// line ending at each end (/LE). The line draws its own appearance: the
// segment and, at each end whose ending is "OpenArrow", an open arrow head
// of two strokes /LL long at 15 degrees on either side of the line. /LL is
// also part of the margin between the line and the rectangle, which always
// frames the line: a rebuild moves the line to the centre of the rectangle
// and then fits the rectangle around it, so a resize never scales the line.
//
//   auto line = Core::LineAnnotation::CreateNew(repository);
//   line->SetEndPoints(100, 100, 200, 100);
//   line->SetColor(0xFF0000);
//   line->InitNew();
//   line->GenerateAppearance();
#pragma once

#include "annots/MarkupAnnotation.h"
#include "base/Matrix.h"

#include <memory>
#include <string>
#include <utility>

namespace Core {

struct BorderStyle;

// [|w| 0 0 |h| left bottom]: the unit square onto the rectangle.
Math::Matrix ShapeMatrixOfRect(const Math::Rectangle& rect);

class LineAnnotation : public MarkupAnnotation {
public:
    // The end points of a line in page space.
    struct EndPoints {
        float x1 = 0;
        float y1 = 0;
        float x2 = 20;
        float y2 = 20;
    };

    // The endings default to "None"; the rectangle frames the default line.
    explicit LineAnnotation(Repository* document,
        const std::pair<std::string, std::string>& endings = {"None", "None"});
    ~LineAnnotation() override;

    // A new line: the shape colour, the subject "Line", a default border
    // style and the shape colour as interior colour. The caller sets the end
    // points, colour, popup and title, then builds the appearance.
    static std::shared_ptr<LineAnnotation> CreateNew(Repository* document,
        const std::pair<std::string, std::string>& endings = {"None", "None"});

    bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference) override;
    std::unique_ptr<PDFObject> Save(PDFObjectArray* collector, const PDFObjectReference* parent) override;
    void UpdateAppearance() override { GenerateAppearance(); }
    // Stores the rectangle (M now, modified) and the shape matrix; the line
    // moves into it at the next rebuild.
    void SetRect(const Math::Rectangle& rect) override;

    // Re-centres the line in the rectangle, fits the rectangle around it and
    // stores the drawing as the normal appearance.
    virtual void GenerateAppearance();

    // Stores the points and frames them with /LL plus the border width; the
    // appearance is not rebuilt.
    void SetEndPoints(float x1, float y1, float x2, float y2);
    const EndPoints& GetEndPoints() const { return line_; }

    std::shared_ptr<BorderStyle> GetBorderStyle() const { return borderStyle_; }
    // M now, modified; no rebuild.
    void SetBorderStyle(std::shared_ptr<BorderStyle> style);
    std::shared_ptr<Color> GetInteriorColor() const { return interiorColor_; }
    // M now, rebuilds the appearance.
    void SetInteriorColor(std::shared_ptr<Color> color);
    void BorderStyleFromBorder();

    const std::string& GetStartEnding() const { return startEnding_; }
    const std::string& GetEndEnding() const { return endEnding_; }
    void SetEndings(std::string start, std::string end);
    int32_t GetLeaderLength() const { return leaderLength_; }
    void SetLeaderLength(int32_t length);
    const Math::Matrix& GetShapeMatrix() const { return shapeMatrix_; }

private:
    // The stroke width the line is drawn with: the border style's, or 1.
    float StrokeWidth() const;

    EndPoints line_;
    std::string startEnding_;
    std::string endEnding_;
    int32_t leaderLength_ = 10;
    std::shared_ptr<BorderStyle> borderStyle_;
    std::shared_ptr<Color> interiorColor_;
    Math::Matrix shapeMatrix_;
};

} // namespace Core

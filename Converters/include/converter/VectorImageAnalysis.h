// What a vector drawing is made of, for table detection: the checker
// classifies a drawing by its segments, the splitter cuts a mixed stroked
// drawing into straight and curved runs, the part factory cuts a two-point
// drawing out of every horizontal or vertical edge of a filled drawing,
// rectangle separation moves a filled drawing's isolated rectangles into
// drawings of their own, and the points extractor lists what a drawing
// paints in page space. Straight means horizontal or vertical in page space,
// judged by exact equality of the transformed single-precision coordinates.
#pragma once

#include "converter/ElementWrappers.h"

#include "base/Matrix.h"
#include "base/Point.h"
#include "content/Path_Element.h"

#include <memory>
#include <vector>

namespace Converter {

// A drawing made by the splitter, the part factory or rectangle separation.
struct VectorImagePart {
    std::shared_ptr<Core::VectorImage> image;
    // The part may be a table ruling.
    bool isStraight = false;
    // A one-segment part cut out of a filled drawing.
    bool isSegmentPart = false;
};

struct IsolatedRect {
    const Core::CPE_Rect* element;
    Math::Rectangle box;
};

// Classification codes.
enum VectorImageClass : int {
    kClassPicture = 1,
    kClassMixedStroke = 2,
    kClassStraight = 3,
    kClassCurvesAndRects = 4,
    kClassCurvesAndStraight = 5,
    kClassCurvesStraightAndRects = 6,
};

class VectorImageChecker : public Core::BaseVectorVisitor {
public:
    explicit VectorImageChecker(std::shared_ptr<Core::VectorImage> drawing);

    int Classify();

    void VisitCloser(const Core::CPE_Closer& element) override;
    void VisitYCurve(const Core::CPE_Y_Curve& element) override;
    void VisitVCurve(const Core::CPE_V_Curve& element) override;
    void VisitCCurve(const Core::CPE_C_Curve& element) override;
    void VisitRect(const Core::CPE_Rect& element) override;
    void VisitLine(const Core::CPE_Line& element) override;
    void VisitMove(const Core::CPE_Move& element) override;

    int otherCount = 0;
    int straightCount = 0;
    int rectCount = 0;
    std::vector<IsolatedRect> isolatedRects;

private:
    void Segment(Math::Point end);
    void FilterIsolated();

    std::shared_ptr<Core::VectorImage> drawing_;
    Math::Matrix matrix_;
    Math::Point current_{0, 0};
    Math::Point start_{0, 0};
};

class VectorImageSplitter : public Core::BaseVectorVisitor {
public:
    VectorImageSplitter(std::vector<VectorImagePart>& output, std::shared_ptr<Core::VectorImage> drawing);

    void Run();

    void VisitCloser(const Core::CPE_Closer& element) override;
    void VisitYCurve(const Core::CPE_Y_Curve& element) override;
    void VisitVCurve(const Core::CPE_V_Curve& element) override;
    void VisitCCurve(const Core::CPE_C_Curve& element) override;
    void VisitRect(const Core::CPE_Rect& element) override;
    void VisitLine(const Core::CPE_Line& element) override;
    void VisitMove(const Core::CPE_Move& element) override;

private:
    void Emit();
    void Restart();
    void Curve(const Core::CPath_Element& element, float x, float y);

    std::vector<VectorImagePart>& output_;
    std::shared_ptr<Core::VectorImage> drawing_;
    Math::Matrix matrix_;
    std::vector<std::unique_ptr<Core::CPath_Element>> run_;
    bool isStraight_ = true;
    Math::Point current_{0, 0};
    // The current point as drawn, for a matrix without an inverse.
    Math::Point currentContent_{0, 0};
    Math::Point start_{0, 0};
};

class VectorImagePartFactory : public Core::BaseVectorVisitor {
public:
    VectorImagePartFactory(std::vector<VectorImagePart>& output, std::shared_ptr<Core::VectorImage> drawing);

    void Run();

    void VisitCloser(const Core::CPE_Closer& element) override;
    void VisitLine(const Core::CPE_Line& element) override;
    void VisitMove(const Core::CPE_Move& element) override;

private:
    void Segment(Math::Point endContent);

    std::vector<VectorImagePart>& output_;
    std::shared_ptr<Core::VectorImage> drawing_;
    Math::Matrix matrix_;
    Math::Point current_{0, 0};
    Math::Point currentContent_{0, 0};
    Math::Point start_{0, 0};
    Math::Point startContent_{0, 0};
};

class VectorImagePointsExtractor : public Core::BaseVectorVisitor {
public:
    VectorImagePointsExtractor(std::shared_ptr<Core::VectorImage> drawing, Math::Point start,
        VectorImagePrimitives& output);

    void VisitCloser(const Core::CPE_Closer& element) override;
    void VisitRect(const Core::CPE_Rect& element) override;
    void VisitLine(const Core::CPE_Line& element) override;
    void VisitMove(const Core::CPE_Move& element) override;

private:
    void AddSegment(Math::Point a, Math::Point b);

    std::shared_ptr<Core::VectorImage> drawing_;
    Math::Matrix matrix_;
    VectorImagePrimitives& output_;
    Math::Point current_{0, 0};
    Math::Point start_;
};

// Moves each isolated rectangle still in the drawing's path into a drawing
// of its own with the same painting operation.
void SeparateIsolatedRects(const std::shared_ptr<Core::VectorImage>& drawing, std::vector<VectorImagePart>& output,
    const std::vector<IsolatedRect>& isolatedRects);

// The primitives of a drawing, from the point of its path's first move-to
// (the origin without one).
VectorImagePrimitives ExtractPrimitives(const std::shared_ptr<Core::VectorImage>& drawing);

// The point of the first move-to of the path's list; the origin without one.
Math::Point FirstMovePoint(const Core::VectorImage& drawing);

// A new drawing in a copy of the source's graphics state.
std::shared_ptr<Core::VectorImage> MakePartImage(const Core::VectorImage& source, int32_t paintOperator);

} // namespace Converter

// The outline of a vector drawing as a list of segments (move, line,
// rectangle, three kinds of curve, close), built from a page element's path
// with its clip rectangle applied, mapped into output space once, and
// replayed into the VML path builder when the drawing is written. The
// builder turns every point into thousandths of a centimetre and keeps the
// bounding box of all points; the Word writer turns it into a v:shape.
#pragma once

#include "content/Path_Element.h"

#include "base/Matrix.h"
#include "base/Point.h"
#include "base/Rectangle.h"
#include "base/Tetragon.h"

#include <cfloat>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Converter {

namespace WordConverter {
struct VmlShape;
} // namespace WordConverter

class VectorGraphics {
public:
    virtual ~VectorGraphics() = default;
    virtual void LineTo(float x, float y);
    virtual void MoveTo(float x, float y, bool filled, bool stroked);
    virtual void CurveTo(float x1, float y1, float x2, float y2, float x3, float y3);
    virtual void ClosePath();
    // From the second corner through the others back to it, closed.
    virtual void AddQuad(const Math::Tetragon& quad);
    // Writes the v:shape with its box, coordinate system, fill, stroke and
    // path to the description's stream; nothing without content.
    void WriteShape(WordConverter::VmlShape& description);

    void SetHasContent() { hasContent_ = true; }
    bool HasContent() const { return hasContent_; }
    std::u16string PathText() const;
    float MinX() const { return minX_; }
    float MinY() const { return minY_; }
    float MaxX() const { return maxX_; }
    float MaxY() const { return maxY_; }

private:
    // Rounds the point to four decimals, widens the box and writes "X,Y".
    void AppendPoint(float x, float y);

    bool hasContent_ = false;
    bool figureOpen_ = false;
    float maxX_ = -FLT_MAX;
    float maxY_ = -FLT_MAX;
    float minX_ = FLT_MAX;
    float minY_ = FLT_MAX;
    std::ostringstream path_;
};

class Path {
public:
    enum Kind : int { Begin = 0, Close = 1, Line = 2, Rect = 3, CCurve = 4, VCurve = 5, YCurve = 6 };
    explicit Path(const Math::Point& start) : startPoint(start) {}
    virtual ~Path() = default;
    // Replays the segment into the builder and marks it as having content.
    void Accept(VectorGraphics& builder) const
    {
        Replay(builder);
        builder.SetHasContent();
    }
    // Every point mapped through second, then first.
    virtual void Transform(const Math::Matrix& first, const Math::Matrix& second);
    virtual Kind GetKind() const = 0;

    // The drawing's start point: transformed with the others, not replayed.
    Math::Point startPoint;
    std::vector<Math::Point> points;

protected:
    virtual void Replay(VectorGraphics& builder) const = 0;
    Path(const Math::Point& start, std::vector<Math::Point> segmentPoints)
        : startPoint(start), points(std::move(segmentPoints))
    {
    }
};

class PathBegin : public Path {
public:
    PathBegin(const Math::Point& start, const Math::Point& to) : Path(start, {to}) {}
    Kind GetKind() const override { return Begin; }

protected:
    void Replay(VectorGraphics& builder) const override { builder.MoveTo(points[0].x, points[0].y, true, true); }
};

class PathClose : public Path {
public:
    PathClose(const Math::Point& start, const Math::Point& to) : Path(start, {to}) {}
    Kind GetKind() const override { return Close; }

protected:
    void Replay(VectorGraphics& builder) const override { builder.ClosePath(); }
};

class PathLine : public Path {
public:
    PathLine(const Math::Point& start, const Math::Point& from, const Math::Point& to) : Path(start, {from, to}) {}
    Kind GetKind() const override { return Line; }

protected:
    void Replay(VectorGraphics& builder) const override { builder.LineTo(points[1].x, points[1].y); }
};

// Corners (x0, y0) and (x1, y1); a quadrilateral once transformed.
class PathRect : public Path {
public:
    PathRect(float x0, float y0, float x1, float y1) : Path({0, 0}, {{x0, y0}, {x1, y1}}) {}
    void Transform(const Math::Matrix& first, const Math::Matrix& second) override;
    Kind GetKind() const override { return Rect; }

    bool transformed = false;
    Math::Tetragon quad;

protected:
    void Replay(VectorGraphics& builder) const override;
};

class PathCCurve : public Path {
public:
    PathCCurve(const Math::Point& start, const Math::Point& current, const Math::Point& control1,
        const Math::Point& control2, const Math::Point& end)
        : Path(start, {current, control1, control2, end})
    {
    }
    Kind GetKind() const override { return CCurve; }

protected:
    void Replay(VectorGraphics& builder) const override
    {
        builder.CurveTo(points[1].x, points[1].y, points[2].x, points[2].y, points[3].x, points[3].y);
    }
};

// A curve whose first control point is the current point.
class PathVCurve : public Path {
public:
    PathVCurve(const Math::Point& start, const Math::Point& current, const Math::Point& control2,
        const Math::Point& end)
        : Path(start, {current, control2, end})
    {
    }
    Kind GetKind() const override { return VCurve; }

protected:
    void Replay(VectorGraphics& builder) const override
    {
        builder.CurveTo(points[0].x, points[0].y, points[1].x, points[1].y, points[2].x, points[2].y);
    }
};

// A curve whose second control point is its end point.
class PathYCurve : public Path {
public:
    PathYCurve(const Math::Point& start, const Math::Point& current, const Math::Point& control1,
        const Math::Point& end)
        : Path(start, {current, control1, end})
    {
    }
    Kind GetKind() const override { return YCurve; }

protected:
    void Replay(VectorGraphics& builder) const override
    {
        builder.CurveTo(points[1].x, points[1].y, points[2].x, points[2].y, points[2].x, points[2].y);
    }
};

using PathList = std::vector<std::shared_ptr<Path>>;

// What the segments are added to: the drawing's start point and its list.
class PathTarget {
public:
    explicit PathTarget(const Math::Point& start) : startPoint(start) {}
    void AddBegin(const Math::Point& to);
    void AddLine(const Math::Point& from, const Math::Point& to);
    void AddRect(float x, float y, float width, float height);
    void AddCCurve(const Math::Point& current, const Math::Point& control1, const Math::Point& control2,
        const Math::Point& end);
    void AddVCurve(const Math::Point& current, const Math::Point& control2, const Math::Point& end);
    void AddYCurve(const Math::Point& current, const Math::Point& control1, const Math::Point& end);
    void AddClose(const Math::Point& to);
    // A begin segment at the end of the list moves to `to`.
    void ReplaceTrailingBegin(const Math::Point& to);
    // Every segment mapped through second, then first.
    void TransformSegments(const Math::Matrix& first, const Math::Matrix& second);

    Math::Point startPoint;
    PathList segments;
};

// Builds the segments of a page element's path, clipped to a rectangle
// (all zero, or narrower or lower than 0.0001: no clipping). Curves are
// never clipped; a clipped line or close keeps the part inside.
class PathVisitor : public Core::BaseVectorVisitor {
public:
    PathVisitor(PathTarget& target, const Math::Rectangle& clip) : target_(target), clip_(clip) {}
    void VisitCloser(const Core::CPE_Closer& element) override;
    void VisitYCurve(const Core::CPE_Y_Curve& element) override;
    void VisitVCurve(const Core::CPE_V_Curve& element) override;
    void VisitCCurve(const Core::CPE_C_Curve& element) override;
    void VisitRect(const Core::CPE_Rect& element) override;
    void VisitLine(const Core::CPE_Line& element) override;
    void VisitMove(const Core::CPE_Move& element) override;

    // Cuts the segment at the clip's edges; false when it is dropped.
    bool ClipSegment(Math::Point& a, Math::Point& b) const;

private:
    bool Clipping() const;
    void AddClippedLine(const Math::Point& from, const Math::Point& to);

    PathTarget& target_;
    Math::Rectangle clip_;
    Math::Point current_{0, 0};
};

// The graphics parameters of a vector drawing.
struct GraphicsParametrs {
    float strokeWidth = 0;
    float miterLimit = 10;
    // 0 butt, 1 round, 2 projecting square.
    int lineCap = 0;
    // 0 miter, 1 round, 2 bevel.
    int lineJoin = 0;
    std::optional<uint32_t> fillColor;
    std::optional<uint32_t> strokeColor;
    std::vector<float> dashArray;
    float strokeOpacity = 1;
    float fillOpacity = 1;
    // 0 neither; 1, 2 stroke; 3, 4 fill; 5 to 8 both.
    int paintingKind = 0;
};

} // namespace Converter

// A path geometry: figures of lines and cubic curves with a fill rule, built
// through a sink-like interface and replayed into another sink.
#pragma once
#include <graphics/GraphicsTypes.h>

#include <cstdint>
#include <vector>

struct _cairo;

namespace graphics {

// Receives the figures of a geometry (SendToSink). Each call returns a
// status; the first failure ends the replay.
class GeometrySink {
public:
    virtual ~GeometrySink() = default;
    virtual int32_t SetFillRule(int32_t rule) = 0;
    virtual int32_t BeginFigure(GPoint point) = 0;
    virtual int32_t EndFigure(bool closed) = 0;
    virtual int32_t LineTo(GPoint point) = 0;
    virtual int32_t CurveTo(GPoint c1, GPoint c2, GPoint end) = 0;
};

class Geometry : public GeometrySink {
public:
    int32_t SetFillRule(int32_t rule) override;
    int32_t FillRule() const { return fillRule_; }
    // A point that is not finite is refused (kBadParameter). A line or curve
    // without an open figure starts one at the last point (or the origin).
    int32_t BeginFigure(GPoint point) override;
    int32_t EndFigure(bool closed) override;
    int32_t LineTo(GPoint point) override;
    int32_t CurveTo(GPoint c1, GPoint c2, GPoint end) override;
    // A curve whose first control point is the current point.
    int32_t CurveTo(GPoint c2, GPoint end);
    // A closed figure of its own: (x0, y0), (x1, y0), (x1, y1), (x0, y1).
    int32_t Rectangle(const GRect& rect);

    int32_t SendToSink(GeometrySink& sink) const;

    // Combine modes: what is inside both geometries, or what is inside this
    // one and not inside the other.
    enum CombineMode : int32_t { kCombineIntersect = 0, kCombineExclude = 3 };
    // Sends the combination of this geometry with `other` (mapped through
    // `otherMatrix` when one is given) to the sink as closed polygons of
    // line segments. Curves are flattened so that no point of a chord lies
    // further than `tolerance` from the curve; coordinates are held as
    // integers of 1/1024 unit while combining. Each geometry fills by its
    // own fill rule. When this geometry is an outline (SetOutline), its
    // figures are taken as lines and the parts of them that the mode keeps
    // come out as open figures. kBadParameter for an unknown mode, a
    // tolerance that is not positive, a matrix that is not finite or
    // coordinates beyond the integer range.
    int32_t Combine(const Geometry& other, int32_t mode, const GMatrix* otherMatrix, float tolerance,
        GeometrySink& sink) const;
    // A geometry of lines to be cut, not of areas: Combine keeps the pieces
    // of its figures (a closed figure with its closing edge).
    void SetOutline(bool outline) { outline_ = outline; }
    bool IsOutline() const { return outline_; }
    // Maps every point through the matrix; kBadParameter (and nothing
    // changed) when a mapped point is not finite.
    int32_t Transform(const GMatrix& matrix);
    // The box of the figures' points mapped through the matrix (identity
    // when null), curves by their exact extremes. An empty geometry has the
    // zero box; kBadParameter when the box is not finite.
    int32_t GetBound(const GMatrix* matrix, GRect& bound) const;
    // No line or curve in any figure.
    bool IsEmpty() const;
    // Whether the point lies inside the filled figures, by the fill rule
    // (figures closed as filling closes them).
    bool FillContains(GPoint point) const;
    // Appends the figures to a cairo context's path in its user space.
    void AppendTo(_cairo* cr) const;
    bool Empty() const { return ops_.empty(); }

private:
    enum class Op : uint8_t { Begin, Line, Curve, End, Close };
    int32_t EnsureFigure();
    // The figures as point lists under the matrix (none: as they are),
    // curves cut into chords within the tolerance; `closed` per figure.
    void Flattened(const GMatrix* matrix, float tolerance, std::vector<std::vector<GPoint>>& figures,
        std::vector<bool>& closed) const;

    std::vector<Op> ops_;
    std::vector<GPoint> points_;
    GPoint current_{0, 0};
    bool open_ = false;
    int32_t fillRule_ = kFillNonZero;
    bool outline_ = false;
};

} // namespace graphics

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
    // Appends the figures to a cairo context's path in its user space.
    void AppendTo(_cairo* cr) const;
    bool Empty() const { return ops_.empty(); }

private:
    enum class Op : uint8_t { Begin, Line, Curve, End, Close };
    int32_t EnsureFigure();

    std::vector<Op> ops_;
    std::vector<GPoint> points_;
    GPoint current_{0, 0};
    bool open_ = false;
    int32_t fillRule_ = kFillNonZero;
};

} // namespace graphics

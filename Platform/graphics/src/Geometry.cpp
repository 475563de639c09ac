#include <graphics/Geometry.h>

#include <cairo.h>

#include <cmath>

namespace graphics {
namespace {

bool Finite(GPoint p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

int32_t Geometry::SetFillRule(int32_t rule)
{
    if (rule != kFillNonZero && rule != kFillEvenOdd) {
        return kBadParameter;
    }
    fillRule_ = rule;
    return kOk;
}

int32_t Geometry::BeginFigure(GPoint point)
{
    if (!Finite(point)) {
        return kBadParameter;
    }
    // A figure still open ends here, so that every figure is whole.
    EndFigure(false);
    ops_.push_back(Op::Begin);
    points_.push_back(point);
    current_ = point;
    open_ = true;
    return kOk;
}

int32_t Geometry::EnsureFigure()
{
    return open_ ? kOk : BeginFigure(current_);
}

int32_t Geometry::EndFigure(bool closed)
{
    if (open_) {
        ops_.push_back(closed ? Op::Close : Op::End);
        open_ = false;
    }
    return kOk;
}

int32_t Geometry::LineTo(GPoint point)
{
    if (!Finite(point)) {
        return kBadParameter;
    }
    EnsureFigure();
    ops_.push_back(Op::Line);
    points_.push_back(point);
    current_ = point;
    return kOk;
}

int32_t Geometry::CurveTo(GPoint c1, GPoint c2, GPoint end)
{
    if (!Finite(c1) || !Finite(c2) || !Finite(end)) {
        return kBadParameter;
    }
    EnsureFigure();
    ops_.push_back(Op::Curve);
    points_.insert(points_.end(), {c1, c2, end});
    current_ = end;
    return kOk;
}

int32_t Geometry::CurveTo(GPoint c2, GPoint end)
{
    return CurveTo(current_, c2, end);
}

int32_t Geometry::Rectangle(const GRect& r)
{
    if (!Finite({r.x0, r.y0}) || !Finite({r.x1, r.y1})) {
        return kBadParameter;
    }
    EndFigure(false);
    BeginFigure({r.x0, r.y0});
    LineTo({r.x1, r.y0});
    LineTo({r.x1, r.y1});
    LineTo({r.x0, r.y1});
    return EndFigure(true);
}

int32_t Geometry::SendToSink(GeometrySink& sink) const
{
    int32_t status = sink.SetFillRule(fillRule_);
    size_t at = 0;
    for (size_t i = 0; i < ops_.size() && status == kOk; ++i) {
        switch (ops_[i]) {
        case Op::Begin: status = sink.BeginFigure(points_[at++]); break;
        case Op::Line: status = sink.LineTo(points_[at++]); break;
        case Op::Curve:
            status = sink.CurveTo(points_[at], points_[at + 1], points_[at + 2]);
            at += 3;
            break;
        case Op::End: status = sink.EndFigure(false); break;
        case Op::Close: status = sink.EndFigure(true); break;
        }
    }
    // A figure left open is ended open, so the sink sees whole figures.
    if (status == kOk && open_) {
        status = sink.EndFigure(false);
    }
    return status;
}

void Geometry::AppendTo(_cairo* cr) const
{
    size_t at = 0;
    for (Op op : ops_) {
        switch (op) {
        case Op::Begin:
            cairo_move_to(cr, points_[at].x, points_[at].y);
            ++at;
            break;
        case Op::Line:
            cairo_line_to(cr, points_[at].x, points_[at].y);
            ++at;
            break;
        case Op::Curve:
            cairo_curve_to(cr, points_[at].x, points_[at].y, points_[at + 1].x, points_[at + 1].y, points_[at + 2].x,
                points_[at + 2].y);
            at += 3;
            break;
        case Op::End: break;
        case Op::Close: cairo_close_path(cr); break;
        }
    }
}

} // namespace graphics

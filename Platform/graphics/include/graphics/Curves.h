// Curve conversions shared by everything that turns outlines into the
// layer's geometry (lines and cubic curves only).
#pragma once
#include <graphics/GraphicsTypes.h>

namespace graphics {

// The two control points of the cubic Bezier curve that traces exactly the
// quadratic one from `start` through the control point `control` to `end`
// (TrueType glyph outlines are made of such quadratic segments): each lies
// two thirds of the way from an end point to the quadratic's control point.
struct CubicControls {
    GPoint first;
    GPoint second;
};

constexpr CubicControls QuadraticToCubic(GPoint start, GPoint control, GPoint end)
{
    constexpr float kTwoThirds = 2.0f / 3.0f;
    return CubicControls{
        GPoint{start.x + kTwoThirds * (control.x - start.x), start.y + kTwoThirds * (control.y - start.y)},
        GPoint{end.x + kTwoThirds * (control.x - end.x), end.y + kTwoThirds * (control.y - end.y)}};
}

} // namespace graphics

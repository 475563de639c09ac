#pragma once

#include "base/Rectangle.h"

// Four corners of a possibly rotated or skewed quadrilateral, in drawing
// order.

namespace Math {

struct Tetragon {
    Point p0;
    Point p1;
    Point p2;
    Point p3;

    constexpr Tetragon() = default;
    // (x1, y1), (x1, y2), (x2, y2), (x2, y1).
    constexpr explicit Tetragon(const Rectangle& r) : p0(r.x1, r.y1), p1(r.x1, r.y2), p2(r.x2, r.y2), p3(r.x2, r.y1) {}

    // The smallest ascending rectangle holding the four points (flags false).
    Rectangle GetBoundingRect() const;
};

} // namespace Math

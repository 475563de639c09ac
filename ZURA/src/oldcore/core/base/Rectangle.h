#pragma once

#include "base/Point.h"

// An axis-aligned rectangle of single-precision floats: two opposite corners
// (x1, y1) and (x2, y2), kept in the order in which they were set, followed by
// two flags that belong to the rectangle type. A default rectangle is
// {0, 0, 0, 0} with both flags true; one built from four values has both
// flags false.
//
// x1 <= x2 is expected where containment is tested, but the vertical order is
// free: an ascending rectangle has y1 <= y2 (a normalised PDF array), a
// descending one y1 > y2 (a page box given top first). Intersect and Unite
// keep the vertical orientation of the rectangle they change, and neither
// reads or changes the flags.

namespace Math {

struct Rectangle {
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
    bool flag1 = true;
    bool flag2 = true;

    constexpr Rectangle() = default;
    constexpr Rectangle(float x1Value, float y1Value, float x2Value, float y2Value)
        : x1(x1Value), y1(y1Value), x2(x2Value), y2(y2Value), flag1(false), flag2(false)
    {
    }

    // Borders included; x is not normalised, so x1 > x2 contains nothing.
    bool Contains(const Point& point) const;
    // Becomes the overlap of both; true when the overlap has an area (each
    // side at least 0.0001). An empty overlap is left with a zero width or
    // height.
    bool Intersect(const Rectangle& other);
    // Becomes the smallest rectangle covering both; {0, 0, 0, 0} when that
    // has no area. A zero rectangle is not treated as empty.
    void Unite(const Rectangle& other);
};

} // namespace Math

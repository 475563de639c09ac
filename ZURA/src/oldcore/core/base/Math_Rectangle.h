#pragma once

// An axis-aligned rectangle of single-precision floats: two opposite corners
// (x1, y1) and (x2, y2), kept in the order in which they were set, followed by
// two flags that belong to the rectangle type. A default rectangle is
// {0, 0, 0, 0} with both flags true; one built from four values has both
// flags false.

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
};

}  // namespace Math

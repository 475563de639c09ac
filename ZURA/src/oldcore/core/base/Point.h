#pragma once

// A point of single-precision floats, x then y.

namespace Math {

struct Point {
    float x = 0;
    float y = 0;

    constexpr Point() = default;
    constexpr Point(float xValue, float yValue) : x(xValue), y(yValue) {}
};

} // namespace Math

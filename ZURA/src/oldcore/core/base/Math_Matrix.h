#pragma once

// An affine matrix of six single-precision floats a, b, c, d, e, f, in this
// order; the identity is 1 0 0 1 0 0.

namespace Math {

struct Matrix {
    float a = 1;
    float b = 0;
    float c = 0;
    float d = 1;
    float e = 0;
    float f = 0;
};

}  // namespace Math

// Matrix helpers shared by the graphics classes.
#pragma once
#include <graphics/GraphicsTypes.h>

#include <cairo.h>

#include <cmath>

namespace graphics {

class MatrixMath {
public:
    static cairo_matrix_t ToCairo(const GMatrix& m)
    {
        cairo_matrix_t c;
        cairo_matrix_init(&c, m.a, m.b, m.c, m.d, m.e, m.f);
        return c;
    }
    static GMatrix FromCairo(const cairo_matrix_t& c)
    {
        return GMatrix{float(c.xx), float(c.yx), float(c.xy), float(c.yy), float(c.x0), float(c.y0)};
    }
    // m followed by n.
    static GMatrix Multiply(const GMatrix& m, const GMatrix& n)
    {
        return GMatrix{m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c, m.c * n.b + m.d * n.d,
            m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
    }
    // Finite and far enough from singular for the drawing library to invert.
    static bool Invertible(const GMatrix& m)
    {
        const double det = double(m.a) * m.d - double(m.b) * m.c;
        return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d)
            && std::isfinite(m.e) && std::isfinite(m.f) && std::isfinite(det) && std::fabs(det) > 1e-12;
    }
};

} // namespace graphics

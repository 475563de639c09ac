// What the verbs that read page content through the content read table
// share: the table, a handle given back at the end of its scope, and the
// matrices that place content drawn inside forms and patterns.
#pragma once

#include "docprobe.h"

#include <ZURA/PDEContentHFT.h>

namespace docprobe {

// The content read table, bound once.
inline HFTTable ContentReadTable()
{
    static HFTTable table = BindTable(ZURA::kPDEReadServiceName);
    return table;
}

// A handle of the content read table, released at the end of its scope.
template <class Handle>
struct Held {
    Handle handle = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (handle != nullptr) {
            HFT_PDE_READ(ContentReadTable(), HFTHandleRelease)(handle);
        }
    }
    Handle* operator&() { return &handle; }
    operator Handle() const { return handle; }
};

struct Point {
    double x = 0;
    double y = 0;
};

struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Point Map(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    // this first, then next.
    Matrix Then(const Matrix& n) const
    {
        return {a * n.a + b * n.c, a * n.b + b * n.d, c * n.a + d * n.c, c * n.b + d * n.d, e * n.a + f * n.c + n.e,
            e * n.b + f * n.d + n.f};
    }
    static Matrix From(const PDEMatrix& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }
};

} // namespace docprobe

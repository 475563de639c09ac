#pragma once

#include "base/Point.h"
#include "base/Rectangle.h"
#include "base/Tetragon.h"

#include <string>

// An affine matrix of six single-precision floats a, b, c, d, e, f in PDF
// order, acting on row vectors: x' = a x + c y + e, y' = b x + d y + f. The
// identity is 1 0 0 1 0 0. Product order follows PDF: a point mapped through
// first x second goes through first, then second, so a "cm" operand M
// premultiplies the CTM: Multiply(M, ctm, ctm).
//
// A matrix may carry an observer (not owned) that is told after its values
// change in place (assignment, Invert, SetIdentity, Multiply and everything
// built on it). Copies never carry the observer.

namespace Math {

class MatrixObserver {
public:
    virtual void OnMatrixChanged() = 0;

protected:
    ~MatrixObserver() = default;
};

struct MatrixDecomposition {
    float scaleX = 0;
    float scaleY = 0;
    float shear = 0;
    float rotation = 0; // degrees
    bool mirrored = false;
};

// The sine and cosine of an angle in degrees; exact for multiples of 90.
void GetSinCos(float degrees, float& sine, float& cosine);

class Matrix {
public:
    float a = 1;
    float b = 0;
    float c = 0;
    float d = 1;
    float e = 0;
    float f = 0;
    MatrixObserver* observer = nullptr;

    constexpr Matrix() = default;
    constexpr Matrix(float aValue, float bValue, float cValue, float dValue, float eValue, float fValue)
        : a(aValue), b(bValue), c(cValue), d(dValue), e(eValue), f(fValue)
    {
    }
    constexpr Matrix(const Matrix& other) : a(other.a), b(other.b), c(other.c), d(other.d), e(other.e), f(other.f) {}
    // Copies the values (unless other is this matrix) and notifies this
    // matrix's observer, which it keeps.
    Matrix& operator=(const Matrix& other);

    void SetIdentity();
    // out = first x second, all six products taken before anything is
    // stored, so either factor may be out. Notifies this matrix's observer.
    void Multiply(const Matrix& first, const Matrix& second, Matrix& out);
    // this x other, without observer.
    Matrix operator*(const Matrix& other) const;
    // In place; a singular matrix gives non-finite values.
    void Invert();
    Matrix GetInverse() const;
    // Every value within 0.01 of the identity's (strictly).
    bool IsIdentity() const;
    // "a b c d e f", each with four decimals.
    std::string ToString() const;

    Point Transform(const Point& point) const { return {a * point.x + c * point.y + e, b * point.x + d * point.y + f}; }
    void TransformTetragon(Tetragon& tetragon) const;
    // Maps the corners (x1, y2) and (x2, y1) only and keeps the rectangle's
    // vertical orientation: exact for scalings, translations and quarter
    // turns; for other matrices the box of the two mapped corners.
    void TransformRect(Rectangle& rectangle) const;
    MatrixDecomposition Decompose() const;

    // Concatenates a counter-clockwise turn (y up) about the point, before
    // this matrix (this = R x this) or after it.
    void RotateAboutPoint(float degrees, const Point& centre, bool before);
    // Concatenates, before this matrix, the clockwise turn of the box about
    // its centre that puts the turned box back on the box's lower-left
    // corner (a page's /Rotate).
    void MakeRotationAboutCenter(float degrees, const Rectangle& box);
    // this = S x this with S = (x/100, 0, 0, y/100, 0, 0).
    void ScaleByPercent(float percentX, float percentY);
    void ScaleUniformByPercent(float percent) { ScaleByPercent(percent, percent); }

private:
    void Notify()
    {
        if (observer)
            observer->OnMatrixChanged();
    }
};

// Inline: the text model and the renderer take products and inverses of
// matrices for every glyph.
inline Matrix& Matrix::operator=(const Matrix& other)
{
    if (this != &other) {
        a = other.a, b = other.b, c = other.c, d = other.d, e = other.e, f = other.f;
    }
    Notify();
    return *this;
}

inline void Matrix::Multiply(const Matrix& first, const Matrix& second, Matrix& out)
{
    const float na = first.a * second.a + first.b * second.c;
    const float nb = first.a * second.b + first.b * second.d;
    const float nc = first.c * second.a + first.d * second.c;
    const float nd = first.c * second.b + first.d * second.d;
    const float ne = first.e * second.a + first.f * second.c + second.e;
    const float nf = first.e * second.b + first.f * second.d + second.f;
    out.a = na, out.b = nb, out.c = nc, out.d = nd, out.e = ne, out.f = nf;
    Notify();
}

inline Matrix Matrix::operator*(const Matrix& other) const
{
    Matrix product;
    product.Multiply(*this, other, product);
    return product;
}

inline Matrix Matrix::GetInverse() const
{
    const float g = 1.0f / (a * d - b * c);
    const float na = d * g, nb = -b * g, nc = -c * g, nd = a * g;
    return Matrix(na, nb, nc, nd, -e * na - f * nc, -e * nb - f * nd);
}

} // namespace Math

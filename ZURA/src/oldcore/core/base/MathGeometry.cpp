/*
 * Does the arithmetic of rectangles, tetragons and affine matrices. A rectangle may store y1 above
 * or below y2, so the vertical work first orders the two and then stores the result in the
 * orientation it found. Turns and scalings build a small matrix and concatenate it through
 * Multiply, which tells the observer once the new values are in place. Turns take their sine and
 * cosine from GetSinCos, which keeps quarter turns free of rounding residue.
 */
#include "base/Matrix.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace Math {

namespace {

// A rectangle's vertical extent ordered low to high, and whether it had to
// be swapped to get there.
struct VerticalSpan {
    float low;
    float high;
    bool descending;
};

VerticalSpan SpanOf(const Rectangle& r)
{
    return r.y1 > r.y2 ? VerticalSpan{r.y2, r.y1, true} : VerticalSpan{r.y1, r.y2, false};
}

// Stores low and high back in the orientation the rectangle had.
void StoreSpan(Rectangle& r, float low, float high, bool descending)
{
    r.y1 = descending ? high : low;
    r.y2 = descending ? low : high;
}

} // namespace

bool Rectangle::Contains(const Point& point) const
{
    const VerticalSpan span = SpanOf(*this);
    return x1 <= point.x && point.x <= x2 && span.low <= point.y && point.y <= span.high;
}

// The rectangle is overwritten even when the result is false. For x ranges 0..10 and 20..30, x1
// becomes 20 and x2 becomes 10, then x1 is pulled back to 10, leaving zero width. A side shorter
// than 0.0001 counts as empty.
bool Rectangle::Intersect(const Rectangle& other)
{
    const VerticalSpan mine = SpanOf(*this);
    const VerticalSpan theirs = SpanOf(other);
    x1 = std::max(x1, other.x1);
    x2 = std::min(x2, other.x2);
    const float low = std::max(mine.low, theirs.low);
    const float high = std::min(mine.high, theirs.high);
    if (x1 > x2)
        x1 = x2;
    StoreSpan(*this, low, high, mine.descending);
    if (low > high)
        y2 = y1;
    return std::fabs(x2 - x1) >= 0.0001f && std::fabs(y2 - y1) >= 0.0001f;
}

void Rectangle::Unite(const Rectangle& other)
{
    const VerticalSpan mine = SpanOf(*this);
    const VerticalSpan theirs = SpanOf(other);
    x1 = std::min(x1, other.x1);
    x2 = std::max(x2, other.x2);
    float low = std::min(mine.low, theirs.low);
    float high = std::max(mine.high, theirs.high);
    // A union without width or height becomes all zeros and so loses its position.
    if (x1 >= x2 || low >= high) {
        x1 = x2 = 0;
        low = high = 0;
    }
    StoreSpan(*this, low, high, mine.descending);
}

Rectangle Tetragon::GetBoundingRect() const
{
    const Point points[] = {p1, p2, p3};
    Rectangle box(p0.x, p0.y, p0.x, p0.y);
    for (const Point& p : points) {
        box.x1 = std::min(box.x1, p.x);
        box.y1 = std::min(box.y1, p.y);
        box.x2 = std::max(box.x2, p.x);
        box.y2 = std::max(box.y2, p.y);
    }
    return box;
}

void GetSinCos(float degrees, float& sine, float& cosine)
{
    // Rounding down brings negative angles into range too: -90 / 360 floors to -1, and -90 + 360 =
    // 270, which takes an exact branch below.
    const float reduced = degrees - std::floor(degrees / 360.0f) * 360.0f;
    if (reduced == 0.0f) {
        sine = 0, cosine = 1;
    } else if (reduced == 90.0f) {
        sine = 1, cosine = 0;
    } else if (reduced == 180.0f) {
        sine = 0, cosine = -1;
    } else if (reduced == 270.0f) {
        sine = -1, cosine = 0;
    } else {
        const float radians = reduced * 0.017453292f;
        sine = static_cast<float>(std::sin(static_cast<double>(radians)));
        cosine = static_cast<float>(std::cos(static_cast<double>(radians)));
    }
}

void Matrix::SetIdentity()
{
    a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Notify();
}

void Matrix::Invert()
{
    const Matrix inverse = GetInverse();
    a = inverse.a, b = inverse.b, c = inverse.c, d = inverse.d, e = inverse.e, f = inverse.f;
    Notify();
}

bool Matrix::IsIdentity() const
{
    const float values[] = {a - 1, b, c, d - 1, e, f};
    for (float delta : values) {
        // Written as a negation so that a NaN fails the test as well.
        if (!(std::fabs(delta) < 0.01f))
            return false;
    }
    return true;
}

std::string Matrix::ToString() const
{
    std::string out;
    for (float value : {a, b, c, d, e, f}) {
        char text[64];
        const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
        if (!out.empty())
            out += ' ';
        out.append(text, result.ptr);
    }
    return out;
}

void Matrix::TransformTetragon(Tetragon& tetragon) const
{
    for (Point* p : {&tetragon.p0, &tetragon.p1, &tetragon.p2, &tetragon.p3})
        *p = Transform(*p);
}

void Matrix::TransformRect(Rectangle& rectangle) const
{
    const Point first = Transform({rectangle.x1, rectangle.y2});
    const Point second = Transform({rectangle.x2, rectangle.y1});
    // Must be read before y1 and y2 are overwritten below.
    const bool ascending = rectangle.y2 > rectangle.y1;
    rectangle.x1 = std::min(first.x, second.x);
    rectangle.x2 = std::max(first.x, second.x);
    const float low = std::min(first.y, second.y), high = std::max(first.y, second.y);
    rectangle.y1 = ascending ? low : high;
    rectangle.y2 = ascending ? high : low;
}

MatrixDecomposition Matrix::Decompose() const
{
    MatrixDecomposition result;
    const double pi = 2 * std::asin(1.0);
    result.scaleX = std::sqrt(a * a + b * b);
    const float s = b / result.scaleX;
    const float k = a / result.scaleX;
    result.rotation = static_cast<float>(std::atan2(s, k) * 180.0 / pi);
    // This is the determinant divided by scaleX, hence negative for a mirroring matrix: 2 0 0 -3 0
    // 0 gives -3, reported as scaleY 3 with mirrored set.
    float scaleY = d * k - c * s;
    result.shear = ((c + d) - (k - s) * scaleY) / scaleY * (k + s);
    result.mirrored = scaleY < 0;
    result.scaleY = result.mirrored ? -scaleY : scaleY;
    return result;
}

void Matrix::RotateAboutPoint(float degrees, const Point& centre, bool before)
{
    float s = 0, k = 1;
    GetSinCos(degrees, s, k);
    // The translation keeps the centre fixed: 90 degrees about (10, 0) gives e = 10 and f = -10,
    // and (10, 0) maps to itself.
    const Matrix r(k, s, -s, k, centre.x * (1 - k) + centre.y * s, centre.y * (1 - k) - centre.x * s);
    if (before)
        Multiply(r, *this, *this);
    else
        Multiply(*this, r, *this);
}

void Matrix::MakeRotationAboutCenter(float degrees, const Rectangle& box)
{
    float s = 0, k = 1;
    GetSinCos(degrees, s, k);
    const float cx = (box.x1 + box.x2) * 0.5f, cy = (box.y1 + box.y2) * 0.5f;
    Matrix r(k, -s, s, k, (1 - k) * cx - s * cy, (1 - k) * cy + s * cx);
    Rectangle turned;
    turned.x1 = box.x1, turned.y1 = box.y1, turned.x2 = box.x2, turned.y2 = box.y2;
    r.TransformRect(turned);
    // The lower edge is y1 or y2 depending on the box's orientation, which TransformRect has kept
    // in turned.
    const float dy = box.y2 > box.y1 ? box.y1 - turned.y1 : box.y2 - turned.y2;
    const Matrix t(1, 0, 0, 1, box.x1 - turned.x1, dy);
    // Turn first, then shift. For the box 0 0 200 100 and 90 degrees, the turned box is 50 -50 150
    // 150, the shift is (-50, 50), and r ends as 0 -1 1 0 0 200, which maps the box onto 0 0 100
    // 200.
    r.Multiply(r, t, r);
    Multiply(r, *this, *this);
}

void Matrix::ScaleByPercent(float percentX, float percentY)
{
    // The scaling comes first, so e and f stay as they were.
    Multiply(Matrix(percentX / 100, 0, 0, percentY / 100, 0, 0), *this, *this);
}

} // namespace Math

/*
 * Pins down the arithmetic of the 2D affine matrix and the boxes it maps, with values worked out
 * by hand. Points are row vectors, so in a product the left operand acts first, and the later
 * cases on inverses, rotations and mapped boxes rest on that convention. Boxes may run upward or
 * downward in y, and the rectangle cases check that operations keep the direction they were given.
 * A matrix can also carry an observer pointer, which belongs to that one object and does not
 * travel with its value.
 */
#include "base/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Math;

namespace {

// The linear part must agree to within a few float steps, while the offsets get an absolute
// tolerance because they are sums in which rounding gathers. An expected 0 in a to d therefore
// leaves practically no room for error.
void ExpectMatrix(const Matrix& m, float a, float b, float c, float d, float e, float f)
{
    EXPECT_FLOAT_EQ(m.a, a);
    EXPECT_FLOAT_EQ(m.b, b);
    EXPECT_FLOAT_EQ(m.c, c);
    EXPECT_FLOAT_EQ(m.d, d);
    EXPECT_NEAR(m.e, e, 1e-4);
    EXPECT_NEAR(m.f, f, 1e-4);
}

struct CountingObserver : MatrixObserver {
    void OnMatrixChanged() override { ++calls; }
    int calls = 0;
};

} // namespace

TEST(Geometry, SinCosIsExactOnQuarterTurnsForAnyWinding)
{
    // Whole turns are taken off first in effect: 450 must give what 90 gives, and -90 what 270
    // gives.
    struct Case {
        float degrees, sine, cosine;
    } cases[] = {{0, 0, 1}, {90, 1, 0}, {180, 0, -1}, {270, -1, 0}, {450, 1, 0}, {-90, -1, 0}, {-360, 0, 1},
        {720, 0, 1}};
    for (const Case& c : cases) {
        // Seeded with 7, which no sine or cosine can be, so an output left unwritten fails.
        float s = 7, k = 7;
        GetSinCos(c.degrees, s, k);
        EXPECT_EQ(s, c.sine) << c.degrees;
        EXPECT_EQ(k, c.cosine) << c.degrees;
    }
    float s = 0, k = 0;
    GetSinCos(30, s, k);
    // Off the quarter turns the angle is converted in float, but the sine is taken in double and
    // then rounded. The exact comparison below fails if either precision changes.
    const float radians = 30.0f * 0.017453292f;
    EXPECT_EQ(s, static_cast<float>(std::sin(static_cast<double>(radians))));
    EXPECT_NEAR(s, 0.5f, 1e-6);
}

TEST(Geometry, ProductMapsThroughFirstThenSecondAndMayAliasItsOutput)
{
    // 1 0 0 1 10 0 cm, then 2 0 0 2 0 0 cm: the CTM is M x CTM each time.
    Matrix ctm;
    ctm.Multiply(Matrix(1, 0, 0, 1, 10, 0), ctm, ctm);
    // The scale acts before the translation already in ctm, so the offset stays 10; with the
    // operands swapped it would become 20.
    ctm.Multiply(Matrix(2, 0, 0, 2, 0, 0), ctm, ctm);
    ExpectMatrix(ctm, 2, 0, 0, 2, 10, 0);

    const Matrix first(1, 2, 3, 4, 5, 6), second(7, 8, 9, 10, 11, 12);
    const Matrix product = first * second;
    ExpectMatrix(product, 25, 28, 57, 64, 100, 112);
    Matrix aliased = first;
    // The output is also the left operand, so the old values must be read before any is
    // overwritten. Storing a = 25 too early would make b 25*8 + 2*10 = 220 instead of 1*8 + 2*10 =
    // 28.
    aliased.Multiply(aliased, second, aliased);
    ExpectMatrix(aliased, 25, 28, 57, 64, 100, 112);
    // Both routes give (182, 204): first takes (1, 1) to (9, 12), and second takes that to 9*7 +
    // 12*9 + 11 and 9*8 + 12*10 + 12.
    const Point p = product.Transform({1, 1});
    const Point q = second.Transform(first.Transform({1, 1}));
    EXPECT_FLOAT_EQ(p.x, q.x);
    EXPECT_FLOAT_EQ(p.y, q.y);
}

TEST(Geometry, InverseUndoesTheMatrix)
{
    // The determinant is 2*3 - 1*(-1) = 7, so the inverse holds sevenths that float cannot store
    // exactly; hence the tolerances below.
    const Matrix m(2, 1, -1, 3, 10, -4);
    const Matrix round = m * m.GetInverse();
    EXPECT_TRUE(round.IsIdentity());
    Matrix inPlace = m;
    inPlace.Invert();
    ExpectMatrix(inPlace, m.GetInverse().a, m.GetInverse().b, m.GetInverse().c, m.GetInverse().d,
        m.GetInverse().e, m.GetInverse().f);
    const Point back = inPlace.Transform(m.Transform({3, 7}));
    EXPECT_NEAR(back.x, 3, 1e-4);
    EXPECT_NEAR(back.y, 7, 1e-4);
}

TEST(Geometry, IdentityBandAndText)
{
    // The identity test is a band, not an equality: an offset of 0.009 still counts as none, 0.01
    // does not.
    EXPECT_TRUE(Matrix(1.005f, 0, 0, 0.995f, 0.009f, 0).IsIdentity());
    EXPECT_FALSE(Matrix(1, 0, 0, 1, 0.01f, 0).IsIdentity());
    EXPECT_EQ(Matrix().ToString(), "1.0000 0.0000 0.0000 1.0000 0.0000 0.0000");
    EXPECT_EQ(Matrix(0.5f, 0, 0, 0.5f, 100, 200).ToString(), "0.5000 0.0000 0.0000 0.5000 100.0000 200.0000");
}

TEST(Geometry, ObserverIsToldOfInPlaceChangesOnlyAndNeverCopied)
{
    CountingObserver observer;
    Matrix m;
    // The matrix holds a plain pointer; the observer is declared first and so outlives it.
    m.observer = &observer;
    Matrix& self = m;
    // Assigning a matrix to itself still notifies.
    m = self;
    EXPECT_EQ(observer.calls, 1);
    m = Matrix(2, 0, 0, 2, 0, 0);
    m.SetIdentity();
    m.Multiply(Matrix(1, 0, 0, 1, 5, 5), m, m);
    m.Invert();
    m.RotateAboutPoint(90, {1, 1}, true);
    m.ScaleUniformByPercent(50);
    // One call for each of the seven changes so far, so a compound step such as the rotation must
    // not notify once per inner product.
    EXPECT_EQ(observer.calls, 7);
    const Matrix inverse = m.GetInverse();
    const Matrix product = m * m;
    const Matrix copy(m);
    EXPECT_EQ(observer.calls, 7);
    EXPECT_EQ(inverse.observer, nullptr);
    EXPECT_EQ(product.observer, nullptr);
    EXPECT_EQ(copy.observer, nullptr);
    Matrix other;
    // Assignment takes the six numbers and leaves the target's own observer as it was, here null.
    other = m;
    EXPECT_EQ(other.observer, nullptr);
}

TEST(Geometry, TransformRectKeepsTheVerticalOrientation)
{
    Rectangle descending;
    descending.x1 = 0, descending.y1 = 792, descending.x2 = 612, descending.y2 = 0;
    // This maps (x, y) to (-y, x), so x spans -792 to 0 and y spans 0 to 612. The box came in with
    // y1 above y2, so 612 goes to y1; x is put in ascending order.
    Matrix(0, 1, -1, 0, 0, 0).TransformRect(descending);
    EXPECT_LT(descending.x1, descending.x2);
    EXPECT_GE(descending.y1, descending.y2);
    EXPECT_FLOAT_EQ(descending.x1, -792);
    EXPECT_FLOAT_EQ(descending.y1, 612);
    EXPECT_TRUE(descending.flag1);

    Rectangle ascending(0, 0, 10, 20);
    Matrix(2, 0, 0, 3, 5, 5).TransformRect(ascending);
    EXPECT_FLOAT_EQ(ascending.x1, 5);
    EXPECT_FLOAT_EQ(ascending.y1, 5);
    EXPECT_FLOAT_EQ(ascending.x2, 25);
    EXPECT_FLOAT_EQ(ascending.y2, 65);
    EXPECT_FALSE(ascending.flag1);
}

TEST(Geometry, TetragonBoundsAllFourMappedCorners)
{
    Tetragon t(Rectangle(0, 0, 10, 10));
    Matrix m;
    m.RotateAboutPoint(45, {0, 0}, true);
    // The corners land on (0, 0), (7.07, 7.07), (0, 14.14) and (-7.07, 7.07). Mapping just two
    // opposite corners would give a box of no width.
    m.TransformTetragon(t);
    const Rectangle box = t.GetBoundingRect();
    EXPECT_NEAR(box.x1, -7.0710678f, 1e-4);
    EXPECT_NEAR(box.x2, 7.0710678f, 1e-4);
    EXPECT_NEAR(box.y1, 0, 1e-4);
    EXPECT_NEAR(box.y2, 14.142136f, 1e-4);
    EXPECT_FALSE(box.flag1);
    EXPECT_FALSE(box.flag2);
}

TEST(Geometry, IntersectKeepsOrientationAndReportsArea)
{
    Rectangle a(0, 0, 10, 10);
    EXPECT_TRUE(a.Intersect(Rectangle(5, 5, 20, 20)));
    EXPECT_FLOAT_EQ(a.x1, 5);
    EXPECT_FLOAT_EQ(a.y2, 10);

    // Boxes that touch along an edge: no area, a zero-width result.
    Rectangle touching(0, 0, 10, 10);
    EXPECT_FALSE(touching.Intersect(Rectangle(10, 0, 20, 10)));
    EXPECT_FLOAT_EQ(touching.x1, touching.x2);

    Rectangle apart(0, 0, 10, 10);
    // A gap of 10 lies between the boxes, yet the result is flattened to zero height rather than
    // left inverted.
    EXPECT_FALSE(apart.Intersect(Rectangle(0, 20, 10, 30)));
    EXPECT_FLOAT_EQ(apart.y1, apart.y2);

    Rectangle descending(0, 0, 10, 10);
    descending.y1 = 10, descending.y2 = 0;
    EXPECT_TRUE(descending.Intersect(Rectangle(2, 2, 8, 8)));
    EXPECT_FLOAT_EQ(descending.y1, 8);
    EXPECT_FLOAT_EQ(descending.y2, 2);
}

TEST(Geometry, UniteCoversBothOrCollapsesToZero)
{
    Rectangle a(0, 0, 10, 10);
    a.Unite(Rectangle(5, -5, 20, 8));
    EXPECT_FLOAT_EQ(a.x1, 0);
    EXPECT_FLOAT_EQ(a.y1, -5);
    EXPECT_FLOAT_EQ(a.x2, 20);
    EXPECT_FLOAT_EQ(a.y2, 10);

    Rectangle flat(0, 5, 10, 5);
    // Together these span 0 to 30 in x but have no height, so the result is all zeros, not a line
    // at y = 5.
    flat.Unite(Rectangle(20, 5, 30, 5));
    EXPECT_FLOAT_EQ(flat.x1, 0);
    EXPECT_FLOAT_EQ(flat.x2, 0);
    EXPECT_FLOAT_EQ(flat.y1, 0);
    EXPECT_FLOAT_EQ(flat.y2, 0);

    // A zero box is not empty: it stretches the result to the origin.
    Rectangle zero(0, 0, 0, 0);
    zero.Unite(Rectangle(5, 5, 10, 10));
    EXPECT_FLOAT_EQ(zero.x1, 0);
    EXPECT_FLOAT_EQ(zero.y2, 10);

    Rectangle descending(0, 10, 10, 0);
    descending.Unite(Rectangle(0, 0, 10, 20));
    EXPECT_FLOAT_EQ(descending.y1, 20);
    EXPECT_FLOAT_EQ(descending.y2, 0);
}

TEST(Geometry, ContainsAcceptsTheBorderInBothOrientations)
{
    // Only y may run either way: a box with x1 greater than x2 contains none of these points, so
    // callers must keep x ascending.
    const Rectangle up(0, 0, 10, 10), down(0, 10, 10, 0), flipped(10, 0, 0, 10);
    for (const Point& p : {Point(0, 0), Point(10, 10), Point(5, 10), Point(0, 5)}) {
        EXPECT_TRUE(up.Contains(p));
        EXPECT_TRUE(down.Contains(p));
        EXPECT_FALSE(flipped.Contains(p));
    }
    EXPECT_FALSE(up.Contains({10.001f, 5}));
}

TEST(Geometry, DecomposeFindsScaleRotationShearAndMirror)
{
    Matrix rotation;
    rotation.RotateAboutPoint(30, {0, 0}, true);
    MatrixDecomposition r = rotation.Decompose();
    EXPECT_NEAR(r.scaleX, 1, 1e-6);
    EXPECT_NEAR(r.scaleY, 1, 1e-6);
    EXPECT_NEAR(r.shear, 0, 1e-6);
    EXPECT_NEAR(r.rotation, 30, 1e-4);
    EXPECT_FALSE(r.mirrored);

    MatrixDecomposition sheared = Matrix(1, 0, 0.5f, 1, 0, 0).Decompose();
    EXPECT_NEAR(sheared.shear, 0.5f, 1e-6);

    // The determinant is -6. Both scales come back positive, and the flip is reported by the flag
    // alone.
    MatrixDecomposition mirrored = Matrix(2, 0, 0, -3, 0, 0).Decompose();
    EXPECT_FLOAT_EQ(mirrored.scaleX, 2);
    EXPECT_FLOAT_EQ(mirrored.scaleY, 3);
    EXPECT_TRUE(mirrored.mirrored);
}

TEST(Geometry, RotationsAboutPointsAndPageBoxes)
{
    // A turn about a point leaves the point fixed, before or after.
    for (bool before : {true, false}) {
        Matrix m;
        m.RotateAboutPoint(37, {3, 4}, before);
        const Point fixed = m.Transform({3, 4});
        EXPECT_NEAR(fixed.x, 3, 1e-5);
        EXPECT_NEAR(fixed.y, 4, 1e-5);
    }
    // Counter-clockwise: (1, 0) turns to (0, 1).
    Matrix ccw;
    ccw.RotateAboutPoint(90, {0, 0}, true);
    // The zeros are compared almost exactly, so a cosine of 90 degrees left at about -4e-8 would
    // fail.
    ExpectMatrix(ccw, 0, 1, -1, 0, 0, 0);

    // /Rotate 90 on a 612 x 792 page: turned clockwise, the lower-left
    // corner back on the box's.
    struct Case {
        Rectangle box;
    } cases[] = {{Rectangle(0, 0, 612, 792)}, {Rectangle(0, 792, 612, 0)}};
    for (const Case& c : cases) {
        Matrix m;
        m.MakeRotationAboutCenter(90, c.box);
        // Positive degrees turn clockwise here, opposite to RotateAboutPoint. The matrix takes (x,
        // y) to (y, 612 - x), whichever way the box runs in y.
        ExpectMatrix(m, 0, -1, 1, 0, 0, 612);
        Rectangle page = c.box;
        m.TransformRect(page);
        // The mapped box keeps its y direction, so the lower edge may be in y1 or y2.
        EXPECT_FLOAT_EQ(std::min(page.y1, page.y2), 0);
        EXPECT_FLOAT_EQ(std::max(page.y1, page.y2), 612);
        EXPECT_FLOAT_EQ(page.x2, 792);
    }
    Matrix half;
    half.ScaleByPercent(50, 200);
    ExpectMatrix(half, 0.5f, 0, 0, 2, 0, 0);
}

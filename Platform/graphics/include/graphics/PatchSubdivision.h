// Subdivision of bicubic patches (Coons and tensor-product patch meshes)
// into quadrilaterals flat enough to be drawn as two Gouraud triangles each.
// A patch is given by its 16 control points in device space and its four
// corner colours; the subdivision works on precomputed second differences,
// so deciding a quadrilateral costs a few comparisons and halving it a few
// dozen additions, with no evaluation of the patch surface. Quadrilaterals
// come from one pool, in blocks, and go all at once with the subdivision.
//
// The colour type and how two colours are averaged are the caller's: one
// renderer averages packed colours, another the colour components before
// they are converted.
#pragma once
#include <graphics/GraphicsTypes.h>

#include <boost/pool/object_pool.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>

namespace graphics {

struct PatchLimits {
    // A quadrilateral is flat when every second difference and twist term
    // is within this many device units.
    float tolerance;
    // Halvings of one patch in each direction stop here (points far off
    // the page, or not finite, never become flat).
    int32_t maxSplits;
    // And no quadrilateral is halved once this many exist.
    size_t maxQuadrilaterals;
};

// `Midpoint` is a callable Colour(const Colour&, const Colour&).
template <class Colour, class Midpoint>
class PatchSubdivision {
public:
    PatchSubdivision(const PatchLimits& limits, Midpoint midpoint)
        : limits_(limits), midpoint_(std::move(midpoint)), pool_(32)
    {
        sentinel_.next = &sentinel_;
        sentinel_.prev = &sentinel_;
    }
    PatchSubdivision(const PatchSubdivision&) = delete;
    PatchSubdivision& operator=(const PatchSubdivision&) = delete;

    // Point 4·r + c is row r, column c of the control grid; the colours
    // belong to the corners (0, 0), (0, 3), (3, 3) and (3, 0).
    void Append(const std::array<GPoint, 16>& grid, const std::array<Colour, 4>& colours)
    {
        Vec p[16];
        for (size_t i = 0; i < 16; ++i)
            p[i] = {grid[i].x, grid[i].y};
        Node* n = New();
        n->c[0] = p[0];
        n->c[1] = p[3];
        n->c[2] = p[15];
        n->c[3] = p[12];
        // Three times the second differences of the boundary curves at each
        // corner, across the rows (a) and along them (b).
        n->a[0] = 3.0f * D(p[0], p[4], p[8]);
        n->a[3] = 3.0f * D(p[4], p[8], p[12]);
        n->a[1] = 3.0f * D(p[3], p[7], p[11]);
        n->a[2] = 3.0f * D(p[7], p[11], p[15]);
        n->b[0] = 3.0f * D(p[0], p[1], p[2]);
        n->b[1] = 3.0f * D(p[1], p[2], p[3]);
        n->b[3] = 3.0f * D(p[12], p[13], p[14]);
        n->b[2] = 3.0f * D(p[13], p[14], p[15]);
        // The mixed differences over each corner's 3 x 3 neighbourhood.
        n->t[0] = 18.0f * (D(p[0], p[1], p[2]) - 2.0f * D(p[4], p[5], p[6]) + D(p[8], p[9], p[10]));
        n->t[1] = 18.0f * (D(p[1], p[2], p[3]) - 2.0f * D(p[5], p[6], p[7]) + D(p[9], p[10], p[11]));
        n->t[2] = 18.0f * (D(p[5], p[6], p[7]) - 2.0f * D(p[9], p[10], p[11]) + D(p[13], p[14], p[15]));
        n->t[3] = 18.0f * (D(p[4], p[5], p[6]) - 2.0f * D(p[8], p[9], p[10]) + D(p[12], p[13], p[14]));
        for (size_t i = 0; i < 4; ++i)
            n->k[i] = colours[i];
        n->tolerance = limits_.tolerance;
        Link(sentinel_.prev, n, &sentinel_);
    }

    // Halves every quadrilateral until it is final: at least twice in each
    // direction, then across the rows while the row curves bend, along them
    // while the column curves bend, and across them while the patch twists.
    // The halves of a quadrilateral take its place and are decided before
    // the walk moves on.
    void Refine()
    {
        Node* n = sentinel_.next;
        while (n != &sentinel_) {
            const bool room = count_ < limits_.maxQuadrilaterals;
            const bool columns = room && n->columnDepth < limits_.maxSplits;
            const bool rows = room && n->rowDepth < limits_.maxSplits;
            const float tol = n->tolerance;
            if (columns && (n->columnSplits >= 1 || !Flat(tol, {n->a[0], n->a[1], n->a[2], n->a[3]})))
                n = HalveColumns(n);
            else if (rows && (n->rowSplits >= 1 || !Flat(tol, {n->b[0], n->b[1], n->b[2], n->b[3]})))
                n = HalveRows(n);
            else if (columns && !Flat(tol, {n->t[0], n->t[1], n->t[2], n->t[3]}))
                n = HalveColumns(n);
            else
                n = n->next;
        }
    }

    // Calls `visit` (corners, colours) for every final quadrilateral in
    // order, corners C0..C3 going round it; quadrilaterals with a corner
    // that is not finite are left out.
    template <class Visit>
    void ForEach(Visit&& visit) const
    {
        for (const Node* n = sentinel_.next; n != &sentinel_; n = n->next) {
            if (!std::all_of(n->c, n->c + 4, [](Vec v) { return std::isfinite(v.x) && std::isfinite(v.y); }))
                continue;
            const GPoint corners[4] = {
                {n->c[0].x, n->c[0].y}, {n->c[1].x, n->c[1].y}, {n->c[2].x, n->c[2].y}, {n->c[3].x, n->c[3].y}};
            visit(corners, n->k);
        }
    }

    size_t Count() const { return count_; }

private:
    struct Vec {
        float x = 0;
        float y = 0;
        friend Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
        friend Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
        friend Vec operator*(float s, Vec a) { return {s * a.x, s * a.y}; }
        friend Vec operator/(Vec a, float s) { return {a.x / s, a.y / s}; }
    };

    // Corners C0..C3 go round the quadrilateral (C0-C1 along the first
    // row, C1-C2 down the last column). A holds the second differences of
    // the curves running across the rows (C0-C3 at A0 and A3, C1-C2 at A1
    // and A2), B those along the rows (C0-C1 at B0 and B1, C3-C2 at B3 and
    // B2), T one twist term per corner, K the corner colours.
    struct Node {
        Vec c[4];
        Vec a[4];
        Vec b[4];
        Vec t[4];
        Colour k[4];
        float tolerance = 0;
        // Halvings still forced in each direction, and those done so far.
        int32_t columnSplits = 2;
        int32_t rowSplits = 2;
        int32_t columnDepth = 0;
        int32_t rowDepth = 0;
        Node* next = nullptr;
        Node* prev = nullptr;
    };

    static Vec D(Vec a, Vec b, Vec c) { return a - 2.0f * b + c; }

    static bool Flat(float tolerance, std::initializer_list<Vec> vectors)
    {
        // Written so that a coordinate that is not a number is never flat.
        return std::all_of(vectors.begin(), vectors.end(),
            [&](Vec v) { return std::fabs(v.x) <= tolerance && std::fabs(v.y) <= tolerance; });
    }

    Node* New()
    {
        Node* n = pool_.construct();
        if (n == nullptr)
            throw std::bad_alloc();
        ++count_;
        return n;
    }

    static void Link(Node* before, Node* n, Node* after)
    {
        n->prev = before;
        n->next = after;
        before->next = n;
        after->prev = n;
    }

    // Puts the halves in place of `n` and returns the first. The replaced
    // node stays in the pool until the subdivision goes: one release of
    // all blocks is cheaper than freeing nodes one by one.
    Node* Replace(Node* n, Node* first, Node* second)
    {
        Node* before = n->prev;
        Node* after = n->next;
        Link(before, first, after);
        Link(first, second, after);
        --count_;
        return first;
    }

    // New corners at the middles of the curves C0-C3 and C1-C2.
    Node* HalveColumns(Node* n)
    {
        const float tol = n->tolerance;
        Vec m03 = (n->c[0] + n->c[3]) / 2.0f;
        Vec bl = (n->b[0] + n->b[3]) / 2.0f;
        if (!Flat(tol, {n->a[0], n->a[3]})) {
            m03 = m03 - (n->a[0] + n->a[3]) / 8.0f;
            bl = bl - (n->t[0] + n->t[3]) / 16.0f;
        }
        Vec m12 = (n->c[1] + n->c[2]) / 2.0f;
        Vec br = (n->b[1] + n->b[2]) / 2.0f;
        if (!Flat(tol, {n->a[1], n->a[2]})) {
            m12 = m12 - (n->a[1] + n->a[2]) / 8.0f;
            br = br - (n->t[1] + n->t[2]) / 16.0f;
        }
        const Vec al = (n->a[0] + n->a[3]) / 8.0f;
        const Vec ar = (n->a[1] + n->a[2]) / 8.0f;
        const Vec tl = (n->t[0] + n->t[3]) / 16.0f;
        const Vec tr = (n->t[1] + n->t[2]) / 16.0f;
        const Colour kl = midpoint_(n->k[0], n->k[3]);
        const Colour kr = midpoint_(n->k[1], n->k[2]);

        Node* first = New();
        Node* second = New();
        Fill(*first, {n->c[0], n->c[1], m12, m03}, {n->a[0] / 4.0f, n->a[1] / 4.0f, ar, al}, {n->b[0], n->b[1], br, bl},
            {n->t[0] / 4.0f, n->t[1] / 4.0f, tr, tl}, {n->k[0], n->k[1], kr, kl});
        Fill(*second, {m03, m12, n->c[2], n->c[3]}, {al, ar, n->a[2] / 4.0f, n->a[3] / 4.0f},
            {bl, br, n->b[2], n->b[3]}, {tl, tr, n->t[2] / 4.0f, n->t[3] / 4.0f}, {kl, kr, n->k[2], n->k[3]});
        for (Node* half : {first, second}) {
            half->tolerance = tol;
            half->columnSplits = n->columnSplits - 1;
            half->rowSplits = n->rowSplits;
            half->columnDepth = n->columnDepth + 1;
            half->rowDepth = n->rowDepth;
        }
        return Replace(n, first, second);
    }

    // New corners at the middles of the curves C0-C1 and C3-C2.
    Node* HalveRows(Node* n)
    {
        const float tol = n->tolerance;
        Vec m01 = (n->c[0] + n->c[1]) / 2.0f;
        Vec at = (n->a[0] + n->a[1]) / 2.0f;
        if (!Flat(tol, {n->b[0], n->b[1]})) {
            m01 = m01 - (n->b[0] + n->b[1]) / 8.0f;
            at = at - (n->t[0] + n->t[1]) / 16.0f;
        }
        Vec m32 = (n->c[3] + n->c[2]) / 2.0f;
        Vec ab = (n->a[3] + n->a[2]) / 2.0f;
        if (!Flat(tol, {n->b[2], n->b[3]})) {
            m32 = m32 - (n->b[2] + n->b[3]) / 8.0f;
            ab = ab - (n->t[3] + n->t[2]) / 16.0f;
        }
        const Vec bt = (n->b[0] + n->b[1]) / 8.0f;
        const Vec bb = (n->b[2] + n->b[3]) / 8.0f;
        const Vec tt = (n->t[0] + n->t[1]) / 16.0f;
        const Vec tb = (n->t[2] + n->t[3]) / 16.0f;
        const Colour kt = midpoint_(n->k[0], n->k[1]);
        const Colour kb = midpoint_(n->k[3], n->k[2]);

        Node* first = New();
        Node* second = New();
        Fill(*first, {n->c[0], m01, m32, n->c[3]}, {n->a[0], at, ab, n->a[3]}, {n->b[0] / 4.0f, bt, bb, n->b[3] / 4.0f},
            {n->t[0] / 4.0f, tt, tb, n->t[3] / 4.0f}, {n->k[0], kt, kb, n->k[3]});
        Fill(*second, {m01, n->c[1], n->c[2], m32}, {at, n->a[1], n->a[2], ab},
            {bt, n->b[1] / 4.0f, n->b[2] / 4.0f, bb}, {tt, n->t[1] / 4.0f, n->t[2] / 4.0f, tb},
            {kt, n->k[1], n->k[2], kb});
        for (Node* half : {first, second}) {
            half->tolerance = tol;
            half->columnSplits = n->columnSplits;
            half->rowSplits = n->rowSplits - 1;
            half->columnDepth = n->columnDepth;
            half->rowDepth = n->rowDepth + 1;
        }
        return Replace(n, first, second);
    }

    static void Fill(Node& node, std::array<Vec, 4> c, std::array<Vec, 4> a, std::array<Vec, 4> b, std::array<Vec, 4> t,
        std::array<Colour, 4> k)
    {
        for (size_t i = 0; i < 4; ++i) {
            node.c[i] = c[i];
            node.a[i] = a[i];
            node.b[i] = b[i];
            node.t[i] = t[i];
            node.k[i] = std::move(k[i]);
        }
    }

    PatchLimits limits_;
    Midpoint midpoint_;
    boost::object_pool<Node> pool_;
    Node sentinel_{};
    size_t count_ = 0;
};

} // namespace graphics

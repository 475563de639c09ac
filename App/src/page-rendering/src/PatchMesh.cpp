// Patch subdivision on precomputed second differences: deciding a subpatch
// costs a few comparisons and halving it a few dozen additions, with no
// evaluation of the patch surface. Subpatches come from one pool per brush, in
// blocks, and go all at once.
#include "PatchMesh.h"

#include <boost/pool/object_pool.hpp>

#include <algorithm>
#include <cmath>
#include <new>

namespace paintkit {

namespace {

struct Vec {
    float x = 0;
    float y = 0;
};

Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y};
}
Vec operator*(float s, Vec a)
{
    return {s * a.x, s * a.y};
}
Vec operator/(Vec a, float s)
{
    return {a.x / s, a.y / s};
}

// Second difference of three consecutive control points.
Vec D(Vec a, Vec b, Vec c)
{
    return a - 2.0f * b + c;
}

// One subpatch of a patch in device space. Corners C0..C3 go round the subpatch
// (C0-C1 along the first row, C1-C2 along the last column). A holds the
// second differences of the two curves running across the rows (C0-C3 at
// A0 and A3, C1-C2 at A1 and A2), B those of the curves along the rows
// (C0-C1 at B0 and B1, C3-C2 at B3 and B2), T one twist term per corner,
// K the corner colours.
struct PatchNode {
    Vec c[4];
    Vec a[4];
    Vec b[4];
    Vec t[4];
    uint32_t k[4];
    float tolerance;
    // Halvings still forced in each direction, and those done so far.
    int32_t columnSplits;
    int32_t rowSplits;
    int32_t columnDepth;
    int32_t rowDepth;
    PatchNode* next;
    PatchNode* prev;
};

bool Flat(float tolerance, std::initializer_list<Vec> vectors)
{
    // Written so that a NaN component is never flat.
    return std::all_of(vectors.begin(), vectors.end(),
        [&](Vec v) { return std::fabs(v.x) <= tolerance && std::fabs(v.y) <= tolerance; });
}

class PatchList {
public:
    PatchList() : pool_(32)
    {
        sentinel_.next = &sentinel_;
        sentinel_.prev = &sentinel_;
    }

    void Append(const PatchGrid& grid)
    {
        Vec p[16];
        for (size_t i = 0; i < 16; ++i) {
            p[i] = {grid.points[i].x, grid.points[i].y};
        }
        PatchNode* node = New();
        node->c[0] = p[0];
        node->c[1] = p[3];
        node->c[2] = p[15];
        node->c[3] = p[12];
        node->a[0] = 3.0f * D(p[0], p[4], p[8]);
        node->a[3] = 3.0f * D(p[4], p[8], p[12]);
        node->a[1] = 3.0f * D(p[3], p[7], p[11]);
        node->a[2] = 3.0f * D(p[7], p[11], p[15]);
        node->b[0] = 3.0f * D(p[0], p[1], p[2]);
        node->b[1] = 3.0f * D(p[1], p[2], p[3]);
        node->b[3] = 3.0f * D(p[12], p[13], p[14]);
        node->b[2] = 3.0f * D(p[13], p[14], p[15]);
        node->t[0] = 18.0f * (D(p[0], p[1], p[2]) - 2.0f * D(p[4], p[5], p[6]) + D(p[8], p[9], p[10]));
        node->t[1] = 18.0f * (D(p[1], p[2], p[3]) - 2.0f * D(p[5], p[6], p[7]) + D(p[9], p[10], p[11]));
        node->t[2] = 18.0f * (D(p[5], p[6], p[7]) - 2.0f * D(p[9], p[10], p[11]) + D(p[13], p[14], p[15]));
        node->t[3] = 18.0f * (D(p[4], p[5], p[6]) - 2.0f * D(p[8], p[9], p[10]) + D(p[12], p[13], p[14]));
        std::copy(grid.colors.begin(), grid.colors.end(), node->k);
        node->tolerance = kPatchTolerance;
        node->columnSplits = 2;
        node->rowSplits = 2;
        node->columnDepth = 0;
        node->rowDepth = 0;
        Link(sentinel_.prev, node, &sentinel_);
        ++subpatches_;
    }

    // Decides every subpatch, halving until each is final; the halves of a
    // subpatch take its place and are decided before the walk moves on.
    void Subdivide()
    {
        PatchNode* node = sentinel_.next;
        while (node != &sentinel_) {
            const bool room = subpatches_ < kMaxSubpatches;
            const bool columns = room && node->columnDepth < kMaxPatchSplits;
            const bool rows = room && node->rowDepth < kMaxPatchSplits;
            const float tol = node->tolerance;
            if (columns && (node->columnSplits >= 1 || !Flat(tol, {node->a[0], node->a[1], node->a[2], node->a[3]}))) {
                node = HalveColumns(node);
            } else if (rows && (node->rowSplits >= 1 || !Flat(tol, {node->b[0], node->b[1], node->b[2], node->b[3]}))) {
                node = HalveRows(node);
            } else if (columns && !Flat(tol, {node->t[0], node->t[1], node->t[2], node->t[3]})) {
                node = HalveColumns(node);
            } else {
                node = node->next;
            }
        }
    }

    void AppendStrip(std::vector<graphics::MeshVertex>& out) const
    {
        out.reserve(out.size() + subpatches_ * 6);
        for (const PatchNode* node = sentinel_.next; node != &sentinel_; node = node->next) {
            // Halving very large (finite) coordinates can overflow; the
            // service takes finite vertices only, so such a subpatch is left
            // out whole.
            if (!std::all_of(node->c, node->c + 4, [](Vec v) { return std::isfinite(v.x) && std::isfinite(v.y); })) {
                continue;
            }
            const auto vertex = [&](int i) { return graphics::MeshVertex{node->c[i].x, node->c[i].y, node->k[i]}; };
            out.push_back(vertex(1));
            out.push_back(vertex(1));
            out.push_back(vertex(0));
            out.push_back(vertex(2));
            out.push_back(vertex(3));
            out.push_back(vertex(3));
        }
    }

private:
    PatchNode* New()
    {
        PatchNode* node = pool_.malloc();
        if (node == nullptr) {
            throw std::bad_alloc();
        }
        return node;
    }

    static void Link(PatchNode* before, PatchNode* node, PatchNode* after)
    {
        node->prev = before;
        node->next = after;
        before->next = node;
        after->prev = node;
    }

    // Puts two new halves in place of `node` and returns the first.
    PatchNode* Replace(PatchNode* node, PatchNode* first, PatchNode* second)
    {
        PatchNode* before = node->prev;
        PatchNode* after = node->next;
        Link(before, first, after);
        Link(first, second, after);
        ++subpatches_;
        return first;
    }

    // New corners at the middles of the curves C0-C3 and C1-C2.
    PatchNode* HalveColumns(PatchNode* n)
    {
        const float tol = n->tolerance;
        const bool leftFlat = Flat(tol, {n->a[0], n->a[3]});
        const bool rightFlat = Flat(tol, {n->a[1], n->a[2]});
        Vec m03 = (n->c[0] + n->c[3]) / 2.0f;
        Vec bl = (n->b[0] + n->b[3]) / 2.0f;
        if (!leftFlat) {
            m03 = m03 - (n->a[0] + n->a[3]) / 8.0f;
            bl = bl - (n->t[0] + n->t[3]) / 16.0f;
        }
        Vec m12 = (n->c[1] + n->c[2]) / 2.0f;
        Vec br = (n->b[1] + n->b[2]) / 2.0f;
        if (!rightFlat) {
            m12 = m12 - (n->a[1] + n->a[2]) / 8.0f;
            br = br - (n->t[1] + n->t[2]) / 16.0f;
        }
        const Vec al = (n->a[0] + n->a[3]) / 8.0f;
        const Vec ar = (n->a[1] + n->a[2]) / 8.0f;
        const Vec tl = (n->t[0] + n->t[3]) / 16.0f;
        const Vec tr = (n->t[1] + n->t[2]) / 16.0f;
        const uint32_t kl = MidColor(n->k[0], n->k[3]);
        const uint32_t kr = MidColor(n->k[1], n->k[2]);

        PatchNode* first = New();
        PatchNode* second = New();
        *first = PatchNode{{n->c[0], n->c[1], m12, m03}, {n->a[0] / 4.0f, n->a[1] / 4.0f, ar, al},
            {n->b[0], n->b[1], br, bl}, {n->t[0] / 4.0f, n->t[1] / 4.0f, tr, tl}, {n->k[0], n->k[1], kr, kl}, tol,
            n->columnSplits - 1, n->rowSplits, n->columnDepth + 1, n->rowDepth, nullptr, nullptr};
        *second = PatchNode{{m03, m12, n->c[2], n->c[3]}, {al, ar, n->a[2] / 4.0f, n->a[3] / 4.0f},
            {bl, br, n->b[2], n->b[3]}, {tl, tr, n->t[2] / 4.0f, n->t[3] / 4.0f}, {kl, kr, n->k[2], n->k[3]}, tol,
            n->columnSplits - 1, n->rowSplits, n->columnDepth + 1, n->rowDepth, nullptr, nullptr};
        return Replace(n, first, second);
    }

    // New corners at the middles of the curves C0-C1 and C3-C2.
    PatchNode* HalveRows(PatchNode* n)
    {
        const float tol = n->tolerance;
        const bool topFlat = Flat(tol, {n->b[0], n->b[1]});
        const bool bottomFlat = Flat(tol, {n->b[2], n->b[3]});
        Vec m01 = (n->c[0] + n->c[1]) / 2.0f;
        Vec at = (n->a[0] + n->a[1]) / 2.0f;
        if (!topFlat) {
            m01 = m01 - (n->b[0] + n->b[1]) / 8.0f;
            at = at - (n->t[0] + n->t[1]) / 16.0f;
        }
        Vec m32 = (n->c[3] + n->c[2]) / 2.0f;
        Vec ab = (n->a[3] + n->a[2]) / 2.0f;
        if (!bottomFlat) {
            m32 = m32 - (n->b[2] + n->b[3]) / 8.0f;
            ab = ab - (n->t[3] + n->t[2]) / 16.0f;
        }
        const Vec bt = (n->b[0] + n->b[1]) / 8.0f;
        const Vec bb = (n->b[2] + n->b[3]) / 8.0f;
        const Vec tt = (n->t[0] + n->t[1]) / 16.0f;
        const Vec tb = (n->t[2] + n->t[3]) / 16.0f;
        const uint32_t kt = MidColor(n->k[0], n->k[1]);
        const uint32_t kb = MidColor(n->k[3], n->k[2]);

        PatchNode* first = New();
        PatchNode* second = New();
        *first = PatchNode{{n->c[0], m01, m32, n->c[3]}, {n->a[0], at, ab, n->a[3]},
            {n->b[0] / 4.0f, bt, bb, n->b[3] / 4.0f}, {n->t[0] / 4.0f, tt, tb, n->t[3] / 4.0f},
            {n->k[0], kt, kb, n->k[3]}, tol, n->columnSplits, n->rowSplits - 1, n->columnDepth, n->rowDepth + 1,
            nullptr, nullptr};
        *second = PatchNode{{m01, n->c[1], n->c[2], m32}, {at, n->a[1], n->a[2], ab},
            {bt, n->b[1] / 4.0f, n->b[2] / 4.0f, bb}, {tt, n->t[1] / 4.0f, n->t[2] / 4.0f, tb},
            {kt, n->k[1], n->k[2], kb}, tol, n->columnSplits, n->rowSplits - 1, n->columnDepth, n->rowDepth + 1,
            nullptr, nullptr};
        return Replace(n, first, second);
    }

    boost::object_pool<PatchNode> pool_;
    PatchNode sentinel_{};
    size_t subpatches_ = 0;
};

bool Finite(const PatchGrid& grid)
{
    return std::all_of(grid.points.begin(), grid.points.end(),
        [](const gfx::GPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

} // namespace

std::vector<graphics::MeshVertex> SubdividePatches(const std::vector<PatchGrid>& patches)
{
    PatchList list;
    for (const PatchGrid& grid : patches) {
        // A point off the finite plane never becomes flat and the service
        // takes no such vertex: the patch cannot be drawn.
        if (Finite(grid)) {
            list.Append(grid);
        }
    }
    list.Subdivide();
    std::vector<graphics::MeshVertex> strip;
    list.AppendStrip(strip);
    return strip;
}

gfx::ObjectPtr MakeMeshBrush(ServiceObject* graphics, const std::vector<graphics::MeshVertex>& vertices, float opacity)
{
    ServiceObject* mesh = nullptr;
    gfx::service::CreateTriMeshGradient(graphics, vertices.data(), uint32_t(vertices.size()), &mesh);
    return paint::CreateGradientBrush(graphics, gfx::ObjectPtr(mesh), opacity, nullptr);
}

gfx::ObjectPtr MakePatchMeshBrush(ServiceObject* graphics, int32_t intent, float opacity, const gfx::GMatrix& m,
    PDEShading shading)
{
    int32_t count = 0;
    PK_READ(PDEPatchShadingGetPatchCount)(shading, &count);
    std::vector<PatchGrid> patches;
    patches.reserve(size_t(std::max(count, 0)));
    // A patch the model cannot give keeps the points of the one before.
    float points[32] = {};
    for (int32_t i = 0; i < count; ++i) {
        PK_READ(PDEPatchShadingGetPatchPoints)(shading, uint32_t(i), points);
        PatchGrid grid;
        PK_READ(PDEPatchShadingGetPatchColors)(shading, uint32_t(i), intent, grid.colors.data());
        for (size_t j = 0; j < 16; ++j) {
            grid.points[j] = gfx::Map(m, points[2 * j], points[2 * j + 1]);
        }
        patches.push_back(grid);
    }
    return MakeMeshBrush(graphics, SubdividePatches(patches), opacity);
}

} // namespace paintkit

// Shadings as gradient brushes: axial and radial shadings sampled into
// colour stops, Gouraud meshes as they are, patch meshes halved in device
// space until flat and then given as one triangle strip. Function-based
// shadings paint nothing.
#include "wordrender/PageRenderer.h"

#include "graphics/ColorSpace.h"
#include "graphics/Function.h"
#include "graphics/Shading.h"

#include <graphics/Brush.h>
#include <graphics/Gradient.h>
#include <graphics/RenderTarget.h>

#include <boost/pool/object_pool.hpp>

#include <algorithm>
#include <cmath>

namespace Converter::Preprocessing {

namespace {

constexpr float kMinAxialStep = 0.001f;
constexpr int kRadialStops = 512;
constexpr float kPatchFlatness = 0.5f;

std::shared_ptr<graphics::Brush> GradientBrush(std::shared_ptr<graphics::Gradient> gradient,
    const graphics::GMatrix* matrix)
{
    if (!gradient)
        return nullptr;
    std::shared_ptr<graphics::Brush> brush;
    graphics::Brush::CreateGradient(std::move(gradient), 1, matrix, &brush);
    return brush;
}

uint32_t ColourAtParameter(const Core::Shading& shading, float t)
{
    return ShadingColourAt(shading, {t});
}

// --- patch subdivision ---------------------------------------------------------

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

// One quadrilateral of a patch: corners P0..P3 (grid (0,0), (0,3), (3,3),
// (3,0)), the second differences along the rows (A) and the columns (B)
// and the twist terms at each corner, the corner colours, and the halvings
// still forced and done in each direction.
struct PatchNode {
    Vec p[4];
    Vec a[4];
    Vec b[4];
    Vec w[4];
    std::vector<float> c[4];
    float tolerance = kPatchFlatness;
    int32_t forcedA = 2;
    int32_t forcedB = 2;
    int32_t depthA = 0;
    int32_t depthB = 0;
    PatchNode* next = nullptr;
    PatchNode* prev = nullptr;
};

bool Within(float tolerance, const Vec* v, std::initializer_list<int> at)
{
    // Written so that a coordinate that is not a number is never within.
    return std::all_of(at.begin(), at.end(),
        [&](int i) { return std::fabs(v[i].x) <= tolerance && std::fabs(v[i].y) <= tolerance; });
}

std::vector<float> Average(const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> out(std::max(a.size(), b.size()), 0.0f);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = ((i < a.size() ? a[i] : 0.0f) + (i < b.size() ? b[i] : 0.0f)) / 2;
    return out;
}

class PatchList {
public:
    PatchList() : pool_(32)
    {
        sentinel_.next = &sentinel_;
        sentinel_.prev = &sentinel_;
    }
    // The pool destroys every node it made, replaced ones included, when
    // the list goes.
    PatchList(const PatchList&) = delete;
    PatchList& operator=(const PatchList&) = delete;

    void Append(const PatchInput& input)
    {
        Vec g[16];
        for (size_t i = 0; i < 16; ++i)
            g[i] = {input.points[i].x, input.points[i].y};
        const auto D = [&](int r0, int r1, int r2) { return 3.0f * g[r0] - 6.0f * g[r1] + 3.0f * g[r2]; };
        PatchNode* n = New();
        n->p[0] = g[0];
        n->p[1] = g[3];
        n->p[2] = g[15];
        n->p[3] = g[12];
        n->a[0] = D(0, 4, 8);
        n->a[1] = D(3, 7, 11);
        n->a[2] = D(7, 11, 15);
        n->a[3] = D(4, 8, 12);
        n->b[0] = D(0, 1, 2);
        n->b[1] = D(1, 2, 3);
        n->b[2] = D(13, 14, 15);
        n->b[3] = D(12, 13, 14);
        const float weight[3] = {3, -6, 3};
        const auto twist = [&](int row, int column) {
            Vec sum;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    sum = sum + (2 * weight[r] * weight[c]) * g[4 * (row + r) + column + c];
            return sum;
        };
        n->w[0] = twist(0, 0);
        n->w[1] = twist(0, 1);
        n->w[2] = twist(1, 1);
        n->w[3] = twist(1, 0);
        for (int i = 0; i < 4; ++i)
            n->c[i] = input.colors[size_t(i)];
        Link(sentinel_.prev, n, &sentinel_);
    }

    void Refine()
    {
        PatchNode* n = sentinel_.next;
        while (n != &sentinel_) {
            const bool room = count_ < kMaxPatchNodes;
            const bool canA = room && n->depthA < kMaxPatchDepth;
            const bool canB = room && n->depthB < kMaxPatchDepth;
            const float tol = n->tolerance;
            const bool flatA = n->forcedA <= 0 && Within(tol, n->a, {0, 1, 2, 3});
            const bool flatB = n->forcedB <= 0 && Within(tol, n->b, {0, 1, 2, 3});
            const bool flatW = Within(tol, n->w, {0, 1, 2, 3});
            if (!flatA && canA)
                n = SplitA(n);
            else if (!flatB && canB)
                n = SplitB(n);
            else if (!flatW && canA)
                n = SplitA(n);
            else
                n = n->next;
        }
    }

    void Emit(const Core::Shading& shading, PatchColour colour, std::vector<graphics::MeshVertex>& out) const
    {
        for (const PatchNode* n = sentinel_.next; n != &sentinel_; n = n->next) {
            if (!std::all_of(n->p, n->p + 4, [](Vec v) { return std::isfinite(v.x) && std::isfinite(v.y); }))
                continue;
            uint32_t k[4];
            for (int i = 0; i < 4; ++i)
                k[i] = colour(shading, n->c[i]);
            for (const int i : {1, 1, 0, 2, 3, 3})
                out.push_back(graphics::MeshVertex{n->p[i].x, n->p[i].y, k[i]});
        }
    }

private:
    PatchNode* New()
    {
        PatchNode* n = pool_.construct();
        if (!n)
            throw std::bad_alloc();
        ++count_;
        return n;
    }

    static void Link(PatchNode* before, PatchNode* n, PatchNode* after)
    {
        n->prev = before;
        n->next = after;
        before->next = n;
        after->prev = n;
    }

    PatchNode* Replace(PatchNode* n, PatchNode* first, PatchNode* second)
    {
        PatchNode* before = n->prev;
        PatchNode* after = n->next;
        Link(before, first, after);
        Link(first, second, after);
        // The replaced node stays in the pool until the mesh is done: one
        // release of all blocks is cheaper than freeing nodes one by one.
        --count_;
        return first;
    }

    // Halves the edges P0-P3 and P1-P2 (across the rows).
    PatchNode* SplitA(PatchNode* n)
    {
        const float tol = n->tolerance;
        const bool bent03 = !Within(tol, n->a, {0, 3});
        const bool bent12 = !Within(tol, n->a, {1, 2});
        Vec m03 = (n->p[0] + n->p[3]) / 2;
        Vec b03 = (n->b[0] + n->b[3]) / 2;
        if (bent03) {
            m03 = m03 - (n->a[0] + n->a[3]) / 8;
            b03 = b03 - (n->w[0] + n->w[3]) / 16;
        }
        Vec m12 = (n->p[1] + n->p[2]) / 2;
        Vec b12 = (n->b[1] + n->b[2]) / 2;
        if (bent12) {
            m12 = m12 - (n->a[1] + n->a[2]) / 8;
            b12 = b12 - (n->w[1] + n->w[2]) / 16;
        }
        const std::vector<float> c03 = Average(n->c[0], n->c[3]);
        const std::vector<float> c12 = Average(n->c[1], n->c[2]);
        const Vec a03 = (n->a[0] + n->a[3]) / 8;
        const Vec a12 = (n->a[1] + n->a[2]) / 8;
        const Vec w03 = (n->w[0] + n->w[3]) / 16;
        const Vec w12 = (n->w[1] + n->w[2]) / 16;

        PatchNode* first = New();
        first->p[0] = n->p[0];
        first->p[1] = n->p[1];
        first->p[2] = m12;
        first->p[3] = m03;
        first->a[0] = n->a[0] / 4;
        first->a[1] = n->a[1] / 4;
        first->a[2] = a12;
        first->a[3] = a03;
        first->b[0] = n->b[0];
        first->b[1] = n->b[1];
        first->b[2] = b12;
        first->b[3] = b03;
        first->w[0] = n->w[0] / 4;
        first->w[1] = n->w[1] / 4;
        first->w[2] = w12;
        first->w[3] = w03;
        first->c[0] = n->c[0];
        first->c[1] = n->c[1];
        first->c[2] = c12;
        first->c[3] = c03;

        PatchNode* second = New();
        second->p[0] = m03;
        second->p[1] = m12;
        second->p[2] = n->p[2];
        second->p[3] = n->p[3];
        second->a[0] = a03;
        second->a[1] = a12;
        second->a[2] = n->a[2] / 4;
        second->a[3] = n->a[3] / 4;
        second->b[0] = b03;
        second->b[1] = b12;
        second->b[2] = n->b[2];
        second->b[3] = n->b[3];
        second->w[0] = w03;
        second->w[1] = w12;
        second->w[2] = n->w[2] / 4;
        second->w[3] = n->w[3] / 4;
        second->c[0] = c03;
        second->c[1] = c12;
        second->c[2] = n->c[2];
        second->c[3] = n->c[3];
        for (PatchNode* half : {first, second}) {
            half->tolerance = n->tolerance;
            half->forcedB = n->forcedB;
            half->forcedA = n->forcedA - 1;
            half->depthA = n->depthA + 1;
            half->depthB = n->depthB;
        }
        return Replace(n, first, second);
    }

    // Halves the edges P0-P1 and P3-P2 (along the rows).
    PatchNode* SplitB(PatchNode* n)
    {
        const float tol = n->tolerance;
        const bool bent01 = !Within(tol, n->b, {0, 1});
        const bool bent32 = !Within(tol, n->b, {3, 2});
        Vec m01 = (n->p[0] + n->p[1]) / 2;
        Vec a01 = (n->a[0] + n->a[1]) / 2;
        if (bent01) {
            m01 = m01 - (n->b[0] + n->b[1]) / 8;
            a01 = a01 - (n->w[0] + n->w[1]) / 16;
        }
        Vec m32 = (n->p[3] + n->p[2]) / 2;
        Vec a32 = (n->a[3] + n->a[2]) / 2;
        if (bent32) {
            m32 = m32 - (n->b[3] + n->b[2]) / 8;
            a32 = a32 - (n->w[3] + n->w[2]) / 16;
        }
        const std::vector<float> c01 = Average(n->c[0], n->c[1]);
        const std::vector<float> c32 = Average(n->c[3], n->c[2]);
        const Vec b01 = (n->b[0] + n->b[1]) / 8;
        const Vec b32 = (n->b[3] + n->b[2]) / 8;
        const Vec w01 = (n->w[0] + n->w[1]) / 16;
        const Vec w32 = (n->w[3] + n->w[2]) / 16;

        PatchNode* first = New();
        first->p[0] = n->p[0];
        first->p[1] = m01;
        first->p[2] = m32;
        first->p[3] = n->p[3];
        first->b[0] = n->b[0] / 4;
        first->b[1] = b01;
        first->b[2] = b32;
        first->b[3] = n->b[3] / 4;
        first->a[0] = n->a[0];
        first->a[1] = a01;
        first->a[2] = a32;
        first->a[3] = n->a[3];
        first->w[0] = n->w[0] / 4;
        first->w[1] = w01;
        first->w[2] = w32;
        first->w[3] = n->w[3] / 4;
        first->c[0] = n->c[0];
        first->c[1] = c01;
        first->c[2] = c32;
        first->c[3] = n->c[3];

        PatchNode* second = New();
        second->p[0] = m01;
        second->p[1] = n->p[1];
        second->p[2] = n->p[2];
        second->p[3] = m32;
        second->b[0] = b01;
        second->b[1] = n->b[1] / 4;
        second->b[2] = n->b[2] / 4;
        second->b[3] = b32;
        second->a[0] = a01;
        second->a[1] = n->a[1];
        second->a[2] = n->a[2];
        second->a[3] = a32;
        second->w[0] = w01;
        second->w[1] = n->w[1] / 4;
        second->w[2] = n->w[2] / 4;
        second->w[3] = w32;
        second->c[0] = c01;
        second->c[1] = n->c[1];
        second->c[2] = n->c[2];
        second->c[3] = c32;
        for (PatchNode* half : {first, second}) {
            half->tolerance = n->tolerance;
            half->forcedA = n->forcedA;
            half->forcedB = n->forcedB - 1;
            half->depthA = n->depthA;
            half->depthB = n->depthB + 1;
        }
        return Replace(n, first, second);
    }

    boost::object_pool<PatchNode> pool_;
    PatchNode sentinel_;
    size_t count_ = 0;
};

uint32_t CornerColour(const Core::Shading& shading, const std::vector<float>& components)
{
    return ShadingColourAt(shading, components);
}

} // namespace

uint32_t ShadingColourAt(const Core::Shading& shading, const std::vector<float>& values)
{
    const Core::Function* function = nullptr;
    if (const auto* axial = dynamic_cast<const Core::ShadingAxial*>(&shading))
        function = axial->function.get();
    else if (const auto* radial = dynamic_cast<const Core::ShadingRadial*>(&shading))
        function = radial->function.get();
    else if (const auto* mesh = dynamic_cast<const Core::ShadingMesh*>(&shading))
        function = mesh->function.get();
    else if (const auto* byFunction = dynamic_cast<const Core::ShadingFunction*>(&shading))
        function = byFunction->function.get();
    if (!shading.colorSpace)
        return 0xFF000000u;
    std::vector<float> components;
    if (function && !values.empty()) {
        const size_t outputs =
            std::max<size_t>({size_t(std::max(0, function->n)), size_t(shading.colorSpace->GetComponentCount()), 1});
        components.assign(outputs, 0.0f);
        std::vector<float> inputs(size_t(std::max(1, function->m)), 0.0f);
        inputs[0] = values[0];
        function->Evaluate(inputs.data(), components.data());
    } else {
        components = values;
    }
    return 0xFF000000u | (shading.colorSpace->ToRgb(components, 0) & 0xFFFFFFu);
}

std::vector<graphics::GradientStop> AxialStops(const Core::Shading& shading, const std::array<float, 2>& domain,
    const graphics::GMatrix& transform)
{
    // Device pixels along the axis decide the step, never below 0.001.
    const Math::Matrix Q = FromGraphics(transform).GetInverse();
    float step = std::fabs(Q.a + Q.c);
    if (!(step > kMinAxialStep))
        step = kMinAxialStep;
    std::vector<graphics::GradientStop> stops;
    const float t0 = domain[0];
    const float t1 = domain[1];
    float t = 0;
    do {
        stops.push_back({t, ColourAtParameter(shading, t0 + (t1 - t0) * t)});
        t += step;
    } while (t < 0.9999f);
    stops.push_back({1.0f, ColourAtParameter(shading, t1)});
    return stops;
}

std::vector<graphics::GradientStop> RadialStops(const Core::Shading& shading, const std::array<float, 2>& domain)
{
    std::vector<graphics::GradientStop> stops;
    stops.reserve(kRadialStops);
    for (int k = 0; k < kRadialStops; ++k) {
        const float f = float(k) / float(kRadialStops - 1);
        stops.push_back({f, ColourAtParameter(shading, domain[0] + (domain[1] - domain[0]) * f)});
    }
    return stops;
}

std::vector<graphics::MeshVertex> SubdividePatches(const std::vector<PatchInput>& patches, const Core::Shading& shading,
    PatchColour colour)
{
    std::vector<graphics::MeshVertex> vertices;
    PatchList list;
    for (const PatchInput& patch : patches)
        list.Append(patch);
    list.Refine();
    list.Emit(shading, colour, vertices);
    return vertices;
}

std::shared_ptr<graphics::Brush> CreateShadingBrush(const std::shared_ptr<Core::Shading>& shading,
    RenderContext& context)
{
    if (!shading || !context.target)
        return nullptr;
    const graphics::GMatrix transform = context.target->GetTransform();
    std::shared_ptr<graphics::Gradient> gradient;
    switch (shading->GetShadingType()) {
    case 1: {
        std::shared_ptr<graphics::Brush> clear;
        graphics::Brush::CreateSolid(0, &clear);
        return clear;
    }
    case 2: {
        const auto* axial = dynamic_cast<const Core::ShadingAxial*>(shading.get());
        // Without a function an axial shading has no colours.
        if (!axial || !axial->function)
            return nullptr;
        const auto stops = AxialStops(*shading, axial->domain, transform);
        graphics::LinearGradientDesc desc{stops.data(), uint32_t(stops.size()), axial->coords[0], axial->coords[1],
            axial->coords[2], axial->coords[3], uint8_t(axial->extendStart), uint8_t(axial->extendEnd)};
        graphics::Gradient::CreateLinear(desc, &gradient);
        return GradientBrush(gradient, &transform);
    }
    case 3: {
        const auto* radial = dynamic_cast<const Core::ShadingRadial*>(shading.get());
        if (!radial || !radial->function)
            return nullptr;
        const auto stops = RadialStops(*shading, radial->domain);
        const auto& c = radial->coords;
        graphics::RadialGradientDesc desc{stops.data(), uint32_t(stops.size()), c[0], c[1], c[2], c[3], c[4], c[5],
            uint8_t(radial->extendStart), uint8_t(radial->extendEnd)};
        graphics::Gradient::CreateRadial(desc, &gradient);
        return GradientBrush(gradient, &transform);
    }
    case 4:
    case 5: {
        const auto* mesh = dynamic_cast<const Core::ShadingGouraud*>(shading.get());
        if (!mesh)
            return nullptr;
        std::vector<graphics::MeshVertex> vertices;
        vertices.reserve(mesh->vertices.size());
        for (const Core::ShadingVertex& v : mesh->vertices)
            vertices.push_back({v.x, v.y, ShadingColourAt(*shading, v.components)});
        if (graphics::Gradient::CreateMesh(vertices.data(), uint32_t(vertices.size()), &gradient) != graphics::kOk)
            return nullptr;
        return GradientBrush(gradient, &transform);
    }
    case 6:
    case 7: {
        const auto* mesh = dynamic_cast<const Core::ShadingPatch*>(shading.get());
        if (!mesh)
            return nullptr;
        std::vector<PatchInput> inputs;
        inputs.reserve(mesh->patches.size());
        for (const auto& patch : mesh->patches) {
            if (!patch)
                continue;
            PatchInput input;
            for (size_t i = 0; i < 16; ++i) {
                const float x = patch->x[i];
                const float y = patch->y[i];
                input.points[i] = {
                    transform.a * x + transform.c * y + transform.e, transform.b * x + transform.d * y + transform.f};
            }
            input.colors = patch->colors;
            inputs.push_back(std::move(input));
        }
        const std::vector<graphics::MeshVertex> vertices = SubdividePatches(inputs, *shading, CornerColour);
        if (graphics::Gradient::CreateMesh(vertices.data(), uint32_t(vertices.size()), &gradient) != graphics::kOk)
            return nullptr;
        return GradientBrush(gradient, nullptr);
    }
    default: return nullptr;
    }
}

void DrawShading(RenderContext& context, const std::shared_ptr<Core::Shading>& shading)
{
    if (!shading || !context.target)
        return;
    const Math::Rectangle region = shading->hasBBox ? shading->bbox : context.area;
    if (std::fabs(region.x2 - region.x1) < 0.0001f || std::fabs(region.y2 - region.y1) < 0.0001f)
        return;
    const auto brush = CreateShadingBrush(shading, context);
    if (!brush)
        return;
    context.target->FillRectangle(graphics::GRect{region.x1, region.y2, region.x2, region.y1}, *brush);
}

} // namespace Converter::Preprocessing

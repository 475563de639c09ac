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
#include <graphics/PatchSubdivision.h>
#include <graphics/RenderTarget.h>

#include <algorithm>
#include <cmath>

namespace Converter::Preprocessing {

namespace {

// Bounds the number of axial stops: at this step the loop in AxialStops adds about 1000 of them
// before the closing one.
constexpr float kMinAxialStep = 0.001f;
constexpr int kRadialStops = 512;
constexpr float kPatchFlatness = 0.5f;

// A null gradient gives a null brush, so callers may pass on a gradient whose creation failed. The
// matrix places the gradient's coordinates on the device; null means they are device coordinates
// already.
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

// Colours of the patch corners are averaged component by component, and
// converted once the quadrilaterals are final.
struct Average {
    // A shorter vector counts as padded with zeros, so {0.2, 0.4} and {0.6} give {0.4, 0.2}.
    std::vector<float> operator()(const std::vector<float>& a, const std::vector<float>& b) const
    {
        std::vector<float> out(std::max(a.size(), b.size()), 0.0f);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = ((i < a.size() ? a[i] : 0.0f) + (i < b.size() ? b[i] : 0.0f)) / 2;
        return out;
    }
};

uint32_t CornerColour(const Core::Shading& shading, const std::vector<float>& components)
{
    return ShadingColourAt(shading, components);
}

} // namespace

// With a function, values[0] is its parameter and the rest is ignored; without one, the values are
// the colour components themselves. The result is an opaque 0xAARRGGBB colour.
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
    // Components can't be converted without a colour space, so the answer is opaque black.
    if (!shading.colorSpace)
        return 0xFF000000u;
    std::vector<float> components;
    if (function && !values.empty()) {
        // The buffer takes the larger of the function's output count and the colour space's
        // component count. Evaluate then has room for its n outputs, and components the function
        // doesn't supply stay 0.
        const size_t outputs =
            std::max<size_t>({size_t(std::max(0, function->n)), size_t(shading.colorSpace->GetComponentCount()), 1});
        components.assign(outputs, 0.0f);
        // At least one slot, so that inputs[0] exists even when m is 0. Inputs after the first are
        // evaluated at 0.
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
    // Written as a negation so that NaN also falls back to the minimum. A step of zero would keep
    // the loop below from ending.
    if (!(step > kMinAxialStep))
        step = kMinAxialStep;
    std::vector<graphics::GradientStop> stops;
    const float t0 = domain[0];
    const float t1 = domain[1];
    float t = 0;
    // The stop at 0 is added before the first test. The loop ends just short of 1 so that rounding
    // in the running sum doesn't put a near-duplicate before the exact last stop. A step of 0.3
    // gives 0, 0.3, 0.6, 0.9 and then 1.
    do {
        // The stop's position runs from 0 to 1 while the colour is looked up in the domain: with
        // domain {2, 4}, position 0.5 takes the colour at 3.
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
        // Dividing by one less than the count puts the first stop at exactly 0 and the last at
        // exactly 1.
        const float f = float(k) / float(kRadialStops - 1);
        stops.push_back({f, ColourAtParameter(shading, domain[0] + (domain[1] - domain[0]) * f)});
    }
    return stops;
}

// Patch points must already be in device space, since the flatness limit is measured in their
// units. All patches share one list, and colours are converted only for the corners left after
// Refine.
std::vector<graphics::MeshVertex> SubdividePatches(const std::vector<PatchInput>& patches, const Core::Shading& shading,
    PatchColour colour)
{
    graphics::PatchSubdivision<std::vector<float>, Average> list({kPatchFlatness, kMaxPatchDepth, kMaxPatchNodes},
        Average{});
    for (const PatchInput& patch : patches)
        list.Append(patch.points, patch.colors);
    list.Refine();
    std::vector<graphics::MeshVertex> vertices;
    vertices.reserve(list.Count() * 6);
    list.ForEach([&](const graphics::GPoint* corners, const std::vector<float>* colours) {
        uint32_t k[4];
        for (int i = 0; i < 4; ++i)
            k[i] = colour(shading, colours[i]);
        // Six vertices per quadrilateral make one continuous strip. The triangles 1-0-2 and 0-2-3
        // cover it; the doubled 1 and 3 give triangles of no area, which join it to its neighbours
        // without painting between them.
        for (const int i : {1, 1, 0, 2, 3, 3})
            vertices.push_back(graphics::MeshVertex{corners[i].x, corners[i].y, k[i]});
    });
    return vertices;
}

// Null means there is nothing to paint with. The brush suits the target's transform at the time of
// the call, because stops and patch points are worked out from it.
std::shared_ptr<graphics::Brush> CreateShadingBrush(const std::shared_ptr<Core::Shading>& shading,
    RenderContext& context)
{
    if (!shading || !context.target)
        return nullptr;
    const graphics::GMatrix transform = context.target->GetTransform();
    std::shared_ptr<graphics::Gradient> gradient;
    switch (shading->GetShadingType()) {
    case 1: {
        // Colour 0 has zero alpha, so the fill goes ahead but leaves no mark.
        std::shared_ptr<graphics::Brush> clear;
        graphics::Brush::CreateSolid(0, &clear);
        return clear;
    }
    case 2: {
        const auto* axial = dynamic_cast<const Core::ShadingAxial*>(shading.get());
        // Without a function an axial shading has no colours.
        if (!axial || !axial->function)
            return nullptr;
        // The description holds a bare pointer into this vector, so it has to live until the
        // gradient is created.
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
        // Vertices stay in the shading's own coordinates here; the brush matrix takes them to the
        // device.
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
                // Control points go to device space before subdivision, so flatness is judged in
                // pixels whatever the scale. With a = 2, c = 0 and e = 10, x = 5 becomes 20.
                input.points[i] = {
                    transform.a * x + transform.c * y + transform.e, transform.b * x + transform.d * y + transform.f};
            }
            input.colors = patch->colors;
            inputs.push_back(std::move(input));
        }
        const std::vector<graphics::MeshVertex> vertices = SubdividePatches(inputs, *shading, CornerColour);
        if (graphics::Gradient::CreateMesh(vertices.data(), uint32_t(vertices.size()), &gradient) != graphics::kOk)
            return nullptr;
        // No matrix, as the vertices have been transformed already and would otherwise be moved
        // twice.
        return GradientBrush(gradient, nullptr);
    }
    default: return nullptr;
    }
}

void DrawShading(RenderContext& context, const std::shared_ptr<Core::Shading>& shading)
{
    if (!shading || !context.target)
        return;
    // The shading's own box wins over the context's area; if that box is degenerate, nothing is
    // painted.
    Math::Rectangle region = shading->hasBBox ? shading->bbox : context.area;
    const auto degenerate = [](const Math::Rectangle& r) {
        return std::fabs(r.x2 - r.x1) < 0.0001f || std::fabs(r.y2 - r.y1) < 0.0001f;
    };
    if (!shading->hasBBox && degenerate(region)) {
        // A zero area stands for the whole target: a shading without a box
        // of its own fills all of it (its clip, if any, cuts it down),
        // rather than painting nothing.
        const Math::Matrix toDevice = FromGraphics(context.target->GetTransform());
        const double det = double(toDevice.a) * toDevice.d - double(toDevice.b) * toDevice.c;
        // A transform that can't be inverted leaves the region degenerate, and the check below
        // then returns.
        if (det != 0 && std::isfinite(det)) {
            const Math::Rectangle whole(0, 0, float(context.target->Width()), float(context.target->Height()));
            // The fill takes coordinates from before the transform, so the target's pixel
            // rectangle is mapped back: at scale 2, a 200 x 200 target becomes a 100 x 100 region.
            region = TransformRectFast(toDevice.GetInverse(), whole);
        }
    }
    if (degenerate(region))
        return;
    const auto brush = CreateShadingBrush(shading, context);
    if (!brush)
        return;
    context.target->FillRectangle(graphics::GRect{region.x1, region.y2, region.x2, region.y1}, *brush);
}

} // namespace Converter::Preprocessing

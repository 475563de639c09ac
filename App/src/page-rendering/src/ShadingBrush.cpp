// Shading brushes and the shading element (the `sh` operator).
#include "ShadingBrush.h"

#include "ElementDrawing.h"
#include "PatchMesh.h"

#include <algorithm>
#include <cmath>

namespace paintkit {

namespace {

using graphics::GradientStop;
using graphics::MeshVertex;

// Evaluates the shading's function at parameter values and converts the
// outputs to packed colours. The component buffer holds as many floats as
// the colour space or the function need, whichever is more, and starts at
// zero: a missing or failing function leaves it as it was.
class StopSampler {
public:
    StopSampler(PDEShading shading, PDEFunction function, int32_t intent) : function_(function), intent_(intent)
    {
        PK_READ(PDEShadingGetColorSpace)(shading, space_.Out());
        int32_t count = 1;
        PK_READ(PDEColorSpaceGetNumComponents)(space_.get(), &count);
        int32_t outputs = 0;
        if (function != nullptr) {
            PK_READ(PDEFunctionGetNumOutputs)(function, &outputs);
        }
        // Bounded: a space or function reports at most a few dozen.
        components_.assign(size_t(std::clamp(std::max(count, outputs), 1, 64)), 0.0f);
    }

    uint32_t At(float s)
    {
        PK_READ(PDEFunctionEval)(function_, &s, components_.data());
        uint32_t color = 0;
        PK_READ(PDEColorSpaceColorToPackedRGB)(space_.get(), components_.data(), intent_, &color);
        return color;
    }

private:
    paint::ColorSpaceHandle space_;
    PDEFunction function_;
    int32_t intent_;
    std::vector<float> components_;
};

gfx::ObjectPtr StopsBrush(ServiceObject* graphics, const gfx::ObjectPtr& gradient, float opacity,
    const gfx::GMatrix& matrix)
{
    // The gradient stays in shading space; the matrix places it.
    return paint::CreateGradientBrush(graphics, gradient, opacity, &matrix);
}

gfx::ObjectPtr AxialBrush(ServiceObject* graphics, int32_t intent, float opacity, const gfx::GMatrix& m,
    PDEShading shading)
{
    float domain[2] = {0, 1};
    float start[2] = {0, 0};
    float end[2] = {0, 0};
    PK_READ(PDEAxialShadingGetDomain)(shading, domain);
    PK_READ(PDEAxialShadingGetStartPoint)(shading, start);
    PK_READ(PDEAxialShadingGetEndPoint)(shading, end);
    if (start[0] == end[0] && start[1] == end[1]) {
        return {};
    }
    const float step = AxialStopStep(m, start[0], start[1], end[0], end[1]);
    paint::FunctionHandle function;
    PK_READ(PDEAxialShadingGetFunction)(shading, function.Out());
    StopSampler sampler(shading, function.get(), intent);
    std::vector<GradientStop> stops;
    const std::vector<float> positions = AxialStopPositions(step);
    stops.reserve(positions.size());
    for (size_t i = 0; i + 1 < positions.size(); ++i) {
        stops.push_back({positions[i], sampler.At(domain[0] + (domain[1] - domain[0]) * positions[i])});
    }
    stops.push_back({1.0f, sampler.At(domain[1])});
    PDBool extendStart = 0;
    PDBool extendEnd = 0;
    PK_READ(PDEAxialShadingGetExtendStart)(shading, &extendStart);
    PK_READ(PDEAxialShadingGetExtendEnd)(shading, &extendEnd);
    const graphics::LinearGradientDesc desc{stops.data(), uint32_t(stops.size()), start[0], start[1], end[0], end[1],
        uint8_t(extendStart != 0), uint8_t(extendEnd != 0)};
    ServiceObject* gradient = nullptr;
    gfx::service::CreateLinearGradient(graphics, &desc, &gradient);
    return StopsBrush(graphics, gfx::ObjectPtr(gradient), opacity, m);
}

gfx::ObjectPtr RadialBrush(ServiceObject* graphics, int32_t intent, float opacity, const gfx::GMatrix& m,
    PDEShading shading)
{
    float domain[2] = {0, 1};
    float start[2] = {0, 0};
    float end[2] = {0, 0};
    PK_READ(PDERadialShadingGetDomain)(shading, domain);
    PK_READ(PDERadialShadingGetStartCenter)(shading, start);
    PK_READ(PDERadialShadingGetEndCenter)(shading, end);
    paint::FunctionHandle function;
    PK_READ(PDERadialShadingGetFunction)(shading, function.Out());
    StopSampler sampler(shading, function.get(), intent);
    std::vector<GradientStop> stops(kRadialStops);
    for (int32_t i = 0; i < kRadialStops; ++i) {
        const float u = float(i) / float(kRadialStops - 1);
        stops[size_t(i)] = {u, sampler.At(domain[0] + (domain[1] - domain[0]) * u)};
    }
    float r0 = 0;
    float r1 = 0;
    PK_READ(PDERadialShadingGetStartRadius)(shading, &r0);
    PK_READ(PDERadialShadingGetEndRadius)(shading, &r1);
    PDBool extendStart = 0;
    PDBool extendEnd = 0;
    PK_READ(PDERadialShadingGetExtendStart)(shading, &extendStart);
    PK_READ(PDERadialShadingGetExtendEnd)(shading, &extendEnd);
    const graphics::RadialGradientDesc desc{stops.data(), uint32_t(stops.size()), start[0], start[1], r0, end[0],
        end[1], r1, uint8_t(extendStart != 0), uint8_t(extendEnd != 0)};
    ServiceObject* gradient = nullptr;
    gfx::service::CreateRadialGradient(graphics, &desc, &gradient);
    return StopsBrush(graphics, gfx::ObjectPtr(gradient), opacity, m);
}

// Free-form and lattice-form meshes. The document model keeps either as one
// triangle strip (separate triangles and rows joined by repeated vertices,
// which make triangles without area), so its vertices are handed on in
// order, mapped to the device. A vertex the model cannot give keeps the
// values of the one before.
template <class CountEntry, class VertexEntry, class ColorEntry>
gfx::ObjectPtr StripBrush(ServiceObject* graphics, int32_t intent, float opacity, const gfx::GMatrix& m,
    PDEShading shading, CountEntry count, VertexEntry vertex, ColorEntry color)
{
    int32_t n = 0;
    count(shading, &n);
    std::vector<MeshVertex> vertices;
    vertices.reserve(size_t(std::max(n, 0)));
    float point[2] = {0, 0};
    uint32_t packed = 0;
    for (int32_t i = 0; i < n; ++i) {
        vertex(shading, uint32_t(i), point);
        color(shading, uint32_t(i), intent, &packed);
        const gfx::GPoint p = gfx::Map(m, point[0], point[1]);
        // The graphics service takes no vertex off the finite plane; a
        // vertex there is left out (a strip stays a strip without it).
        if (std::isfinite(p.x) && std::isfinite(p.y)) {
            vertices.push_back({p.x, p.y, packed});
        }
    }
    return MakeMeshBrush(graphics, vertices, opacity);
}

} // namespace

float AxialStopStep(const gfx::GMatrix& m, float x0, float y0, float x1, float y1)
{
    // The axis frame maps u = 0 to the start and u = 1 to the end, with a
    // second axis of the same length at a right angle.
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const gfx::GMatrix frame{dx, dy, -dy, dx, x0, y0};
    gfx::GMatrix inverse;
    InvertMatrix(gfx::Concat(frame, m), &inverse);
    // The extent of u over the four corners of one device pixel.
    const float u[4] = {
        gfx::Map(inverse, 0, 0).x, gfx::Map(inverse, 1, 0).x, gfx::Map(inverse, 1, 1).x, gfx::Map(inverse, 0, 1).x};
    const float extent = *std::max_element(u, u + 4) - *std::min_element(u, u + 4);
    // Also catches a NaN extent.
    return extent >= 0.1f ? extent : 0.1f;
}

std::vector<float> AxialStopPositions(float step)
{
    std::vector<float> positions;
    float t = 0;
    do {
        positions.push_back(t);
        t += step;
    } while (t < 1.0f);
    positions.push_back(1.0f);
    return positions;
}

gfx::ObjectPtr MakeMeshBrush(ServiceObject* graphics, const std::vector<graphics::MeshVertex>& vertices, float opacity)
{
    ServiceObject* mesh = nullptr;
    gfx::service::CreateTriMeshGradient(graphics, vertices.data(), uint32_t(vertices.size()), &mesh);
    return paint::CreateGradientBrush(graphics, gfx::ObjectPtr(mesh), opacity, nullptr);
}

gfx::ObjectPtr MakeShadingBrush(ServiceObject* graphics, int32_t intent, float opacity, const gfx::GMatrix& matrix,
    PDEShading shading)
{
    int32_t type = 0;
    PK_READ(PDEShadingGetType)(shading, &type);
    switch (type) {
    case 2: return AxialBrush(graphics, intent, opacity, matrix, shading);
    case 3: return RadialBrush(graphics, intent, opacity, matrix, shading);
    case 4:
        return StripBrush(graphics, intent, opacity, matrix, shading, PK_READ(PDEFreeFormShadingGetVertexCount),
            PK_READ(PDEFreeFormShadingGetVertex), PK_READ(PDEFreeFormShadingGetVertexColor));
    case 5:
        return StripBrush(graphics, intent, opacity, matrix, shading, PK_READ(PDELatticeShadingGetVertexCount),
            PK_READ(PDELatticeShadingGetVertex), PK_READ(PDELatticeShadingGetVertexColor));
    case 6:
    case 7: return MakePatchMeshBrush(graphics, intent, opacity, matrix, shading);
    default: return gfx::CreateSolidBrush(graphics, 0xFF000000u);
    }
}

void DrawShadingElement(DrawingState& state, PDEElement element, const RenderCancelCallback* cancel)
{
    paint::ShadingHandle shading;
    PK_READ(PDEShadingElementGetShading)(element, shading.Out());
    if (ShouldStop(cancel) || !shading) {
        return;
    }
    ServiceObject* target = state.Target();
    const gfx::GMatrix m = gfx::GetTransform(target);
    gfx::GRect r{float(state.Rect().x0), float(state.Rect().y0), float(state.Rect().x1), float(state.Rect().y1)};
    SLRectF box{};
    if (PK_READ(PDEShadingGetBBox)(shading.get(), &box) == PD_OK) {
        r = MapBox(m, box);
    }
    GStateHandle gs;
    PK_READ(PDEElementGetGState)(element, gs.Out());
    int32_t intent = 0;
    float opacity = 1.0f;
    PK_READ(PDEGStateGetRenderingIntent)(gs.get(), &intent);
    PK_READ(PDEGStateGetFillAlpha)(gs.get(), &opacity);
    const gfx::ObjectPtr brush = MakeShadingBrush(state.Graphics(), intent, opacity, m, shading.get());
    if (ShouldStop(cancel)) {
        return;
    }
    // The rectangle is in device space: draw it there, then put the
    // element's transform back.
    gfx::target::SetTransform(target, static_cast<const gfx::GMatrix*>(nullptr));
    if (brush) {
        gfx::target::FillRectangle(target, &r, brush.get());
    }
    gfx::SetTransform(target, m);
}

} // namespace paintkit

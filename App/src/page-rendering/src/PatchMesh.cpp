// Patch meshes through the graphics layer's patch subdivision, with this
// renderer's flatness, limits and colours: packed colours averaged channel
// by channel.
#include "PatchMesh.h"

#include <graphics/PatchSubdivision.h>

#include <algorithm>
#include <cmath>

namespace paintkit {

namespace {

bool Finite(const PatchGrid& grid)
{
    return std::all_of(grid.points.begin(), grid.points.end(),
        [](const gfx::GPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

struct MidColorOf {
    uint32_t operator()(uint32_t a, uint32_t b) const { return MidColor(a, b); }
};

} // namespace

std::vector<graphics::MeshVertex> SubdividePatches(const std::vector<PatchGrid>& patches)
{
    graphics::PatchSubdivision<uint32_t, MidColorOf> list({kPatchTolerance, kMaxPatchSplits, kMaxSubpatches},
        MidColorOf{});
    for (const PatchGrid& grid : patches) {
        // A point off the finite plane never becomes flat and the service
        // takes no such vertex: the patch cannot be drawn.
        if (Finite(grid)) {
            list.Append(grid.points, grid.colors);
        }
    }
    list.Refine();
    std::vector<graphics::MeshVertex> strip;
    strip.reserve(list.Count() * 6);
    list.ForEach([&](const graphics::GPoint* c, const uint32_t* k) {
        for (const int i : {1, 1, 0, 2, 3, 3}) {
            strip.push_back(graphics::MeshVertex{c[i].x, c[i].y, k[i]});
        }
    });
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

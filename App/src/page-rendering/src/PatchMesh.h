// Coons and tensor-product patch meshes as one gradient mesh: each patch is
// halved along its columns and rows until every subpatch is flat within
// kPatchTolerance device units, and every subpatch becomes two Gouraud
// triangles of one triangle strip.
#pragma once
#include "PaintCalls.h"

#include <graphics/GraphicsTypes.h>

#include <array>
#include <cstddef>
#include <vector>

namespace paintkit {

// One patch in device space: point 4·i + j is row i, column j of the
// control grid; the colours belong to the corners p0, p3, p15, p12.
struct PatchGrid {
    std::array<gfx::GPoint, 16> points{};
    std::array<uint32_t, 4> colors{};
};

constexpr float kPatchTolerance = 0.75f;
// Bounds on the subdivision, so that points far off the page (or not
// finite) end in bounded time and memory: a subpatch is halved at most
// kMaxPatchSplits times in each direction, and once a brush holds
// kMaxSubpatches subpatches no subpatch is halved further.
constexpr int32_t kMaxPatchSplits = 10;
constexpr size_t kMaxSubpatches = size_t(1) << 17;

// The strip of the patches' subpatches, patch by patch: six vertices per subpatch
// (C1, C1, C0, C2, C3, C3). Patches with a point off the finite plane, and
// subpatches whose corners overflow, are left out.
std::vector<graphics::MeshVertex> SubdividePatches(const std::vector<PatchGrid>& patches);

// Each channel (alpha included) the sum of the halves of both, so that two
// channels of 255 give 254.
constexpr uint32_t MidColor(uint32_t a, uint32_t b)
{
    return ((a >> 1) & 0x7F7F7F7Fu) + ((b >> 1) & 0x7F7F7F7Fu);
}

// The brush of a patch mesh shading (types 6 and 7) with `matrix` to the
// device.
gfx::ObjectPtr MakePatchMeshBrush(ServiceObject* graphics, int32_t intent, float opacity, const gfx::GMatrix& matrix,
    PDEShading shading);

// A gradient-mesh brush of a triangle strip in device space.
gfx::ObjectPtr MakeMeshBrush(ServiceObject* graphics, const std::vector<graphics::MeshVertex>& vertices, float opacity);

} // namespace paintkit

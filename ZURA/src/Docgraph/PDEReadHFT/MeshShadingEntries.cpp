// The mesh shading entries: free-form and lattice-form triangle meshes
// (types 4 and 5), handed out as the triangle strip the shading keeps, and
// Coons and tensor-product patch meshes (types 6 and 7), sixteen control
// points and four corner colours per patch. Colours are converted here,
// through the shading's function when it has one, to packed 0xFFRRGGBB.
// An entry answers PD_BAD_ARGUMENT for a shading of another type and
// PD_OUT_OF_RANGE for an index at or past the count.
#include "PDEReadHFT/ColorPacking.h"
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/TypedRead.h"

#include "graphics/ColorSpace.h"
#include "graphics/Function.h"
#include "graphics/Shading.h"

#include <algorithm>
#include <vector>

namespace Docgraph {

namespace {

// Gives the mesh's function as a new handle record, or null when the mesh has none. PD_OK is
// answered in both cases, so a caller learns from the handle, not from the code, whether a
// function takes part in the colours.
int32_t MeshFunction(const Core::ShadingMesh& mesh, PDEFunction* out)
{
    *out = mesh.function ? new _PDEFunctionRec(mesh.function) : nullptr;
    return PD_OK;
}

// The packed colour of a vertex's components: through the function first
// when the mesh has one (the components are then its input t), then the
// colour space. Outputs and components are padded with zeros so that
// neither the function nor the space reads or writes past them.
uint32_t MeshColor(const Core::ShadingMesh& mesh, const std::vector<float>& components, int32_t intent)
{
    // Without a colour space the components cannot be turned into a colour, so the vertex comes
    // out opaque black and no error is raised.
    if (!mesh.colorSpace) {
        return 0xFF000000u;
    }
    const Core::ColorSpace& space = *mesh.colorSpace;
    // At least one component is assumed, so the colour buffer below is never empty.
    const size_t spaceCount = static_cast<size_t>(std::max(space.GetComponentCount(), 1));
    std::vector<float> color;
    if (mesh.function) {
        std::vector<float> inputs(components);
        // The buffer is as long as the larger of what the vertex carries and what the function
        // takes. A negative m is raised to 0 before the cast, since as a size_t it would become a
        // huge length. With components {0.5} and m = 2, Evaluate gets {0.5, 0}.
        inputs.resize(std::max<size_t>({inputs.size(), static_cast<size_t>(std::max(mesh.function->m, 0)), 1}), 0.0f);
        // Sized for the larger of the function's outputs and the space's components. With n = 1
        // and a space of four components, the buffer has four entries: the first is for the
        // function and the other three stay 0.
        color.assign(std::max(spaceCount, static_cast<size_t>(std::max(mesh.function->n, 0))), 0.0f);
        mesh.function->Evaluate(inputs.data(), color.data());
    } else {
        color = components;
        // The size can only grow here: {0.2} becomes {0.2, 0, 0} for a space of three components,
        // while surplus components are kept, not cut off.
        color.resize(std::max(color.size(), spaceCount), 0.0f);
    }
    return PackedColor(space, color.data(), intent);
}

// The count is held at INT32_MAX because a larger size_t would not fit the signed output.
int32_t VertexCount(const Core::ShadingGouraud& mesh, int32_t* out)
{
    *out = static_cast<int32_t>(std::min<size_t>(mesh.vertices.size(), INT32_MAX));
    return PD_OK;
}

// The index is unsigned, so one test covers both ends: a -1 from the caller arrives as 4294967295
// and fails as too large. On failure out keeps its old contents.
int32_t Vertex(const Core::ShadingGouraud& mesh, uint32_t index, float out[2])
{
    if (index >= mesh.vertices.size()) {
        return PD_OUT_OF_RANGE;
    }
    out[0] = mesh.vertices[index].x;
    out[1] = mesh.vertices[index].y;
    return PD_OK;
}

// Shares the index rule of Vertex. The colour is converted anew at each call, so it depends on the
// intent given now and not on an earlier call.
int32_t VertexColor(const Core::ShadingGouraud& mesh, uint32_t index, int32_t intent, uint32_t* out)
{
    if (index >= mesh.vertices.size()) {
        return PD_OUT_OF_RANGE;
    }
    *out = MeshColor(mesh, mesh.vertices[index].components, intent);
    return PD_OK;
}

} // namespace

int32_t ZURA_STDCALL PDEFreeFormShadingGetFunction(PDEShading shading, PDEFunction* out)
{
    // As the other function getters: a missing output writes nothing.
    if (shading != nullptr && out == nullptr) {
        // The shading's type is not looked at on this path, so PD_OK does not mean that it is
        // free-form. A null shading goes on to ReadAs, whatever out is.
        return PD_OK;
    }
    return ReadAs<Core::ShadingFreeGouraud>("PDEFreeFormShadingGetFunction", shading, out,
        [&](const Core::ShadingFreeGouraud& mesh) { return MeshFunction(mesh, out); });
}

int32_t ZURA_STDCALL PDEFreeFormShadingGetVertexCount(PDEShading shading, int32_t* out)
{
    return ReadAs<Core::ShadingFreeGouraud>("PDEFreeFormShadingGetVertexCount", shading, out,
        [&](const Core::ShadingFreeGouraud& mesh) { return VertexCount(mesh, out); });
}

int32_t ZURA_STDCALL PDEFreeFormShadingGetVertex(PDEShading shading, uint32_t index, float out[2])
{
    return ReadAs<Core::ShadingFreeGouraud>("PDEFreeFormShadingGetVertex", shading, out,
        [&](const Core::ShadingFreeGouraud& mesh) { return Vertex(mesh, index, out); });
}

int32_t ZURA_STDCALL PDEFreeFormShadingGetVertexColor(PDEShading shading, uint32_t index, int32_t intent, uint32_t* out)
{
    return ReadAs<Core::ShadingFreeGouraud>("PDEFreeFormShadingGetVertexColor", shading, out,
        [&](const Core::ShadingFreeGouraud& mesh) { return VertexColor(mesh, index, intent, out); });
}

int32_t ZURA_STDCALL PDELatticeShadingGetFunction(PDEShading shading, PDEFunction* out)
{
    return ReadAs<Core::ShadingLatticeGouraud>("PDELatticeShadingGetFunction", shading, out,
        [&](const Core::ShadingLatticeGouraud& mesh) { return MeshFunction(mesh, out); });
}

int32_t ZURA_STDCALL PDELatticeShadingGetVertexCount(PDEShading shading, int32_t* out)
{
    return ReadAs<Core::ShadingLatticeGouraud>("PDELatticeShadingGetVertexCount", shading, out,
        [&](const Core::ShadingLatticeGouraud& mesh) { return VertexCount(mesh, out); });
}

int32_t ZURA_STDCALL PDELatticeShadingGetVerticesPerRow(PDEShading shading, int32_t* out)
{
    return ReadAs<Core::ShadingLatticeGouraud>("PDELatticeShadingGetVerticesPerRow", shading, out,
        [&](const Core::ShadingLatticeGouraud& mesh) {
            *out = mesh.verticesPerRow;
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDELatticeShadingGetVertex(PDEShading shading, uint32_t index, float out[2])
{
    return ReadAs<Core::ShadingLatticeGouraud>("PDELatticeShadingGetVertex", shading, out,
        [&](const Core::ShadingLatticeGouraud& mesh) { return Vertex(mesh, index, out); });
}

int32_t ZURA_STDCALL PDELatticeShadingGetVertexColor(PDEShading shading, uint32_t index, int32_t intent, uint32_t* out)
{
    return ReadAs<Core::ShadingLatticeGouraud>("PDELatticeShadingGetVertexColor", shading, out,
        [&](const Core::ShadingLatticeGouraud& mesh) { return VertexColor(mesh, index, intent, out); });
}

int32_t ZURA_STDCALL PDEPatchShadingGetFunction(PDEShading shading, PDEFunction* out)
{
    return ReadAs<Core::ShadingPatch>("PDEPatchShadingGetFunction", shading, out,
        [&](const Core::ShadingPatch& mesh) { return MeshFunction(mesh, out); });
}

// The count is the length of the patch list, empty slots included. An index below it can therefore
// still answer PD_OUT_OF_RANGE from the two getters that follow, when its slot holds no patch.
int32_t ZURA_STDCALL PDEPatchShadingGetPatchCount(PDEShading shading, int32_t* out)
{
    return ReadAs<Core::ShadingPatch>("PDEPatchShadingGetPatchCount", shading, out,
        [&](const Core::ShadingPatch& mesh) {
            *out = static_cast<int32_t>(std::min<size_t>(mesh.patches.size(), INT32_MAX));
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDEPatchShadingGetPatchPoints(PDEShading shading, uint32_t index, float out[32])
{
    return ReadAs<Core::ShadingPatch>("PDEPatchShadingGetPatchPoints", shading, out,
        [&](const Core::ShadingPatch& mesh) {
            if (index >= mesh.patches.size() || !mesh.patches[index]) {
                return PD_OUT_OF_RANGE;
            }
            const Core::ShadingPatch::Patch& patch = *mesh.patches[index];
            // Points go out as x, y pairs in the order the patch keeps them: point 5 lands in
            // out[10] and out[11], and point 15 fills out[30] and out[31], the end of the caller's
            // 32 floats.
            for (size_t i = 0; i < 16; ++i) {
                out[2 * i] = patch.x[i];
                out[2 * i + 1] = patch.y[i];
            }
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDEPatchShadingGetPatchColors(PDEShading shading, uint32_t index, int32_t intent, uint32_t out[4])
{
    return ReadAs<Core::ShadingPatch>("PDEPatchShadingGetPatchColors", shading, out,
        [&](const Core::ShadingPatch& mesh) {
            if (index >= mesh.patches.size() || !mesh.patches[index]) {
                return PD_OUT_OF_RANGE;
            }
            const Core::ShadingPatch::Patch& patch = *mesh.patches[index];
            // The four colours are worked out in a local array first. MeshColor allocates vectors
            // and may throw, and out must not be left half written when it does.
            uint32_t colors[4];
            for (size_t i = 0; i < 4; ++i) {
                colors[i] = MeshColor(mesh, patch.colors[i], intent);
            }
            std::copy(colors, colors + 4, out);
            return PD_OK;
        });
}

} // namespace Docgraph

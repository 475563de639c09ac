// The pattern setters: the parts of a tiling pattern (paint and tiling
// types, cell box, steps, matrix) and of a shading pattern (shading,
// matrix). A setter of one pattern type answers PD_BAD_ARGUMENT for a
// pattern of the other; a changed pattern writes its new values on save.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "PDEWriteHFT/TypedWrite.h"

#include "graphics/Pattern.h"
#include "graphics/Shading.h"

namespace Docgraph {

namespace {

// An entry that changes nothing: PD_NOT_SUPPORTED for a pattern of the
// Kind, PD_BAD_ARGUMENT for none or another kind.
template <class Kind>
int32_t NotSupportedFor(const char* entry, PDEPattern pattern)
{
    return Guarded(entry, [&]() -> int32_t {
        if (pattern == nullptr || dynamic_cast<Kind*>(CoreOf(*pattern)) == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        return PD_NOT_SUPPORTED;
    });
}

} // namespace

int32_t ZURA_STDCALL PDETilingPatternSetPaintType(PDEPattern pattern, int32_t value)
{
    return WriteAs<Core::PatternTiling>("PDETilingPatternSetPaintType", pattern,
        [&](Core::PatternTiling& typed) { typed.paintType = value; });
}

int32_t ZURA_STDCALL PDETilingPatternSetTilingType(PDEPattern pattern, int32_t value)
{
    return WriteAs<Core::PatternTiling>("PDETilingPatternSetTilingType", pattern,
        [&](Core::PatternTiling& typed) { typed.tilingType = value; });
}

int32_t ZURA_STDCALL PDETilingPatternSetBBox(PDEPattern pattern, const SLRectF* box)
{
    // The record reads left, top, right, bottom; the pattern keeps smallest
    // x, smallest y, largest x, largest y, taken in that order unsorted.
    return WriteAs<Core::PatternTiling>("PDETilingPatternSetBBox", pattern, box, [&](Core::PatternTiling& typed) {
        typed.bbox = Math::Rectangle{box->left, box->bottom, box->right, box->top};
    });
}

int32_t ZURA_STDCALL PDETilingPatternSetXStep(PDEPattern pattern, float value)
{
    return WriteAs<Core::PatternTiling>("PDETilingPatternSetXStep", pattern,
        [&](Core::PatternTiling& typed) { typed.xStep = value; });
}

int32_t ZURA_STDCALL PDETilingPatternSetYStep(PDEPattern pattern, float value)
{
    return WriteAs<Core::PatternTiling>("PDETilingPatternSetYStep", pattern,
        [&](Core::PatternTiling& typed) { typed.yStep = value; });
}

int32_t ZURA_STDCALL PDETilingPatternSetMatrix(PDEPattern pattern, const PDEMatrix* matrix)
{
    return WriteAs<Core::PatternTiling>("PDETilingPatternSetMatrix", pattern,
        [&](Core::PatternTiling& typed) { typed.matrix = MatrixOrIdentity(matrix); });
}

int32_t ZURA_STDCALL PDETilingPatternSetContent(PDEPattern pattern, void*)
{
    // The cell's content is not replaced through this table.
    return NotSupportedFor<Core::PatternTiling>("PDETilingPatternSetContent", pattern);
}

int32_t ZURA_STDCALL PDEShadingPatternSetShading(PDEPattern pattern, PDEShading shading)
{
    return WriteAs<Core::PatternShading>("PDEShadingPatternSetShading", pattern, shading,
        [&](Core::PatternShading& typed) -> int32_t {
            if (!shading->shading) {
                return PD_BAD_ARGUMENT;
            }
            typed.shading = shading->shading;
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDEShadingPatternSetMatrix(PDEPattern pattern, const PDEMatrix* matrix)
{
    return WriteAs<Core::PatternShading>("PDEShadingPatternSetMatrix", pattern,
        [&](Core::PatternShading& typed) { typed.matrix = MatrixOrIdentity(matrix); });
}

int32_t ZURA_STDCALL PDEShadingPatternSetGState(PDEPattern pattern, void*)
{
    // The pattern's ExtGState is not replaced through this table.
    return NotSupportedFor<Core::PatternShading>("PDEShadingPatternSetGState", pattern);
}

} // namespace Docgraph

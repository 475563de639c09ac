// The pattern entries: the type of a pattern, the parts of a tiling pattern
// (paint and tiling types, cell box, steps, matrix and the cell's content)
// and those of a shading pattern (shading, matrix, graphics state). An entry
// of one pattern type answers PD_BAD_ARGUMENT for a pattern of the other.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/TypedRead.h"

#include "graphics/Element_Graphics_State.h"
#include "graphics/Graphics_State.h"
#include "graphics/Pattern.h"
#include "graphics/Shading.h"

#include <algorithm>

namespace Docgraph {

namespace {

PDEMatrix ToRecord(const Math::Matrix& m)
{
    return PDEMatrix{m.a, m.b, m.c, m.d, m.e, m.f};
}

} // namespace

int32_t ZURA_STDCALL PDEPatternGetType(PDEPattern pattern, int32_t* out)
{
    return ReadAs<Core::Pattern>("PDEPatternGetType", pattern, out,
        [&](const Core::Pattern& typed) { *out = typed.GetPatternType(); });
}

int32_t ZURA_STDCALL PDETilingPatternGetPaintType(PDEPattern pattern, int32_t* out)
{
    return ReadAs<Core::PatternTiling>("PDETilingPatternGetPaintType", pattern, out,
        [&](const Core::PatternTiling& typed) { *out = typed.paintType; });
}

int32_t ZURA_STDCALL PDETilingPatternGetTilingType(PDEPattern pattern, int32_t* out)
{
    return ReadAs<Core::PatternTiling>("PDETilingPatternGetTilingType", pattern, out,
        [&](const Core::PatternTiling& typed) { *out = typed.tilingType; });
}

int32_t ZURA_STDCALL PDETilingPatternGetBBox(PDEPattern pattern, SLRectF* out)
{
    // The box is kept as smallest x, smallest y, largest x, largest y; the
    // record reads left, top (the largest y), right, bottom.
    return ReadAs<Core::PatternTiling>("PDETilingPatternGetBBox", pattern, out, [&](const Core::PatternTiling& typed) {
        const Math::Rectangle& box = typed.bbox;
        *out = SLRectF{box.x1, box.y2, box.x2, box.y1};
    });
}

int32_t ZURA_STDCALL PDETilingPatternGetXStep(PDEPattern pattern, float* out)
{
    return ReadAs<Core::PatternTiling>("PDETilingPatternGetXStep", pattern, out,
        [&](const Core::PatternTiling& typed) { *out = typed.xStep; });
}

int32_t ZURA_STDCALL PDETilingPatternGetYStep(PDEPattern pattern, float* out)
{
    return ReadAs<Core::PatternTiling>("PDETilingPatternGetYStep", pattern, out,
        [&](const Core::PatternTiling& typed) { *out = typed.yStep; });
}

int32_t ZURA_STDCALL PDETilingPatternGetMatrix(PDEPattern pattern, PDEMatrix* out)
{
    return ReadAs<Core::PatternTiling>("PDETilingPatternGetMatrix", pattern, out,
        [&](const Core::PatternTiling& typed) { *out = ToRecord(typed.matrix); });
}

int32_t ZURA_STDCALL PDETilingPatternGetContent(PDEPattern pattern, PDEContent* out)
{
    // The cell's elements belong to the pattern, not to a page: the handle
    // holds no page and no lock.
    return ReadAs<Core::PatternTiling>("PDETilingPatternGetContent", pattern, out,
        [&](const Core::PatternTiling& typed) {
            *out = typed.content ? new _PDEContentRec(typed.content, nullptr, {}) : nullptr;
        });
}

int32_t ZURA_STDCALL PDEShadingPatternGetShading(PDEPattern pattern, PDEShading* out)
{
    return ReadAs<Core::PatternShading>("PDEShadingPatternGetShading", pattern, out,
        [&](const Core::PatternShading& typed) { *out = typed.shading ? new _PDEShadingRec(typed.shading) : nullptr; });
}

int32_t ZURA_STDCALL PDEShadingPatternGetMatrix(PDEPattern pattern, PDEMatrix* out)
{
    return ReadAs<Core::PatternShading>("PDEShadingPatternGetMatrix", pattern, out,
        [&](const Core::PatternShading& typed) { *out = ToRecord(typed.matrix); });
}

int32_t ZURA_STDCALL PDEShadingPatternGetGState(PDEPattern pattern, PDEGState* out)
{
    // A default element state with the pattern's ExtGState applied.
    return ReadAs<Core::PatternShading>("PDEShadingPatternGetGState", pattern, out,
        [&](const Core::PatternShading& typed) {
            auto* state = new _PDEGStateRec();
            if (typed.graphicsState) {
                try {
                    typed.graphicsState->ApplyTo(state->state);
                } catch (...) {
                    state->Release();
                    throw;
                }
            }
            *out = state;
        });
}

} // namespace Docgraph

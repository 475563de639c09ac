// The redaction annotation entries of DocgraphHFT: the quadrilaterals to
// redact and the interior colour that fills them.
#include "Common/Entries.h"
#include "DocgraphHFT/AnnotEntryAccess.h"

#include "annots/RedactAnnotation.h"

namespace Docgraph {

// Lets callers replace, count and copy out a redaction's quadrilaterals, and read or set its fill
// colour. The work runs in bodies handed to OnKind, with kAnnotRedact as the sole accepted kind.
// Quads pass through ModelQuad on the way in and InterfaceQuad on the way out. Reading them takes
// two calls: the count first, to size the buffer, then the copy, with no change to the list in
// between.
int32_t ZURA_STDCALL PDRedactAnnotSetQuadPoints(PDAnnot annot, uint32_t count, const PDQuadRec* quads)
{
    return OnKind<Core::RedactAnnotation>("PDRedactAnnotSetQuadPoints", annot, {Core::kAnnotRedact},
        [&](Core::RedactAnnotation& redact) -> int32_t {
            // A null array with a count of 0 is allowed and empties the list; null with a count of
            // 3 is refused.
            if (quads == nullptr && count != 0) {
                return PD_BAD_ARGUMENT;
            }
            // Converted into a separate vector first, so an exception during conversion leaves the
            // old quads in place.
            std::vector<Math::Tetragon> model;
            if (quads != nullptr) {
                std::transform(quads, quads + count, std::back_inserter(model), ModelQuad);
            }
            redact.GetQuadPoints() = std::move(model);
            redact.SetModified(true);
            redact.UpdateAppearance();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDRedactAnnotGetQuadPointCount(PDAnnot annot, uint32_t* out)
{
    return OnKind<Core::RedactAnnotation>("PDRedactAnnotGetQuadPointCount", annot, {Core::kAnnotRedact},
        [&](Core::RedactAnnotation& redact) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = static_cast<uint32_t>(redact.GetQuadPoints().size());
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDRedactAnnotGetQuadPoints(PDAnnot annot, PDQuadRec* out)
{
    return OnKind<Core::RedactAnnotation>("PDRedactAnnotGetQuadPoints", annot, {Core::kAnnotRedact},
        [&](Core::RedactAnnotation& redact) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // There is no capacity argument: out must have room for as many records as
            // PDRedactAnnotGetQuadPointCount reports.
            std::transform(redact.GetQuadPoints().begin(), redact.GetQuadPoints().end(), out, InterfaceQuad);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDRedactAnnotGetInteriorColor(PDAnnot annot, PDEColor* out)
{
    return GetInterior<Core::RedactAnnotation>("PDRedactAnnotGetInteriorColor", annot, {Core::kAnnotRedact}, out);
}

int32_t ZURA_STDCALL PDRedactAnnotSetInteriorColor(PDAnnot annot, PDEColor color)
{
    return OnKind<Core::RedactAnnotation>("PDRedactAnnotSetInteriorColor", annot, {Core::kAnnotRedact},
        [&](Core::RedactAnnotation& redact) -> int32_t {
            redact.SetInteriorColor(ColorOf(color));
            return PD_OK;
        });
}

} // namespace Docgraph

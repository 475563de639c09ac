// The text markup entries of DocgraphHFT (highlight, underline, squiggly,
// strike-out): the quadrilaterals the markup covers.
#include "Common/Entries.h"
#include "DocgraphHFT/AnnotEntryAccess.h"

#include "annots/TextMarkupAnnotation.h"

namespace Docgraph {

// Replaces, counts and copies out the quadrilaterals of a text markup annotation, converting with
// ModelQuad inwards and InterfaceQuad outwards. Callers ask for the count first and size their
// buffer from it, because the copying entry takes no capacity.
int32_t ZURA_STDCALL PDTextMarkupAnnotSetQuadPoints(PDAnnot annot, uint32_t count, const PDQuadRec* quads)
{
    return OnKind<Core::TextMarkupAnnotation>("PDTextMarkupAnnotSetQuadPoints", annot, {Core::kAnnotTextMarkup},
        [&](Core::TextMarkupAnnotation& markup) -> int32_t {
            // Null is refused even with a count of 0, unlike in the redaction entry; to empty the
            // list, pass a valid pointer and a count of 0.
            if (quads == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            std::vector<Math::Tetragon> model;
            model.reserve(count);
            std::transform(quads, quads + count, std::back_inserter(model), ModelQuad);
            markup.SetQuadPoints(std::move(model));
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDTextMarkupAnnotGetQuadPointCount(PDAnnot annot, uint32_t* out)
{
    return OnKind<Core::TextMarkupAnnotation>("PDTextMarkupAnnotGetQuadPointCount", annot, {Core::kAnnotTextMarkup},
        [&](Core::TextMarkupAnnotation& markup) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = static_cast<uint32_t>(markup.GetQuadPoints().size());
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDTextMarkupAnnotGetQuadPoints(PDAnnot annot, PDQuadRec* out)
{
    return OnKind<Core::TextMarkupAnnotation>("PDTextMarkupAnnotGetQuadPoints", annot, {Core::kAnnotTextMarkup},
        [&](Core::TextMarkupAnnotation& markup) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // The two iterators come from separate GetQuadPoints calls, so this depends on the
            // getter returning a reference to one vector and not a copy.
            std::transform(markup.GetQuadPoints().begin(), markup.GetQuadPoints().end(), out, InterfaceQuad);
            return PD_OK;
        });
}

} // namespace Docgraph

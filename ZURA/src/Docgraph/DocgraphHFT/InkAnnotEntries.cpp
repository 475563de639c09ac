// The ink annotation entries of DocgraphHFT: the paths of points drawn and
// their border style.
#include "Common/Entries.h"
#include "DocgraphHFT/AnnotEntryAccess.h"

#include "annots/InkAnnotation.h"

namespace Docgraph {

int32_t ZURA_STDCALL PDInkAnnotGetPathCount(PDAnnot annot, uint32_t* out)
{
    // The handle is not checked here: OnKind gets it with the accepted kinds, and the lambda tests
    // only its own argument. The other path entries work the same way.
    return OnKind<Core::InkAnnotation>("PDInkAnnotGetPathCount", annot, {Core::kAnnotInk},
        [&](Core::InkAnnotation& ink) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = static_cast<uint32_t>(ink.GetInkList().size());
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDInkAnnotGetBorderStyle(PDAnnot annot, PDAnnotBorderStyleRec* out)
{
    // `out` goes on unchecked to GetStyle.
    return GetStyle<Core::InkAnnotation>("PDInkAnnotGetBorderStyle", annot, {Core::kAnnotInk}, out);
}

int32_t ZURA_STDCALL PDInkAnnotSetBorderStyle(PDAnnot annot, const PDAnnotBorderStyleRec* style)
{
    return SetStyle<Core::InkAnnotation>("PDInkAnnotSetBorderStyle", annot, {Core::kAnnotInk}, style);
}

int32_t ZURA_STDCALL PDInkAnnotSetPathCount(PDAnnot annot, uint32_t count)
{
    // Resizing keeps the strokes that fit. Going from 2 to 4 adds null entries at 2 and 3, going
    // from 4 to 2 drops the last two, and 0 empties the list.
    return OnKind<Core::InkAnnotation>("PDInkAnnotSetPathCount", annot, {Core::kAnnotInk},
        [&](Core::InkAnnotation& ink) -> int32_t {
            // New entries are empty: the path getter and setter answer 2 for them.
            ink.GetInkList().resize(count);
            // Set even when the count is the same as before.
            ink.SetModified(true);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDInkAnnotGetPath(PDAnnot annot, uint32_t index, PDPointRec* out, uint32_t capacity,
    uint32_t* count)
{
    return OnKind<Core::InkAnnotation>("PDInkAnnotGetPath", annot, {Core::kAnnotInk},
        [&](Core::InkAnnotation& ink) -> int32_t {
            // On an empty list every index is refused, 0 included.
            if (index >= ink.GetInkList().size()) {
                return PD_OUT_OF_RANGE;
            }
            const std::shared_ptr<Core::InkStroke>& stroke = ink.GetInkList()[index];
            // A null entry has its own answer, which sets it apart from a stroke that exists but
            // holds no points.
            if (stroke == nullptr) {
                return PD_MISSING_PART;
            }
            return CopyPoints(*stroke, out, capacity, count);
        });
}

int32_t ZURA_STDCALL PDInkAnnotSetPath(PDAnnot annot, uint32_t index, const PDPointRec* points, uint32_t count)
{
    return OnKind<Core::InkAnnotation>("PDInkAnnotSetPath", annot, {Core::kAnnotInk},
        [&](Core::InkAnnotation& ink) -> int32_t {
            if (index >= ink.GetInkList().size()) {
                return PD_OUT_OF_RANGE;
            }
            // Taken by reference into the list, but the assignment below goes through the pointer:
            // the points of the existing stroke are replaced and the entry keeps its stroke
            // object.
            std::shared_ptr<Core::InkStroke>& stroke = ink.GetInkList()[index];
            if (stroke == nullptr) {
                return PD_MISSING_PART;
            }
            // The index and the stroke are tested first, so their codes win over this one. Null
            // points with a count of 0 are allowed and empty the path.
            if (points == nullptr && count != 0) {
                return PD_BAD_ARGUMENT;
            }
            *stroke = ModelPoints(points, count);
            // Failed calls return earlier and leave the annotation unmarked.
            ink.SetModified(true);
            return PD_OK;
        });
}

} // namespace Docgraph

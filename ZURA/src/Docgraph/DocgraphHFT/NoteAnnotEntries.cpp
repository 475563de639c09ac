// The note entries of DocgraphHFT: whether a text annotation (a note) and
// a popup annotation are open.
#include "Common/Entries.h"
#include "DocgraphHFT/AnnotEntryAccess.h"

#include "annots/MarkupAnnotation.h"
#include "annots/TextAnnotation.h"

namespace Docgraph {

// Reads and sets the open flag of notes and popups, each entry naming to OnKind both the core
// class its lambda takes and the kind constant that goes with it, two things that must be changed
// together.
int32_t ZURA_STDCALL PDTextAnnotSetOpen(PDAnnot annot, int32_t open)
{
    return OnKind<Core::TextAnnotation>("PDTextAnnotSetOpen", annot, {Core::kAnnotText},
        [&](Core::TextAnnotation& note) -> int32_t {
            // Only the low byte decides: 1 and 0x101 open the note, 0 and 0x100 close it.
            // PDPopupAnnotSetOpen reads its argument in the same way.
            note.SetOpen((open & 0xFF) != 0);
            note.Touch();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDTextAnnotIsOpen(PDAnnot annot, PDBool* out)
{
    return OnKind<Core::TextAnnotation>("PDTextAnnotIsOpen", annot, {Core::kAnnotText},
        [&](Core::TextAnnotation& note) -> int32_t {
            // The pointer is tested inside the lambda, so OnKind has already dealt with the
            // annotation handle by then.
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = note.IsOpen() ? 1 : 0;
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDPopupAnnotIsOpen(PDAnnot annot, PDBool* out)
{
    return OnKind<Core::PopupAnnotation>("PDPopupAnnotIsOpen", annot, {Core::kAnnotPopup},
        [&](Core::PopupAnnotation& popup) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = popup.IsOpen() ? 1 : 0;
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDPopupAnnotSetOpen(PDAnnot annot, int32_t open)
{
    return OnKind<Core::PopupAnnotation>("PDPopupAnnotSetOpen", annot, {Core::kAnnotPopup},
        [&](Core::PopupAnnotation& popup) -> int32_t {
            popup.SetOpen((open & 0xFF) != 0);
            return PD_OK;
        });
}

} // namespace Docgraph

// What the module sets up while it loads, in this order: the name atoms
// and the four service registrations. The registration list is read from
// its head, so the services are listed DocgraphService, PDEWriteService,
// PDEReadService, AcroFormService.
#include "Common/HFTServices.h"
#include "Common/NameAtoms.h"

#include <service-common/Registration.h>

#include <atom/atom.h>

namespace Docgraph {

NameAtom::NameAtom(const char* text) noexcept : name(text)
{
    // The service's failure code is not checked: a failed lookup keeps -1.
    SLGetAtomFromString(text, &atom);
}

namespace Atoms {
const NameAtom Btn{"Btn"}, Tx{"Tx"}, Ch{"Ch"}, Sig{"Sig"};
} // namespace Atoms

} // namespace Docgraph

SO_REGISTER_SERVICE("AcroFormService", Docgraph::AcroFormHFTService);

namespace Docgraph::Atoms {
namespace {
const NameAtom GoTo{"GoTo"}, GoToR{"GoToR"}, GoToE{"GoToE"}, Launch{"Launch"}, Thread{"Thread"}, URI{"URI"},
    Sound{"Sound"}, Movie{"Movie"}, Hide{"Hide"}, Named{"Named"}, SubmitForm{"SubmitForm"}, ResetForm{"ResetForm"},
    ImportData{"ImportData"}, JavaScript{"JavaScript"}, SetOCGState{"SetOCGState"}, Rendition{"Rendition"},
    Trans{"Trans"}, GoTo3DView{"GoTo3DView"};
const NameAtom Text{"Text"}, Highlight{"Highlight"}, Underline{"Underline"}, Squiggly{"Squiggly"},
    StrikeOut{"StrikeOut"}, Link{"Link"}, Popup{"Popup"}, Widget{"Widget"}, Stamp{"Stamp"}, Ink{"Ink"}, Line{"Line"},
    PolyLine{"PolyLine"}, Polygon{"Polygon"}, Square{"Square"}, Circle{"Circle"}, TrapNet{"TrapNet"}, Caret{"Caret"},
    Redact{"Redact"};
} // namespace
const NameAtom* const kActionTypes[18] = {&GoTo, &GoToR, &GoToE, &Launch, &Thread, &URI, &Sound, &Movie, &Hide, &Named,
    &SubmitForm, &ResetForm, &ImportData, &JavaScript, &SetOCGState, &Rendition, &Trans, &GoTo3DView};
const NameAtom* const kAnnotSubtypes[18] = {&Text, &Highlight, &Underline, &Squiggly, &StrikeOut, &Link, &Popup,
    &Widget, &Stamp, &Ink, &Line, &PolyLine, &Polygon, &Square, &Circle, &TrapNet, &Caret, &Redact};
const NameAtom Default{"Default"}, URL{"URL"};
} // namespace Docgraph::Atoms

SO_REGISTER_SERVICE("PDEReadService", Docgraph::PDEReadHFTService);
SO_REGISTER_SERVICE("PDEWriteService", Docgraph::PDEWriteHFTService);
SO_REGISTER_SERVICE("DocgraphService", Docgraph::DocgraphHFTService);

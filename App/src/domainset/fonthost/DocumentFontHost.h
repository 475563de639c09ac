// `BLDocumentFontHost`: the font host a document makes for itself and
// hands out through its GetFontHost entry.
#pragma once
#include <bl/FontHost.h>

#include <ZURA/HFTTypes.h>

#include <service-common/BasicServiceObjectPtr.h>

namespace domainset {

// The selection a new host starts with, from the "Fonts" options: the atom
// of "Default Font Family" (-1 when it gives none), "Default Font Format"
// when it is 0 or 1 and 1 otherwise, style 0, "Default Font Size", colour
// 0xFF000000. Raises what the options object raises.
BLFontHostApi::SelectedFont InitialSelectedFont();

// A new font host (one reference) for `document`, which it lists the fonts
// of through `docgraph`, the document table. The host does not hold the
// document: the document releases its host before the handle goes.
SODetails::BasicServiceObjectPtr CreateDocumentFontHost(PDDoc document, HFTTable docgraph,
    const BLFontHostApi::SelectedFont& initial);
// The same, starting from InitialSelectedFont().
SODetails::BasicServiceObjectPtr CreateDocumentFontHost(PDDoc document, HFTTable docgraph);

} // namespace domainset

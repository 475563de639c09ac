// "BLPDAnnotService": the registry of annotation handlers by subtype, the
// painter of annotations' appearances, and the maker of popup-note contexts.
#pragma once
#include <bl/details/Controllers.h>

#include <service-common/BasicServiceObjectPtr.h>

namespace domainflow {

SODetails::BasicServiceObjectPtr CreateAnnotService();

// The handlers, one new object each.
SODetails::BasicServiceObjectPtr CreateUnknownAnnotHandler();
SODetails::BasicServiceObjectPtr CreateLinkAnnotHandler();
SODetails::BasicServiceObjectPtr CreateMarkupAnnotHandler();

// A popup-note context of a markup annotation; throws 3 "Bad param" for a
// missing part and the table's code when the note cannot be read.
SODetails::BasicServiceObjectPtr CreatePopupContext(const BLPDAnnotServiceApi::PopupAnnotationContextParams& params);

// The appearance transform that maps an appearance box onto an annotation
// rectangle: {sx, 0, 0, sy, e, f}.
struct AppearanceFit {
    float sx, sy, e, f;
};
AppearanceFit FitAppearance(const SLRectF& rect, float boxLeft, float boxBottom, float boxRight, float boxTop);

} // namespace domainflow

// The entry of "PreviewerSwitch": SwitchPreviewers turns the suite's PDF
// previewers on or off through the background service.
#pragma once
#include <service-common/SlotLists.h>

#define PREVIEWER_SWITCH_SLOTS(X) X(0, SwitchPreviewers, ENTRY, (bool enable))

namespace PreviewerSwitchApi {
SO_DECLARE_SLOTS("PreviewerSwitch", PREVIEWER_SWITCH_SLOTS)
} // namespace PreviewerSwitchApi

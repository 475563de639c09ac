// The slot constants, entry types, typed calls and service interfaces of the
// UI's frames: "UIRootFrameFactory" and "UIRootFrame" (ui/UIService.h),
// made from their lists.
#pragma once
#include <ui/UIService.h>

#include <service-common/SlotLists.h>

namespace ui_abi {
namespace root_frame_factory {
SO_DECLARE_SLOTS("UIRootFrameFactory", UI_ROOT_FRAME_FACTORY_SLOTS)
} // namespace root_frame_factory
namespace root_frame {
SO_DECLARE_SLOTS("UIRootFrame", UI_ROOT_FRAME_SLOTS)
} // namespace root_frame
} // namespace ui_abi

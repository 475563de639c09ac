// The slot constants, entry types, typed calls and service interfaces of the
// UI and its frames: "UIService", "UIRootFrameFactory" and "UIRootFrame"
// (ui/UIService.h), and
// the embedded main frame's "MainFrameModel" and "UIMainFrameWnd"
// (ui/MainFrameAx.h), made from their lists.
#pragma once
#include <ui/MainFrameAx.h>
#include <ui/UIService.h>

#include <service-common/SlotLists.h>

namespace ui_abi {
namespace service {
SO_DECLARE_SLOTS("UIService", UI_SERVICE_SLOTS)
} // namespace service
namespace root_frame_factory {
SO_DECLARE_SLOTS("UIRootFrameFactory", UI_ROOT_FRAME_FACTORY_SLOTS)
} // namespace root_frame_factory
namespace root_frame {
SO_DECLARE_SLOTS("UIRootFrame", UI_ROOT_FRAME_SLOTS)
} // namespace root_frame
namespace main_frame_model {
SO_DECLARE_SLOTS("MainFrameModel", MAIN_FRAME_MODEL_SLOTS)
} // namespace main_frame_model
namespace main_frame_wnd {
SO_DECLARE_SLOTS("UIMainFrameWnd", UI_MAIN_FRAME_WND_SLOTS)
} // namespace main_frame_wnd
} // namespace ui_abi

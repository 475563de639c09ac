// The slot constants, entry types, typed calls and service interfaces of
// "UIEngine", "UIWnd", "UILoop", "UIHandler" and "UIWndCreationStrategy",
// made from their lists (ui/UIEngine.h).
#pragma once
#include <ui/UIEngine.h>

#include <service-common/SlotLists.h>

namespace ui_engine_abi {
namespace engine {
SO_DECLARE_SLOTS("UIEngine", UI_ENGINE_SLOTS)
} // namespace engine
namespace window {
SO_DECLARE_SLOTS("UIWnd", UI_WND_SLOTS)
} // namespace window
namespace loop {
SO_DECLARE_SLOTS("UILoop", UI_LOOP_SLOTS)
} // namespace loop
namespace handler {
SO_DECLARE_SLOTS("UIHandler", UI_HANDLER_SLOTS)
} // namespace handler
namespace strategy {
SO_DECLARE_SLOTS("UIWndCreationStrategy", UI_WND_CREATION_STRATEGY_SLOTS)
} // namespace strategy
} // namespace ui_engine_abi

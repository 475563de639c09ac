// The slot constants, entry types, typed calls and service interfaces of
// "UIEngine", "UILoop" and "UIHandler", made from their lists (ui/UIEngine.h).
#pragma once
#include <ui/UIEngine.h>

#include <service-common/SlotLists.h>

namespace ui_engine_abi {
namespace engine {
SO_DECLARE_SLOTS("UIEngine", UI_ENGINE_SLOTS)
} // namespace engine
namespace loop {
SO_DECLARE_SLOTS("UILoop", UI_LOOP_SLOTS)
} // namespace loop
namespace handler {
SO_DECLARE_SLOTS("UIHandler", UI_HANDLER_SLOTS)
} // namespace handler
} // namespace ui_engine_abi

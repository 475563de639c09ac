// The slot constants, entry types, typed calls and service interface of
// "UISplashModel", made from its list (ui/UIService.h).
#pragma once
#include <ui/UIService.h>

#include <service-common/SlotLists.h>

namespace ui_abi::splash {
SO_DECLARE_SLOTS("UISplashModel", UI_SPLASH_MODEL_SLOTS)
} // namespace ui_abi::splash

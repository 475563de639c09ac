// The slot constants, entry types, typed calls and service interface of
// "UIHost", made from its list (ui/UIHost.h).
#pragma once
#include <ui/UIHost.h>

#include <service-common/SlotLists.h>

namespace ui_host {
SO_DECLARE_SLOTS("UIHost", UI_HOST_SLOTS)
} // namespace ui_host

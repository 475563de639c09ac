// The slot constants, entry types, typed calls and service interface of
// "PluginsManager", made from its list (plugins/PluginsManager.h).
#pragma once
#include <plugins/PluginsManager.h>

#include <service-common/SlotLists.h>

namespace plugins_abi {
SO_DECLARE_SLOTS("PluginsManager", PLUGINS_MANAGER_SLOTS)
// The entry type of the steps Unload, Initialize and Deinitialize.
using StepFn = UnloadFn;
} // namespace plugins_abi

// The "PluginsManager" service: finds, loads, initialises, de-initialises
// and unloads the plug-in modules of the desktop program.
#pragma once
#include <platform/abi.h>

#include <cstdint>

struct ServiceObject;

namespace plugins_abi {

enum Entry : uint32_t {
    kLoad = 0,         // (pending value of kPending, null)
    kUnload = 1,       // ()
    kInitialize = 2,   // ()
    kDeinitialize = 3, // ()
    kPending = 10,     // (out pointer-sized value): 0 when there is nothing to load
};

using LoadFn = int32_t(SL_STDCALL*)(ServiceObject* manager, uintptr_t pending, void* reserved);
using StepFn = int32_t(SL_STDCALL*)(ServiceObject* manager);
using PendingFn = int32_t(SL_STDCALL*)(ServiceObject* manager, uintptr_t* pending);

} // namespace plugins_abi

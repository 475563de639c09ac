// The "UIService" service: the user interface of the desktop program, an
// outside engine. The host calls entry k only when the table size exceeds
// 4 x k; statuses 0, 1 and 9 are success.
#pragma once
#include <platform/abi.h>

#include <cstdint>

struct ServiceObject;

namespace ui_abi {

// A frame the service made; 0 is no frame.
using FrameHandle = uintptr_t;

// What entry 6 opens in the new main frame.
struct MainFrameDocuments {
    const char16_t* const* paths; // zero-terminated UTF-16 paths
    uint32_t count;
    uint8_t newDocument; // 1: also (or only) a new document
};

enum UIServiceEntry : uint32_t {
    kSplashFrameFactory = 1,    // (out factory)
    kMainFrameFactory = 2,      // (out factory)
    kUpdaterFrameFactory = 3,   // (out factory)
    kStartPageFrameFactory = 4, // (out factory)
    kCreateFrame = 5,           // (factory, out frame handle)
    kCreateMainFrame = 6,       // (factory, out frame handle, documents)
    kShowFrame = 7,             // (frame handle)
    kMessageLoop = 8,           // (1): returns when the UI has finished
    kRootFrame = 11,            // (frame handle, out UIRootFrame)
};

using GetFactoryFn = int32_t(SL_STDCALL*)(ServiceObject* service, ServiceObject** factory);
using CreateFrameFn = int32_t(SL_STDCALL*)(ServiceObject* service, ServiceObject* factory, FrameHandle* frame);
using CreateMainFrameFn = int32_t(SL_STDCALL*)(ServiceObject* service, ServiceObject* factory, FrameHandle* frame,
    const MainFrameDocuments* documents);
using ShowFrameFn = int32_t(SL_STDCALL*)(ServiceObject* service, FrameHandle frame);
using MessageLoopFn = int32_t(SL_STDCALL*)(ServiceObject* service, int32_t mode);
using RootFrameFn = int32_t(SL_STDCALL*)(ServiceObject* service, FrameHandle frame, ServiceObject** root);

// "UIRootFrameFactory".
enum FrameFactoryEntry : uint32_t { kFactoryCreate = 0, kFactoryPushParam = 1 };
using FactoryCreateFn = int32_t(SL_STDCALL*)(ServiceObject* factory, FrameHandle* frame);
using FactoryPushParamFn = int32_t(SL_STDCALL*)(ServiceObject* factory, const char* name, int32_t value);

// "UIRootFrame".
enum RootFrameEntry : uint32_t {
    kRootPushParam = 0,
    kRootInitialize = 1,
    kRootGetUIWndPtr = 2,
    kRootGetWindowHandle = 3,
    kRootShow = 4,
    kRootClose = 5,    // ()
    kRootGetModel = 6, // (out model): the splash model of a splash frame
};
using RootCloseFn = int32_t(SL_STDCALL*)(ServiceObject* root);
using RootGetModelFn = int32_t(SL_STDCALL*)(ServiceObject* root, ServiceObject** model);

} // namespace ui_abi

// "UISplashModel", the start-up window's progress: Begin shows it,
// SetActionTitle names the step under way, Finish closes it. Its typed
// calls and table: support-proxy/SplashModelSlots.h.
#define UI_SPLASH_MODEL_SLOTS(X)                                                                                       \
    X(0, Begin, ENTRY, ())                                                                                             \
    X(1, SetActionTitle, ENTRY, (const char16_t* title))                                                               \
    X(2, Finish, ENTRY, ())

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

// What the UI service passes to a root frame's Initialize.
struct RootFrameInitCtx {
    uint32_t parentWindow;
    uint32_t reserved1;
    uint32_t reserved2;
    uint32_t reserved3;
    uint32_t threadId; // the thread the frame lives on
    uint32_t reserved4;
};

} // namespace ui_abi

// "UIRootFrameFactory": Create makes a root frame; PushParam hands it a
// named parameter by a pointer to its value (the updater's "silent-mode"
// points at a 32-bit 1). Its typed calls and table:
// support-proxy/UIFrameSlots.h.
#define UI_ROOT_FRAME_FACTORY_SLOTS(X)                                                                                 \
    X(0, Create, ENTRY, (ServiceObject * *frame))                                                                      \
    X(1, PushParam, ENTRY, (const char* name, const void* value))

// "UIRootFrame", a frame of the UI: PushParam as the factory's, Initialize
// with the UI service's context, the frame's engine window and its window
// handle, Show, Close (ends a splash frame) and GetModel (the splash model
// of a splash frame, the main frame's model of an embedded main frame).
#define UI_ROOT_FRAME_SLOTS(X)                                                                                         \
    X(0, PushParam, ENTRY, (const char* name, const void* value))                                                      \
    X(1, Initialize, ENTRY, (const ui_abi::RootFrameInitCtx* context))                                                 \
    X(2, GetUIWndPtr, ENTRY, (ServiceObject * *window))                                                                \
    X(3, GetWindowHandle, ENTRY, (uint32_t * handle))                                                                  \
    X(4, Show, ENTRY, ())                                                                                              \
    X(5, Close, ENTRY, ())                                                                                             \
    X(6, GetModel, ENTRY, (ServiceObject * *model))

// "UISplashModel", the start-up window's progress: Begin shows it,
// SetActionTitle names the step under way, Finish closes it. Its typed
// calls and table: support-proxy/SplashModelSlots.h.
#define UI_SPLASH_MODEL_SLOTS(X)                                                                                       \
    X(0, Begin, ENTRY, ())                                                                                             \
    X(1, SetActionTitle, ENTRY, (const char16_t* title))                                                               \
    X(2, Finish, ENTRY, ())

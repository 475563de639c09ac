// The "UIService" service: the user interface of the desktop program, an
// outside engine, and the frames it makes. The host calls entry k only when
// the table size exceeds 4 x k; statuses 0, 1 and 9 are success. Each
// interface is a list X(slot, Name, kind, (parameters after the object));
// support-proxy/UIFrameSlots.h makes the typed calls and tables from them.
#pragma once
#include <platform/abi.h>

#include <cstdint>

struct ServiceObject;

namespace ui_abi {

// A frame the service made; 0 is no frame.
using FrameHandle = uintptr_t;

// What CreateMainFrame opens in the new main frame.
struct MainFrameDocuments {
    const char16_t* const* paths; // zero-terminated UTF-16 paths
    uint32_t count;
    uint8_t newDocument; // 1: also (or only) a new document
};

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

// "UIService": the factories of the splash, main, updater and start-page
// frames ("UIRootFrameFactory" objects); CreateFrame makes a frame from a
// factory, CreateMainFrame a main frame that opens the paths (or a new
// document when the flag is set); ShowFrame shows a frame; MessageLoop (1)
// returns when the UI has finished; RootFrame answers a frame's
// "UIRootFrame".
#define UI_SERVICE_SLOTS(X)                                                                                            \
    X(0, Reserved0, RESERVED, ())                                                                                      \
    X(1, SplashFrameFactory, ENTRY, (ServiceObject * *factory))                                                        \
    X(2, MainFrameFactory, ENTRY, (ServiceObject * *factory))                                                          \
    X(3, UpdaterFrameFactory, ENTRY, (ServiceObject * *factory))                                                       \
    X(4, StartPageFrameFactory, ENTRY, (ServiceObject * *factory))                                                     \
    X(5, CreateFrame, ENTRY, (ServiceObject * factory, ui_abi::FrameHandle * frame))                                   \
    X(6, CreateMainFrame, ENTRY,                                                                                       \
        (ServiceObject * factory, ui_abi::FrameHandle * frame, const ui_abi::MainFrameDocuments* documents))           \
    X(7, ShowFrame, ENTRY, (ui_abi::FrameHandle frame))                                                                \
    X(8, MessageLoop, ENTRY, (int32_t mode))                                                                           \
    X(9, Reserved9, RESERVED, ())                                                                                      \
    X(10, Reserved10, RESERVED, ())                                                                                    \
    X(11, RootFrame, ENTRY, (ui_abi::FrameHandle frame, ServiceObject * *root))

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

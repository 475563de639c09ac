// The main frame an embedding host asks the UI for: the factory
// "UIMainFrameFactoryAx", the root frame it makes (the "UIRootFrame" entries
// of ui/UIService.h), the frame's model, the model's splash model and the
// frame's window object. Entries are numbered from the first method; a caller
// calls entry k only when the table size exceeds 4 x k; statuses 0, 1 and 9
// are success.
#pragma once
#include <platform/abi.h>
#include <ui/UIService.h>

#include <cstdint>

struct ServiceObject;

namespace ui_abi {

inline constexpr const char* kMainFrameFactoryAxName = "UIMainFrameFactoryAx";
// The parameter a host pushes before Initialize: 1 while the host's
// application still starts, 2 once it has started. A frame made in mode 1
// keeps its open requests until the application says its UI is initialised.
inline constexpr const char* kMainFrameModeParam = "UIMainFrameMode";
// The interface name whose sequence hash the model's GetInterface answers
// with the splash model.
inline constexpr const char* kSplashModelInterface = "UISplashModel";

// An open request for the model's OpenRequest; the strings belong to the caller
// and live until the call returns.
struct MainFrameOpenRequestRecord {
    const char16_t* path;
    uint8_t flag1;
    uint8_t flag2;
    const char16_t* text;
};

} // namespace ui_abi

// "MainFrameModel", the main frame's model: FrameWindowKnown once the host
// knows the frame's window, GetEngineWindow the frame's window object,
// GetInterface an object by the sequence hash of its interface name (that of
// kSplashModelInterface answers the splash model), OpenRequest an open
// request (0 accepted). Its typed calls and table: support-proxy/UIFrameSlots.h.
#define MAIN_FRAME_MODEL_SLOTS(X)                                                                                      \
    X(0, FrameWindowKnown, ENTRY, ())                                                                                  \
    X(1, Reserved1, RESERVED, ())                                                                                      \
    X(2, Reserved2, RESERVED, ())                                                                                      \
    X(3, Reserved3, RESERVED, ())                                                                                      \
    X(4, Reserved4, RESERVED, ())                                                                                      \
    X(5, Reserved5, RESERVED, ())                                                                                      \
    X(6, Reserved6, RESERVED, ())                                                                                      \
    X(7, Reserved7, RESERVED, ())                                                                                      \
    X(8, GetEngineWindow, ENTRY, (ServiceObject * *window))                                                            \
    X(9, GetInterface, ENTRY, (uint32_t interfaceId, ServiceObject * *object))                                         \
    X(10, Reserved10, RESERVED, ())                                                                                    \
    X(11, Reserved11, RESERVED, ())                                                                                    \
    X(12, Reserved12, RESERVED, ())                                                                                    \
    X(13, Reserved13, RESERVED, ())                                                                                    \
    X(14, Reserved14, RESERVED, ())                                                                                    \
    X(15, OpenRequest, ENTRY, (const ui_abi::MainFrameOpenRequestRecord* request))

// "UIMainFrameWnd", the frame's window object: Close (code 1 from the
// frame's owner) and GetWindowHandle.
#define UI_MAIN_FRAME_WND_SLOTS(X)                                                                                     \
    X(0, Reserved0, RESERVED, ())                                                                                      \
    X(1, Reserved1, RESERVED, ())                                                                                      \
    X(2, Reserved2, RESERVED, ())                                                                                      \
    X(3, Reserved3, RESERVED, ())                                                                                      \
    X(4, Reserved4, RESERVED, ())                                                                                      \
    X(5, Reserved5, RESERVED, ())                                                                                      \
    X(6, Reserved6, RESERVED, ())                                                                                      \
    X(7, Reserved7, RESERVED, ())                                                                                      \
    X(8, Reserved8, RESERVED, ())                                                                                      \
    X(9, Reserved9, RESERVED, ())                                                                                      \
    X(10, Reserved10, RESERVED, ())                                                                                    \
    X(11, Reserved11, RESERVED, ())                                                                                    \
    X(12, Reserved12, RESERVED, ())                                                                                    \
    X(13, Reserved13, RESERVED, ())                                                                                    \
    X(14, Reserved14, RESERVED, ())                                                                                    \
    X(15, Close, ENTRY, (int32_t code))                                                                                \
    X(16, Reserved16, RESERVED, ())                                                                                    \
    X(17, Reserved17, RESERVED, ())                                                                                    \
    X(18, GetWindowHandle, ENTRY, (uint32_t * handle))

// The entries of the UI engine that the start page and the viewer call: the
// "UIEngine" service object, its window and loop objects, the window event
// table a view hands a window, the page handler a window drives and the
// window-creation strategy a window is made through. Entries are numbered
// from the first method of each object; a caller calls an entry only when
// the object's table covers it, and a status other than 0, 1 and 9 raises
// the callee's last error.
//
// Elements of a loaded page are handles that live as long as the window's
// page; the element operations are entries of the window that shows the
// page. Texts of the element operations are UTF-8.
#pragma once
#include <platform/abi.h>

#include <cstdint>

struct ServiceObject;

namespace ui_engine_abi {

using UIElement = void*;

// "UIEngine": X(slot, Name, kind, (parameters after the object)).
// LoadArchive reads the archive resource of a type and name of the module
// at an address (none when the module has no such resource);
// RegisterArchive adds an archive to those pages are found in; WindowEngine
// answers what a new window takes in its SetEngine; TranslateAccelerator
// answers whether a message was an accelerator the engine handled.
// support-proxy/UIEngineSlots.h makes the typed calls and tables.
#define UI_ENGINE_SLOTS(X)                                                                                             \
    X(0, CreateWindow, ENTRY, (ServiceObject * *window))                                                               \
    X(1, Reserved1, RESERVED, ())                                                                                      \
    X(2, Reserved2, RESERVED, ())                                                                                      \
    X(3, LoadArchive, ENTRY,                                                                                           \
        (const void* moduleAddress, const char16_t* name, const char16_t* type, ServiceObject** archive))              \
    X(4, Reserved4, RESERVED, ())                                                                                      \
    X(5, Reserved5, RESERVED, ())                                                                                      \
    X(6, RegisterArchive, ENTRY, (ServiceObject * archive))                                                            \
    X(7, Reserved7, RESERVED, ())                                                                                      \
    X(8, Reserved8, RESERVED, ())                                                                                      \
    X(9, Reserved9, RESERVED, ())                                                                                      \
    X(10, DefaultStrategy, ENTRY, (ServiceObject * *strategy))                                                         \
    X(11, Reserved11, RESERVED, ())                                                                                    \
    X(12, Reserved12, RESERVED, ())                                                                                    \
    X(13, Reserved13, RESERVED, ())                                                                                    \
    X(14, Reserved14, RESERVED, ())                                                                                    \
    X(15, Reserved15, RESERVED, ())                                                                                    \
    X(16, WindowEngine, ENTRY, (ServiceObject * *object))                                                              \
    X(17, Reserved17, RESERVED, ())                                                                                    \
    X(18, Reserved18, RESERVED, ())                                                                                    \
    X(19, Reserved19, RESERVED, ())                                                                                    \
    X(20, Reserved20, RESERVED, ())                                                                                    \
    X(21, Reserved21, RESERVED, ())                                                                                    \
    X(22, TranslateAccelerator, ENTRY, (uint32_t message, int32_t * handled))

// Called once per element; a non-zero result stops the walk.
using ElementSink = int32_t(SL_STDCALL*)(void* context, UIElement element);
using TextSink = void(SL_STDCALL*)(void* context, const char* text, uint32_t length);
struct UIWndInitializeCtx;

// An engine window ("UIWnd"): Loop hands out its loop object, RootElement
// the root of its page (null before one is loaded); Attach takes a window
// event table and its context, Detach ends it; SetEngine takes what the
// engine's WindowEngine answers; Initialize loads the page; Close takes a
// code; Handle answers the window handle, Alive 0 or 1, Ready the page's
// state; AttachHandler takes a "UIHandler"; SendMessage sends a window
// message. The element operations work on the window's page (a null scope
// is the page; a null attribute value removes the attribute); Click clicks
// the first element a selector matches and SetLocale changes the media
// variable "locale", for drivers without a screen. Its typed calls and
// table: support-proxy/UIEngineSlots.h.
#define UI_WND_SLOTS(X)                                                                                                \
    X(0, Reserved0, RESERVED, ())                                                                                      \
    X(1, Loop, ENTRY, (ServiceObject * *loop))                                                                         \
    X(2, Reserved2, RESERVED, ())                                                                                      \
    X(3, RootElement, ENTRY, (UIElement * element))                                                                    \
    X(4, Attach, ENTRY, (const void* table, void* context))                                                            \
    X(5, Detach, ENTRY, (void* context))                                                                               \
    X(6, SetEngine, ENTRY, (ServiceObject * engine))                                                                   \
    X(7, Initialize, ENTRY, (const UIWndInitializeCtx* context))                                                       \
    X(8, Show, ENTRY, ())                                                                                              \
    X(9, Minimize, ENTRY, ())                                                                                          \
    X(10, Reserved10, RESERVED, ())                                                                                    \
    X(11, Reserved11, RESERVED, ())                                                                                    \
    X(12, Reserved12, RESERVED, ())                                                                                    \
    X(13, Reserved13, RESERVED, ())                                                                                    \
    X(14, Reserved14, RESERVED, ())                                                                                    \
    X(15, Close, ENTRY, (uint32_t code))                                                                               \
    X(16, Reserved16, RESERVED, ())                                                                                    \
    X(17, Reserved17, RESERVED, ())                                                                                    \
    X(18, Handle, ENTRY, (uint32_t * handle))                                                                          \
    X(19, Reserved19, RESERVED, ())                                                                                    \
    X(20, Reserved20, RESERVED, ())                                                                                    \
    X(21, Reserved21, RESERVED, ())                                                                                    \
    X(22, Reserved22, RESERVED, ())                                                                                    \
    X(23, Reserved23, RESERVED, ())                                                                                    \
    X(24, Alive, ENTRY, (int32_t * alive))                                                                             \
    X(25, Reserved25, RESERVED, ())                                                                                    \
    X(26, Reserved26, RESERVED, ())                                                                                    \
    X(27, Reserved27, RESERVED, ())                                                                                    \
    X(28, Reserved28, RESERVED, ())                                                                                    \
    X(29, Ready, ENTRY, (uint32_t * ready))                                                                            \
    X(30, Reserved30, RESERVED, ())                                                                                    \
    X(31, Reserved31, RESERVED, ())                                                                                    \
    X(32, AttachHandler, ENTRY, (ServiceObject * handler))                                                             \
    X(33, Reserved33, RESERVED, ())                                                                                    \
    X(34, Reserved34, RESERVED, ())                                                                                    \
    X(35, Reserved35, RESERVED, ())                                                                                    \
    X(36, Reserved36, RESERVED, ())                                                                                    \
    X(37, Reserved37, RESERVED, ())                                                                                    \
    X(38, Reserved38, RESERVED, ())                                                                                    \
    X(39, SendMessage, ENTRY, (uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t * result))                \
    X(40, SelectElements, ENTRY, (UIElement scope, const char* selector, ElementSink sink, void* context))             \
    X(41, MatchElement, ENTRY, (UIElement element, const char* selector, int32_t* matched))                            \
    X(42, GetElementAttribute, ENTRY,                                                                                  \
        (UIElement element, const char* name, TextSink sink, void* context, int32_t* present))                         \
    X(43, SetElementAttribute, ENTRY, (UIElement element, const char* name, const char* value))                        \
    X(44, GetElementState, ENTRY, (UIElement element, uint32_t * state))                                               \
    X(45, SetElementState, ENTRY, (UIElement element, uint32_t set, uint32_t clear))                                   \
    X(46, GetElementText, ENTRY, (UIElement element, TextSink sink, void* context))                                    \
    X(47, SetElementText, ENTRY, (UIElement element, const char* text))                                                \
    X(48, SetElementStyle, ENTRY, (UIElement element, const char* name, const char* value))                            \
    X(49, CallElementMethod, ENTRY, (UIElement element, const char* method, const char* argument, int32_t* handled))   \
    X(50, FrameDocuments, ENTRY, (UIElement element, ElementSink sink, void* context))                                 \
    X(51, Click, ENTRY, (const char* selector, int32_t* found))                                                        \
    X(52, SetLocale, ENTRY, (const char* locale))

// Element state bits.
inline constexpr uint32_t kStateChecked = 0x40;

// Window messages the views send through entry 39.
inline constexpr uint32_t kWmSetIcon = 0x80;
inline constexpr uintptr_t kIconSmall = 0, kIconBig = 1;

// A window's loop object ("UILoop"): ThreadId answers the thread the loop
// runs on; End ends it.
#define UI_LOOP_SLOTS(X)                                                                                               \
    X(0, Reserved0, RESERVED, ())                                                                                      \
    X(1, Reserved1, RESERVED, ())                                                                                      \
    X(2, ThreadId, ENTRY, (uint32_t * thread))                                                                         \
    X(3, Reserved3, RESERVED, ())                                                                                      \
    X(4, Reserved4, RESERVED, ())                                                                                      \
    X(5, Reserved5, RESERVED, ())                                                                                      \
    X(6, Reserved6, RESERVED, ())                                                                                      \
    X(7, Reserved7, RESERVED, ())                                                                                      \
    X(8, Reserved8, RESERVED, ())                                                                                      \
    X(9, Reserved9, RESERVED, ())                                                                                      \
    X(10, Reserved10, RESERVED, ())                                                                                    \
    X(11, End, ENTRY, ())

// What a window's initialise entry receives.
struct UIWndInitializeCtx {
    uint32_t reserved;            // 0
    const char16_t* resourcePath; // the page, relative to the registered archives
    ServiceObject* strategy;      // UIWndCreationStrategy, may be null
};

// The window event table ("WNSB"): 43 callbacks, each taking the view
// (the context given with the table) first.
inline constexpr uint32_t kWindowEventTableTag = 0x42534E57;
inline constexpr uint32_t kWindowEventCount = 43;
struct WindowEventTable {
    uint32_t tag;  // kWindowEventTableTag
    uint32_t size; // sizeof(WindowEventTable): 184
    void* callbacks[kWindowEventCount];
    uint32_t endMarker; // 0x54464F45
};
static_assert(sizeof(void*) != 4 || sizeof(WindowEventTable) == 184);
enum WindowEvent : uint32_t {
    kEventQueryObject = 0,       // (view, out int32 found, interface id, out object)
    kEventTranslate = 1,         // (view, int32 flag)
    kEventBrandTexts = 2,        // (view)
    kEventCreated = 4,           // (view, window handle, creation data)
    kEventTitle = 5,             // (view)
    kEventMaximized = 8,         // (view, a, b)
    kEventRestored = 10,         // (view, a, b)
    kEventShadeOn = 17,          // (view, a, b)
    kEventShadeOff = 18,         // (view, a, b)
    kEventForget = 19,           // (view)
    kEventDestroyed = 21,        // (view)
    kEventDocumentComplete = 30, // (view, a)
};
using EventQueryObjectFn = void(SL_STDCALL*)(void* view, int32_t* found, uint32_t interfaceId, ServiceObject** out);
using EventFlagFn = void(SL_STDCALL*)(void* view, int32_t flag);
using EventViewFn = void(SL_STDCALL*)(void* view);
using EventCreatedFn = void(SL_STDCALL*)(void* view, uint32_t window, void* creationData);
using EventTwoFn = void(SL_STDCALL*)(void* view, uintptr_t a, uintptr_t b);
using EventOneFn = void(SL_STDCALL*)(void* view, uintptr_t a);

// A page handler ("UIHandler"): GetElementAttachedTo answers the element
// it is attached to, GetSubscribedEvents the kinds of events it takes
// (kHandlerBehaviorEvents); HandleEvent takes a behaviour event; Attached
// and Detached follow the window; OnLocaleChanged tells it the locale
// changed. The other slots take what a handler of this system ignores.
#define UI_HANDLER_SLOTS(X)                                                                                            \
    X(0, GetElementAttachedTo, ENTRY, (UIElement * element))                                                           \
    X(1, GetSubscribedEvents, ENTRY, (uint32_t * events))                                                              \
    X(2, HandleMouse, RESERVED, ())                                                                                    \
    X(3, HandleKey, RESERVED, ())                                                                                      \
    X(4, HandleFocus, RESERVED, ())                                                                                    \
    X(5, HandleTimer, RESERVED, ())                                                                                    \
    X(6, HandleSize, RESERVED, ())                                                                                     \
    X(7, HandleScroll, RESERVED, ())                                                                                   \
    X(8, HandleDraw, RESERVED, ())                                                                                     \
    X(9, HandleMethodCall, RESERVED, ())                                                                               \
    X(10, HandleScriptCall, RESERVED, ())                                                                              \
    X(11, HandleEvent, ENTRY, (const BehaviorEventParams* params))                                                     \
    X(12, HandleDataArrived, RESERVED, ())                                                                             \
    X(13, HandleGesture, RESERVED, ())                                                                                 \
    X(14, HandleExchange, RESERVED, ())                                                                                \
    X(15, Attached, ENTRY, (ServiceObject * window, UIElement element))                                                \
    X(16, Detached, ENTRY, ())                                                                                         \
    X(17, OnDocumentComplete, RESERVED, ())                                                                            \
    X(18, OnInplacePluginsInitialized, RESERVED, ())                                                                   \
    X(19, OnInitComplete, RESERVED, ())                                                                                \
    X(20, OnLocaleChanged, ENTRY, ())
inline constexpr uint32_t kHandlerBehaviorEvents = 0x100;
struct BehaviorEventParams {
    uint32_t code; // 0 a button click, 0x91 an element expanded; phase bits above
    UIElement target;
    UIElement source;
    uintptr_t reason;
};
inline constexpr uint32_t kBehaviorButtonClick = 0;
inline constexpr uint32_t kBehaviorElementExpanded = 0x91;

struct WndRegisterCtx {
    const char16_t* className; // may be null: the strategy's own
    const void* instance;
    uintptr_t largeIcon, smallIcon, cursor;
    const void* windowProc;
};
struct WndCreateCtx {
    uint32_t parent;
    const void* instance;
    const char16_t* className;  // may be null
    const char16_t* windowName; // may be null
    void* creationParameter;
};

// A window-creation strategy ("UIWndCreationStrategy"): the window's class
// and window names, styles, position and size, each read and set; Register
// registers the window class, Create makes the window (out its handle) and
// SetDefaultPosition places it with a proposed size. Its typed calls and
// table: support-proxy/UIEngineSlots.h.
#define UI_WND_CREATION_STRATEGY_SLOTS(X)                                                                              \
    X(0, GetClassName, ENTRY, (const char16_t** name))                                                                 \
    X(1, GetWindowName, ENTRY, (const char16_t** name))                                                                \
    X(2, GetStyle, ENTRY, (uint32_t * style))                                                                          \
    X(3, GetExStyle, ENTRY, (uint32_t * style))                                                                        \
    X(4, GetClassStyle, ENTRY, (uint32_t * style))                                                                     \
    X(5, GetX, ENTRY, (int32_t * x))                                                                                   \
    X(6, GetY, ENTRY, (int32_t * y))                                                                                   \
    X(7, GetWidth, ENTRY, (int32_t * width))                                                                           \
    X(8, GetHeight, ENTRY, (int32_t * height))                                                                         \
    X(9, SetClassName, ENTRY, (const char16_t* name))                                                                  \
    X(10, SetWindowName, ENTRY, (const char16_t* name))                                                                \
    X(11, SetStyle, ENTRY, (uint32_t style))                                                                           \
    X(12, SetExStyle, ENTRY, (uint32_t style))                                                                         \
    X(13, SetClassStyle, ENTRY, (uint32_t style))                                                                      \
    X(14, SetX, ENTRY, (int32_t x))                                                                                    \
    X(15, SetY, ENTRY, (int32_t y))                                                                                    \
    X(16, SetWidth, ENTRY, (int32_t width))                                                                            \
    X(17, SetHeight, ENTRY, (int32_t height))                                                                          \
    X(18, Register, ENTRY, (const WndRegisterCtx* context))                                                            \
    X(19, Create, ENTRY, (const WndCreateCtx* context, uint32_t* window))                                              \
    X(20, SetDefaultPosition, ENTRY, (uint32_t window, int32_t width, int32_t height))

} // namespace ui_engine_abi

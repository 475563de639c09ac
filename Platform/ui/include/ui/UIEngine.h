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

// An engine window ("UIWnd").
enum WindowEntry : uint32_t {
    kWndLoop = 1,           // (out loop)
    kWndRootElement = 3,    // (out element): the root of the page, null before one is loaded
    kWndAttach = 4,         // (event table, context)
    kWndDetach = 5,         // (context)
    kWndSetEngine = 6,      // (object from engine entry 16)
    kWndInitialize = 7,     // (const UIWndInitializeCtx*)
    kWndShow = 8,           // ()
    kWndMinimize = 9,       // ()
    kWndClose = 15,         // (code)
    kWndHandle = 18,        // (out window handle)
    kWndAlive = 24,         // (out int32 0/1)
    kWndReady = 29,         // (out u32)
    kWndAttachHandler = 32, // (UIHandler object)
    kWndSendMessage = 39,   // (message, wParam, lParam, out result)
    // Element operations on the window's page.
    kWndSelect = 40,         // (scope element or null for the page, selector, sink, context)
    kWndMatches = 41,        // (element, selector, out int32 0/1)
    kWndGetAttribute = 42,   // (element, name, text sink, context, out int32 present)
    kWndSetAttribute = 43,   // (element, name, value; a null value removes the attribute)
    kWndGetState = 44,       // (element, out u32)
    kWndSetState = 45,       // (element, bits to set, bits to clear)
    kWndGetText = 46,        // (element, text sink, context)
    kWndSetText = 47,        // (element, text)
    kWndSetStyle = 48,       // (element, style attribute, value)
    kWndCallMethod = 49,     // (element, behaviour method, argument, out int32 handled)
    kWndFrameDocuments = 50, // (element, sink, context): the root of each frame document inside
    // Input the engine takes from the user, for drivers without a screen.
    kWndClick = 51,     // (selector, out int32 found): a click on the first element that matches
    kWndSetLocale = 52, // (locale): the media variable "locale" changes
};
inline constexpr uint32_t kWndEntryCount = 53;

using WndObjectFn = int32_t(SL_STDCALL*)(ServiceObject* window, ServiceObject** object);
using WndElementFn = int32_t(SL_STDCALL*)(ServiceObject* window, UIElement* element);
using WndAttachFn = int32_t(SL_STDCALL*)(ServiceObject* window, const void* table, void* context);
using WndDetachFn = int32_t(SL_STDCALL*)(ServiceObject* window, void* context);
using WndSetEngineFn = int32_t(SL_STDCALL*)(ServiceObject* window, ServiceObject* object);
struct UIWndInitializeCtx;
using WndInitializeFn = int32_t(SL_STDCALL*)(ServiceObject* window, const UIWndInitializeCtx* context);
using WndPlainFn = int32_t(SL_STDCALL*)(ServiceObject* window);
using WndCloseFn = int32_t(SL_STDCALL*)(ServiceObject* window, uint32_t code);
using WndHandleFn = int32_t(SL_STDCALL*)(ServiceObject* window, uint32_t* handle);
using WndFlagFn = int32_t(SL_STDCALL*)(ServiceObject* window, int32_t* flag);
using WndReadyFn = int32_t(SL_STDCALL*)(ServiceObject* window, uint32_t* ready);
using WndAttachHandlerFn = int32_t(SL_STDCALL*)(ServiceObject* window, ServiceObject* handler);
using WndSendMessageFn = int32_t(SL_STDCALL*)(ServiceObject* window, uint32_t message, uintptr_t wParam,
    intptr_t lParam, intptr_t* result);

// Called once per element; a non-zero result stops the walk.
using ElementSink = int32_t(SL_STDCALL*)(void* context, UIElement element);
using TextSink = void(SL_STDCALL*)(void* context, const char* text, uint32_t length);
using WndSelectFn = int32_t(SL_STDCALL*)(ServiceObject* window, UIElement scope, const char* selector, ElementSink sink,
    void* context);
using WndMatchesFn = int32_t(SL_STDCALL*)(ServiceObject* window, UIElement element, const char* selector,
    int32_t* matched);
using WndGetAttributeFn = int32_t(SL_STDCALL*)(ServiceObject* window, UIElement element, const char* name,
    TextSink sink, void* context, int32_t* present);
using WndSetAttributeFn = int32_t(SL_STDCALL*)(ServiceObject* window, UIElement element, const char* name,
    const char* value);
using WndGetStateFn = int32_t(SL_STDCALL*)(ServiceObject* window, UIElement element, uint32_t* state);
using WndSetStateFn = int32_t(SL_STDCALL*)(ServiceObject* window, UIElement element, uint32_t set, uint32_t clear);
using WndGetTextFn = int32_t(SL_STDCALL*)(ServiceObject* window, UIElement element, TextSink sink, void* context);
using WndSetTextFn = int32_t(SL_STDCALL*)(ServiceObject* window, UIElement element, const char* text);
using WndCallMethodFn = int32_t(SL_STDCALL*)(ServiceObject* window, UIElement element, const char* method,
    const char* argument, int32_t* handled);
using WndFrameDocumentsFn = int32_t(SL_STDCALL*)(ServiceObject* window, UIElement element, ElementSink sink,
    void* context);
using WndClickFn = int32_t(SL_STDCALL*)(ServiceObject* window, const char* selector, int32_t* found);
using WndSetLocaleFn = int32_t(SL_STDCALL*)(ServiceObject* window, const char* locale);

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

// A window-creation strategy ("UIWndCreationStrategy", 21 entries).
enum StrategyEntry : uint32_t {
    kStrategyRegister = 18,           // (const WndRegisterCtx*)
    kStrategyCreate = 19,             // (const WndCreateCtx*, out window handle)
    kStrategySetDefaultPosition = 20, // (window handle, proposed width, proposed height)
};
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
using StrategyRegisterFn = int32_t(SL_STDCALL*)(ServiceObject* strategy, const WndRegisterCtx* context);
using StrategyCreateFn = int32_t(SL_STDCALL*)(ServiceObject* strategy, const WndCreateCtx* context, uint32_t* window);
using StrategySetDefaultPositionFn = int32_t(SL_STDCALL*)(ServiceObject* strategy, uint32_t window, int32_t width,
    int32_t height);

} // namespace ui_engine_abi

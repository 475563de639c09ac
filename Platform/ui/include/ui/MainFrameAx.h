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
// The interface name whose sequence hash the model's entry 9 answers with the
// splash model.
inline constexpr const char* kSplashModelInterface = "UISplashModel";

// An open request for the model's entry 15; the strings belong to the caller
// and live until the call returns.
struct MainFrameOpenRequestRecord {
    const char16_t* path;
    uint8_t flag1;
    uint8_t flag2;
    const char16_t* text;
};

enum MainFrameModelEntry : uint32_t {
    kModelFrameWindowKnown = 0, // ()
    kModelEngineWindow = 8,     // (out window object)
    kModelInterface = 9,        // (interface id, out object)
    kModelOpenRequest = 15,     // (const MainFrameOpenRequestRecord*): 0 accepted
};
using ModelNoArgumentFn = int32_t(SL_STDCALL*)(ServiceObject* model);
using ModelObjectOutFn = int32_t(SL_STDCALL*)(ServiceObject* model, ServiceObject** out);
using ModelInterfaceFn = int32_t(SL_STDCALL*)(ServiceObject* model, uint32_t interfaceId, ServiceObject** out);
using ModelOpenRequestFn = int32_t(SL_STDCALL*)(ServiceObject* model, const MainFrameOpenRequestRecord* request);

// The frame's window object.
enum FrameWindowEntry : uint32_t {
    kWindowClose = 15,  // (code): 1 from the frame's owner
    kWindowHandle = 18, // (out window handle)
};
using WindowCloseFn = int32_t(SL_STDCALL*)(ServiceObject* window, int32_t code);
using WindowHandleFn = int32_t(SL_STDCALL*)(ServiceObject* window, uint32_t* handle);

} // namespace ui_abi

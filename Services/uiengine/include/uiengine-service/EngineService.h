// The "UIEngine" service object of the headless UI engine, for the modules
// that draw through it: the entries the start page and the viewer call
// (ui/UIEngine.h; the others answer 1 and give nothing), and State, which
// gives the engine's own state to drivers and tests of this build that play
// the user and the screen.
#pragma once
#include <ui/engine/Dom.h>
#include <ui/engine/ResourceArchive.h>
#include <ui/engine/WindowSystem.h>

#include <platform/abi.h>
#include <support-proxy/UIEngineSlots.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

struct ServiceObject;

namespace uiengine {

// A page a module shows in one of the engine's windows, and where the
// engine delivers the page's events (code 0 a click, 0x91 an expansion).
struct PageSlot {
    Document* page = nullptr;
    std::function<void(uint32_t code, Element* target)> deliver;
    // Called when the engine's media variable "locale" changes.
    std::function<void()> relocalize;
};

// The process's engine: the window system, the registered archives and the
// pages of the windows. Used on the UI thread only.
struct EngineState {
    WindowSystem& windows = ProcessWindows();
    ResourceRegistry resources;
    std::map<WindowHandle, PageSlot> pages;
};

// The headless engine's table: "UIEngine" and State after it, which gives
// the engine's own state to modules of this build.
#define HEADLESS_UI_ENGINE_SLOTS(X)                                                                                    \
    UI_ENGINE_SLOTS(X)                                                                                                 \
    X(23, State, ENTRY, (::uiengine::EngineState * *state))
namespace engine {
SO_DECLARE_SLOTS("UIEngine", HEADLESS_UI_ENGINE_SLOTS)
} // namespace engine

// "UIResourceArchive": EntryCount answers the number of entries read.
#define UI_RESOURCE_ARCHIVE_SLOTS(X) X(0, EntryCount, ENTRY, (int32_t * count))
namespace archive {
SO_DECLARE_SLOTS("UIResourceArchive", UI_RESOURCE_ARCHIVE_SLOTS)
} // namespace archive

// The export by which the engine finds a module's resource: the module
// whose address LoadArchive receives is asked for the named resource of the type.
// 0 and the bytes (which live as long as the module) or 6 when it has none.
inline constexpr const char* kFindModuleResourceExport = "FindModuleResource";
using FindModuleResourceFn = int32_t(SL_STDCALL*)(const char16_t* name, const char16_t* type, const void** data,
    size_t* size);

} // namespace uiengine

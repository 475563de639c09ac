// The "UIEngine" service object of the headless UI engine, for the modules
// that draw through it. Entries are numbered from the first method; the
// numbered entries below are the ones the start page and the viewer call
// (ui/UIEngine.h), the others answer 1 and give nothing. Entry 23 gives the
// engine's own state to drivers and tests of this build that play the
// user and the screen.
#pragma once
#include <ui/engine/Dom.h>
#include <ui/engine/ResourceArchive.h>
#include <ui/engine/WindowSystem.h>

#include <platform/abi.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

struct ServiceObject;

namespace uiengine {

enum EngineEntry : uint32_t {
    kEngineCreateWindow = 0,
    kEngineLoadArchive = 3,     // (module address, name, type, out archive)
    kEngineRegisterArchive = 6, // (archive)
    kEngineDefaultStrategy = 10,
    kEngineWindowEngine = 16,
    kEngineTranslateAccelerator = 22, // (message, out handled)
    kEngineState = 23,                // (out EngineState*): the engine's own state, for modules of this build
};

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

using LoadArchiveFn = int32_t(SL_STDCALL*)(ServiceObject* engine, const void* moduleAddress, const char16_t* name,
    const char16_t* type, ServiceObject** archive);
using RegisterArchiveFn = int32_t(SL_STDCALL*)(ServiceObject* engine, ServiceObject* archive);
using TranslateAcceleratorFn = int32_t(SL_STDCALL*)(ServiceObject* engine, uint32_t message, int32_t* handled);
using EngineStateFn = int32_t(SL_STDCALL*)(ServiceObject* engine, EngineState** state);

// "UIResourceArchive": entry 0 the number of entries read.
using ArchiveEntryCountFn = int32_t(SL_STDCALL*)(ServiceObject* archive, int32_t* count);

// The export by which the engine finds a module's resource: the module
// whose address entry 3 receives is asked for the named resource of the type.
// 0 and the bytes (which live as long as the module) or 6 when it has none.
inline constexpr const char* kFindModuleResourceExport = "FindModuleResource";
using FindModuleResourceFn = int32_t(SL_STDCALL*)(const char16_t* name, const char16_t* type, const void** data,
    size_t* size);

} // namespace uiengine

// The interface a Linux host uses of the olepane module, which it loads by
// path (dlopen): the viewer control made through the exported factory, and
// the unloading check the host asks before it unloads the module.
//
//   void* module = dlopen(".../olepane.so", RTLD_NOW | RTLD_LOCAL);
//   auto create = (OlepaneApi::CreateViewerControlFn)dlsym(module, OlepaneApi::kCreateViewerControlExport);
//   OlepaneApi::ViewerControl* control = nullptr;
//   create(OlepaneApi::kViewerControlVersion, &control);
//   control->Create(hostWindow);          // joins or starts the viewer application
//   control->OpenDocument(u"/path/file.pdf");
//   control->Destroy();                   // the host's window goes
//   control->Release();
//   auto canUnload = (OlepaneApi::CanUnloadNowFn)dlsym(module, OlepaneApi::kCanUnloadNowExport);
//   if (canUnload() == OlepaneApi::kS_OK) dlclose(module);
//
// Every call of a control runs on the host thread that created it. Results
// are HRESULT values.
#pragma once
#include <cstdint>

namespace OlepaneApi {

using HRESULT = int32_t;
inline constexpr HRESULT kS_OK = 0;
inline constexpr HRESULT kS_FALSE = 1;
inline constexpr HRESULT kE_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT kE_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
inline constexpr HRESULT kE_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT kE_POINTER = static_cast<HRESULT>(0x80004003);
// The frame's model refused an open request.
inline constexpr HRESULT kE_OPEN_REFUSED = static_cast<HRESULT>(0x80097013);

inline constexpr int32_t kViewerControlVersion = 1;

class ViewerControl {
public:
    // The control's window was made as a child of `parentWindow`: the
    // process's viewer application is started or joined and the main frame
    // made. S_OK, or E_FAIL when the control stays empty (the reason is
    // logged at level 1 and written to standard error).
    virtual HRESULT Create(uint32_t parentWindow) = 0;
    // A zero-terminated UTF-16 path; null or empty: E_INVALIDARG. Before the
    // control is ready the last path is kept (at most 8192 characters; a
    // longer one gives E_INVALIDARG) and opened once it is.
    virtual HRESULT OpenDocument(const char16_t* path) = 0;
    // The control's client area changed size.
    virtual void Resize(int32_t width, int32_t height) = 0;
    // A window message (its number) offered to the UI engine's accelerators:
    // S_OK handled, S_FALSE not, E_INVALIDARG for null, E_UNEXPECTED without
    // an engine.
    virtual HRESULT TranslateAccelerator(const uint32_t* message) = 0;
    // The control's window goes: the frame is closed.
    virtual void Destroy() = 0;
    // The "UIMainFrameMode" its frame was made with (1 while the application
    // started, 2 after); 0 without a frame.
    virtual uint32_t FrameMode() const = 0;
    // Ends the control object (destroying its window first when that has
    // not happened).
    virtual void Release() = 0;

protected:
    ~ViewerControl() = default;
};

// Exports of the module.
inline constexpr const char* kCreateViewerControlExport = "CreateViewerControl";
inline constexpr const char* kCanUnloadNowExport = "CanUnloadNow";
inline constexpr const char* kViewerStateExport = "GetViewerApplicationState";

// (version, out control): S_OK; E_POINTER for a null out pointer;
// E_INVALIDARG for another version.
using CreateViewerControlFn = HRESULT (*)(int32_t version, ViewerControl** control);
// S_OK when the module may be unloaded: no control object and no control
// window is left; the viewer application is then stopped and cleaned up
// first. S_FALSE otherwise.
using CanUnloadNowFn = HRESULT (*)();
// The viewer application's state (0 not started, 1 starting, 2 started,
// 3 stopping, 4 finished) and how many start-up threads it has run.
using ViewerStateFn = HRESULT (*)(int32_t* state, int32_t* startupThreads);

} // namespace OlepaneApi

// The window-system stand-in under the headless engine: monitors with their
// work areas and windows with a rectangle, a title and icons, moved by
// SetWindowPos with its flags. Nothing is drawn. A process has one window
// system (ProcessWindows), shared by every module as the system's windows
// would be.
#pragma once
#include <platform/abi.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace uiengine {

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

struct Monitor {
    Rect bounds;
    Rect workArea;
};

enum SetWindowPosFlag : uint32_t {
    kSwpNoSize = 0x0001,
    kSwpNoMove = 0x0002,
    kSwpNoZOrder = 0x0004,
    kSwpNoOwnerZOrder = 0x0200,
    kSwpNoSendChanging = 0x0400,
};

inline constexpr int32_t kUseDefault = INT32_MIN; // CW_USEDEFAULT

using WindowHandle = uint32_t;

struct WindowInfo {
    Rect rect;
    std::u16string title;
    std::u16string className;
    uint32_t style = 0;
    uint32_t bigIcon = 0, smallIcon = 0;
    bool visible = false;
    bool minimized = false;
    uint32_t lastSetWindowPosFlags = 0;
};

class SL_EXPORT WindowSystem {
public:
    // One primary monitor of 1920 x 1080 with a 40-unit task bar.
    WindowSystem();

    void SetMonitors(std::vector<Monitor> monitors); // the first is primary
    const Monitor& Primary() const { return monitors_.front(); }
    // The monitor nearest to a rectangle (MONITOR_DEFAULTTONEAREST).
    const Monitor& MonitorFromRect(const Rect& r) const;

    bool RegisterClass(const std::u16string& name); // false: already registered
    bool IsClassRegistered(const std::u16string& name) const;

    WindowHandle CreateWindow(const std::u16string& className, const std::u16string& title, uint32_t style, int32_t x,
        int32_t y, int32_t width, int32_t height);
    bool IsWindow(WindowHandle h) const;
    bool DestroyWindow(WindowHandle h);
    bool SetWindowPos(WindowHandle h, int32_t x, int32_t y, int32_t w, int32_t hgt, uint32_t flags);
    bool SetTitle(WindowHandle h, const std::u16string& title);
    bool SetIcons(WindowHandle h, uint32_t big, uint32_t small);
    bool Show(WindowHandle h);
    bool Minimize(WindowHandle h);
    std::optional<WindowInfo> Info(WindowHandle h) const;
    size_t windowCount() const;

private:
    mutable std::mutex mutex_;
    std::vector<Monitor> monitors_;
    std::vector<std::u16string> classes_;
    std::map<WindowHandle, WindowInfo> windows_;
    WindowHandle next_ = 0x10010;
};

// The window system of the process.
SL_EXPORT WindowSystem& ProcessWindows();

} // namespace uiengine

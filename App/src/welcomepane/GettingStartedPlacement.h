// Where the start-page window goes: the window-creation strategy's values,
// the saved main-window rectangle it is centred on, and the fitting into the
// work area that the engine asks for once the window exists.
#pragma once
#include <ui/engine/WindowSystem.h>

#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Welcomepane {

// Status results of the strategy's entries.
enum Status : int32_t { kOk = 0, kFalse = 1, kNotFound = 2, kBadArgument = 3, kStdException = 4 };

struct GettingStartedUIWndCreationStrategy {
    std::u16string title;
    std::u16string className = u"UI-ENGINE-GETTING-STARTED-WND-CLASS";
    uint32_t style = 0x82000000; // WS_POPUP | WS_CLIPCHILDREN
    uint32_t exStyle = 0;
    uint32_t classStyle = 0;
    int32_t x = uiengine::kUseDefault;
    int32_t y = uiengine::kUseDefault;
    int32_t width = 0;
    int32_t height = 0;

    // Registers the window class once per process.
    int32_t Register(uiengine::WindowSystem& ws) const;
    // Makes the window with the strategy's values; 0 on failure.
    uiengine::WindowHandle Create(uiengine::WindowSystem& ws) const;
    // Fits the window into the primary work area (see the .cpp).
    int32_t SetDefaultPosition(uiengine::WindowSystem& ws, uiengine::WindowHandle window, int32_t proposedWidth,
        int32_t proposedHeight) const;
};

// The strategy as the "UIWndCreationStrategy" object the engine makes the
// window through (21 entries: the getters, the setters, Register, Create and
// SetDefaultPosition), over the process's window system.
SODetails::BasicServiceObjectPtr NewGettingStartedStrategy(std::u16string title);
// The values behind an object NewGettingStartedStrategy made.
GettingStartedUIWndCreationStrategy& StrategyOf(ServiceObject* strategy);

// The window title: "product - translated word", or the word alone.
std::u16string GettingStartedTitle(const std::u16string& product, const std::u16string& translatedWord);

// Parses the saved "Position" value "L;T;R;B". Exactly four parts; a part
// that does not begin with a number takes its default (64, 64, 1024, 768).
std::optional<uiengine::Rect> ParseMainFramePosition(std::u16string_view value);

// Centres an 800 x 600 page on the monitor of the saved rectangle, or sets
// X = Y = 0 (centred later in the primary work area) without one.
void PlaceBeforeCreation(GettingStartedUIWndCreationStrategy& strategy, const std::optional<uiengine::Rect>& saved,
    const uiengine::WindowSystem& ws);

} // namespace Welcomepane

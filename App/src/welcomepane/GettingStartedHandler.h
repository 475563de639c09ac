// The start page's own logic: window buttons, home / previous / next over
// the feature panels, the tab strip's compact look and the check box bound
// to the option ShowGettingStartedatStart.
#pragma once
#include <support-proxy/Options.h>
#include <ui/engine/Dom.h>
#include <ui/engine/WindowSystem.h>

#include <cstdint>
#include <string>

namespace Welcomepane {

namespace PanelID {
enum ID : int32_t { Default = 0, View, Create, Convert, Edit, Insert, Review, Forms, Secure, Ocr, Count };
}

// The panel name of an id; an unknown id gives "panel-default".
const char* PanelName(int32_t id);

class GettingStartedHandler {
public:
    // `closeWindow` receives the close code (2 from the page's buttons).
    GettingStartedHandler(uiengine::Document& page, uiengine::WindowSystem& ws, uiengine::WindowHandle window,
        TypedValue::Record<bool>& showAtStart);
    ~GettingStartedHandler();

    // Selects the home panel and sets the check box from the option.
    void Attached();
    // Always 1: the event is the handler's.
    int32_t HandleEvent(uint32_t code, uiengine::Element* target);

    int32_t currentPanel() const { return current_; }
    // The code of the last close request, 0 when none was made.
    uint32_t closeCode() const { return closeCode_; }

private:
    void SelectPanel(int32_t id);
    void SetCompact(bool compact);

    uiengine::Document& page_;
    uiengine::WindowSystem& ws_;
    uiengine::WindowHandle window_;
    TypedValue::Record<bool>& showAtStart_;
    int32_t current_ = PanelID::Default;
    uint32_t closeCode_ = 0;
};

} // namespace Welcomepane

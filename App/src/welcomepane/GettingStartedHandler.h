// The start page's own logic, a "UIHandler" the view attaches to the engine
// window: window buttons, home / previous / next over the feature panels,
// the tab strip's compact look and the check box bound to the option
// ShowGettingStartedatStart.
#pragma once
#include "GettingStartedView.h"

#include <service-common/BasicServiceObjectPtr.h>
#include <support-proxy/Options.h>

#include <atomic>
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
    GettingStartedHandler(TypedValue::Record<bool>& showAtStart, LogFn log)
        : showAtStart_(showAtStart), log_(std::move(log))
    {
    }

    // Slots the start page ignores, and a change of locale, which reaches the
    // page through the engine's page slot instead.
    int32_t Reserved() { return 1; }
    int32_t OnLocaleChanged() { return 1; }
    int32_t GetElementAttachedTo(UIElement* element);
    int32_t GetSubscribedEvents(uint32_t* events);
    // Binds the window and element, selects the home panel and sets the
    // check box from the option.
    int32_t Attached(ServiceObject* window, UIElement element);
    int32_t Detached();
    // Always 1: the event is the handler's.
    int32_t HandleEvent(const ui_engine_abi::BehaviorEventParams* params);

    int32_t currentPanel() const { return current_; }

private:
    void SelectPanel(int32_t id);
    void SetCompact(bool compact);

    RootBinding binding_;
    uint32_t ready_ = 0;
    std::atomic<ServiceObject*> published_{nullptr};
    uint32_t thread_ = 0;
    int32_t current_ = PanelID::Default;
    TypedValue::Record<bool>& showAtStart_;
    LogFn log_;
};

// A new handler object with one reference.
SODetails::BasicServiceObjectPtr NewGettingStartedHandler(TypedValue::Record<bool>& showAtStart, LogFn log);
// The handler behind an object NewGettingStartedHandler made.
GettingStartedHandler& HandlerOf(ServiceObject* handler);

} // namespace Welcomepane

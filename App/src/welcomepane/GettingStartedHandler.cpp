/*
 * Drives the start page from events in its markup. Attached binds the engine window and root
 * element, and the other methods then find and change elements through that binding. Clicks and
 * expanded tabs arrive in HandleEvent, which updates current_, the strip's compact look and the
 * stored option. Home, previous and next go through SelectPanel, while a tab the user opens is
 * picked up from its expanded event.
 */
#include "GettingStartedHandler.h"

#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>

#include <sys/syscall.h>
#include <unistd.h>

namespace Welcomepane {
namespace {

namespace abi = ui_engine_abi;

// Indexed by PanelID, so the order has to match the enum. A missing name would still compile and
// leave a null pointer at the end.
constexpr const char* kPanelNames[PanelID::Count] = {"panel-default", "panel-view", "panel-create", "panel-convert",
    "panel-edit", "panel-insert", "panel-review", "panel-forms", "panel-secure", "panel-ocr"};

constexpr const char* kStrips = "div[class=\"strip\"]";
constexpr const char* kCheckBox = "#DonotShowWindow";

using HandlerObject =
    SODetails::ServiceObjectCppTheConcrete<abi::handler::Interface<GettingStartedHandler>, GettingStartedHandler>;
static_assert(HandlerObject::Interface::tableSize == abi::handler::kTableSize);

} // namespace

const char* PanelName(int32_t id)
{
    if (id < 0 || id >= PanelID::Count)
        return kPanelNames[PanelID::Default];
    return kPanelNames[id];
}

SODetails::BasicServiceObjectPtr NewGettingStartedHandler(TypedValue::Record<bool>& showAtStart, LogFn log)
{
    return HandlerObject::Create(showAtStart, std::move(log));
}

GettingStartedHandler& HandlerOf(ServiceObject* handler)
{
    return HandlerObject::ImplOf(handler);
}

int32_t GettingStartedHandler::GetElementAttachedTo(UIElement* element)
{
    if (element == nullptr)
        return 3;
    *element = binding_.root();
    return 0;
}

int32_t GettingStartedHandler::GetSubscribedEvents(uint32_t* events)
{
    if (events == nullptr)
        return 3;
    *events = abi::kHandlerBehaviorEvents;
    return 0;
}

// The binding comes first because selecting the panel and finding the check box both go through
// it. The home panel also clears any compact look.
int32_t GettingStartedHandler::Attached(ServiceObject* window, UIElement element)
{
    binding_.Bind(window, element);
    ready_ = 0;
    abi::window::Ready(window, &ready_);
    published_.exchange(window);
    thread_ = static_cast<uint32_t>(::syscall(SYS_gettid));
    SelectPanel(PanelID::Default);
    if (UIElement box = binding_.SelectFirst(kCheckBox)) {
        // The box says "do not show", so it is the inverse of the option: with the option true the
        // checked bit is cleared, with false it is set.
        const bool show = TypedValue::Get(showAtStart_);
        const uint32_t checked = abi::kStateChecked;
        binding_.SetState(box, show ? 0u : checked, show ? checked : 0u);
    }
    return 0;
}

int32_t GettingStartedHandler::Detached()
{
    binding_.Release();
    published_.exchange(nullptr);
    return 0;
}

void GettingStartedHandler::SetCompact(bool compact)
{
    for (UIElement strip : binding_.Select(kStrips)) {
        if (compact)
            binding_.SetAttribute(strip, "compact", "");
        else
            binding_.RemoveAttribute(strip, "compact");
    }
}

// Without a tab menu on the page nothing changes, current_ included. The full-size strip is
// restored here for the home panel because the expanded event handles feature panels only.
void GettingStartedHandler::SelectPanel(int32_t id)
{
    UIElement menu = binding_.SelectFirst("#TabsMenu");
    if (menu == nullptr)
        return;
    binding_.CallMethod(menu, "select", PanelName(id));
    current_ = id;
    if (id == PanelID::Default)
        SetCompact(false);
}

int32_t GettingStartedHandler::HandleEvent(const abi::BehaviorEventParams* params)
{
    if (params == nullptr || params->target == nullptr)
        return 1;
    const UIElement target = params->target;
    if (params->code == abi::kBehaviorButtonClick) {
        // The local reference keeps the window object alive until the click is handled, even if
        // the action closes the window.
        SODetails::BasicServiceObjectPtr window = binding_.Window();
        if (!window)
            return 1;
        if (binding_.Matches(target, "#minimize")) {
            abi::window::Minimize(window.get());
        } else if (binding_.Matches(target, "#close") || binding_.Matches(target, "#start")) {
            abi::window::Close(window.get(), 2u);
        } else if (binding_.Matches(target, "#home")) {
            SelectPanel(PanelID::Default);
        } else if (binding_.Matches(target, "#previous")) {
            // Adding Count first keeps the remainder from going negative: from panel 0, (0 + 10 -
            // 1) % 10 gives 9, the last panel. Next wraps the other way, from 9 to 0.
            SelectPanel((current_ + PanelID::Count - 1) % PanelID::Count);
        } else if (binding_.Matches(target, "#next")) {
            SelectPanel((current_ + 1) % PanelID::Count);
        } else if (binding_.Matches(target, kCheckBox)) {
            UIElement box = binding_.SelectFirst(kCheckBox);
            const bool checked = box != nullptr && (binding_.State(box) & abi::kStateChecked) != 0;
            // Box and option should be opposites, so equal values mean the option is out of date.
            // A box just checked while the option is true stores false; if they already differ,
            // nothing is written.
            if (TypedValue::Get(showAtStart_) == checked)
                TypedValue::Set(showAtStart_, !checked);
        }
        return 1;
    }
    if (params->code == abi::kBehaviorElementExpanded) {
        // Starts after Default, so expanding the home panel never turns on the compact look. For
        // id 1 the selector is div[panel="panel-view"].
        for (int32_t id = PanelID::View; id < PanelID::Count; ++id) {
            const std::string selector = std::string("div[panel=\"") + kPanelNames[id] + "\"]";
            if (binding_.Matches(target, selector.c_str())) {
                current_ = id;
                SetCompact(true);
                break;
            }
        }
    }
    return 1;
}

} // namespace Welcomepane

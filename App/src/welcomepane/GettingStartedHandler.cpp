#include "GettingStartedHandler.h"

namespace Welcomepane {
namespace {

constexpr const char* kPanelNames[PanelID::Count] = {"panel-default", "panel-view", "panel-create", "panel-convert",
    "panel-edit", "panel-insert", "panel-review", "panel-forms", "panel-secure", "panel-ocr"};

constexpr const char* kStrips = "div[class=\"strip\"]";
constexpr const char* kCheckBox = "#DonotShowWindow";

} // namespace

const char* PanelName(int32_t id)
{
    if (id < 0 || id >= PanelID::Count)
        return kPanelNames[PanelID::Default];
    return kPanelNames[id];
}

GettingStartedHandler::GettingStartedHandler(uiengine::Document& page, uiengine::WindowSystem& ws,
    uiengine::WindowHandle window, TypedValue::Record<bool>& showAtStart)
    : page_(page), ws_(ws), window_(window), showAtStart_(showAtStart)
{
    // The tab behaviour reports the panels it opens as expansion events.
    page_.SetEventSink([this](uint32_t code, uiengine::Element* target, uiengine::Element*) {
        HandleEvent(code, target);
    });
}

GettingStartedHandler::~GettingStartedHandler()
{
    page_.SetEventSink(nullptr);
}

void GettingStartedHandler::Attached()
{
    SelectPanel(PanelID::Default);
    if (uiengine::Element* box = page_.SelectFirst(kCheckBox)) {
        const bool show = TypedValue::Get(showAtStart_);
        const uint32_t checked = uiengine::kStateChecked;
        box->SetState(show ? 0u : checked, show ? checked : 0u);
    }
}

void GettingStartedHandler::SetCompact(bool compact)
{
    for (uiengine::Element* strip : page_.Select(kStrips)) {
        if (compact)
            strip->SetAttribute("compact", "");
        else
            strip->RemoveAttribute("compact");
    }
}

void GettingStartedHandler::SelectPanel(int32_t id)
{
    uiengine::Element* menu = page_.SelectFirst("#TabsMenu");
    if (menu == nullptr)
        return;
    page_.CallBehaviorMethod(menu, "select", PanelName(id));
    current_ = id;
    if (id == PanelID::Default)
        SetCompact(false);
}

int32_t GettingStartedHandler::HandleEvent(uint32_t code, uiengine::Element* target)
{
    if (target == nullptr)
        return 1;
    if (code == uiengine::kEventButtonClick) {
        if (!ws_.IsWindow(window_))
            return 1;
        if (page_.Matches(target, "#minimize")) {
            ws_.Minimize(window_);
        } else if (page_.Matches(target, "#close") || page_.Matches(target, "#start")) {
            closeCode_ = 2;
        } else if (page_.Matches(target, "#home")) {
            SelectPanel(PanelID::Default);
        } else if (page_.Matches(target, "#previous")) {
            SelectPanel((current_ + PanelID::Count - 1) % PanelID::Count);
        } else if (page_.Matches(target, "#next")) {
            SelectPanel((current_ + 1) % PanelID::Count);
        } else if (page_.Matches(target, kCheckBox)) {
            uiengine::Element* box = page_.SelectFirst(kCheckBox);
            const bool checked = box != nullptr && (box->state() & uiengine::kStateChecked) != 0;
            TypedValue::Set(showAtStart_, !checked);
        }
        return 1;
    }
    if (code == uiengine::kEventElementExpanded) {
        for (int32_t id = PanelID::View; id < PanelID::Count; ++id) {
            const std::string selector = std::string("div[panel=\"") + kPanelNames[id] + "\"]";
            if (page_.Matches(target, selector)) {
                current_ = id;
                SetCompact(true);
                break;
            }
        }
    }
    return 1;
}

} // namespace Welcomepane

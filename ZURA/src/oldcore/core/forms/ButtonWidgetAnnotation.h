// Core::ButtonWidgetAnnotation: the widget of a button field (push button,
// check box, radio button). It keeps the names of the appearance states it
// has (Off and one on state for a check box or radio button, the single
// empty name for a push button), moves /AS between them, and draws one
// normal appearance per state, plus rollover and down appearances for the
// push and toggle highlight modes. Check boxes and radio buttons draw a
// ZapfDingbats mark; push buttons draw their caption and icon as /TP lays
// them out. Radio buttons get a round background and border.
//
//   auto widget = std::make_shared<Core::ButtonWidgetAnnotation>(repository, catalog);
//   widget->Toggle(); // Off -> Yes -> Off for a check box
#pragma once

#include "forms/WidgetAnnotation.h"

#include <memory>
#include <set>
#include <string>

namespace Core {

class ButtonWidgetAnnotation : public WidgetAnnotation {
public:
    ButtonWidgetAnnotation(Repository* document, CPDF_Root* catalog);
    // A new widget over the rectangle.
    ButtonWidgetAnnotation(Repository* document, CPDF_Root* catalog, const Math::Rectangle& rect);
    ~ButtonWidgetAnnotation() override;

    // The widget base's entries and the state names of /AP; a check box or
    // radio button without any gets the states Yes and Off drawn.
    bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference) override;
    // Selects the stream of the mode and /AS; a check box or radio button
    // without /AS and without a stream for it falls back on Off.
    void SetAppearanceMode(int32_t mode) override;
    // Draws the appearances of every state anew.
    void GenerateAppearance() override;
    // Radio buttons draw a round background and border; others the base's.
    void DrawBackgroundAndBorder(XObjectForm& form) override;

    bool IsPushButton() const;
    bool IsRadio() const;
    // The first state name (byte order) that is not "Off"; empty when none.
    std::string GetOnStateName() const;
    // The states become Off and the name; an on /AS follows the new name.
    void SetOnStateName(const std::string& name);
    std::u16string GetCaption() const { return normalCaption_; }
    void SetCaption(const std::u16string& caption);
    // Moves /AS to the next state name; radio buttons and buttons that may
    // not be toggled off skip Off. Push buttons keep their /AS.
    void Toggle();
    const std::set<std::string>& GetStateNames() const { return stateNames_; }

private:
    int32_t FieldFlags() const;
    std::shared_ptr<RasterImage> BuildStateAppearance(const std::string& state, const std::u16string& caption,
        const std::shared_ptr<XObject>& icon);
    void DrawCaptionOrMark(XObjectForm& form, const std::string& state, const std::u16string& caption,
        const Math::Rectangle& box);
    void DrawIcon(XObjectForm& form, const Math::Rectangle& box, const std::shared_ptr<XObject>& icon);

    std::set<std::string> stateNames_;
};

} // namespace Core

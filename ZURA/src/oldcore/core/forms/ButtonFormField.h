// Core::ButtonFormField: a field of FT Btn (push button, check box, radio
// button). Its value is the name of an appearance state: applying a value
// turns on every widget whose on state has that name and turns the others
// Off, which is how a radio group or check boxes sharing one field switch
// together. Push buttons have no value behaviour. State names cross between
// the field's text and the widgets' byte names through the fixed
// Windows-1252 table of AnsiToWString and WStringToAnsi.
#pragma once

#include "forms/FormField.h"

namespace Core {

// The /Ff bits that tell the button kinds apart.
enum ButtonFieldFlag : int32_t {
    kButtonFlagNoToggleToOff = 0x4000,
    kButtonFlagRadio = 0x8000,
    kButtonFlagPushButton = 0x10000,
};

class ButtonFormField : public FormField {
public:
    ButtonFormField(FormField* parent, AcroForm* form);
    ButtonFormField(FormField* parent, const std::u16string& partialName, int32_t flags, AcroForm* form);
    ~ButtonFormField() override;

    // Stores the value and moves every widget but the source to the state
    // of that name, or Off; push buttons ignore it.
    void ApplyValue(const std::u16string& value, const std::shared_ptr<WidgetAnnotation>& source) override;
    void SetValue(const std::u16string& value) override;
    bool LoadDictionary(PDFObject* object, CPDF_Root* catalog) override;
    std::shared_ptr<FormField> CreateKidField(PDFObject* object, CPDF_Root* catalog) override;
    std::shared_ptr<WidgetAnnotation> CreateWidget(PDFObjectDictionary* dictionary, const PDFObjectReference* reference,
        CPDF_Root* catalog) override;
    // Resets the kids, then applies the default value.
    void Reset() override;
    void SaveDictionary(PDFObjectDictionary& dictionary) override;
    const char* GetFieldType() const override { return "Btn"; }
    // Moves a widget read after the value changed to the value's state.
    void ShowValue(WidgetAnnotation& widget) override;

private:
    // Sets the widget's /AS for the value (its on state or Off).
    void MoveWidgetToValue(WidgetAnnotation& widget, const std::string& state) const;
};

} // namespace Core

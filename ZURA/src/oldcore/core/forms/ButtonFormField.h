// Core::ButtonFormField: a field of FT Btn (push button, check box, radio
// button). Its value is a state name; setting it selects that state in
// every widget that has an appearance for it (the others show Off).
#pragma once

#include "forms/FormField.h"

namespace Core {

class ButtonFormField : public FormField {
public:
    ButtonFormField(FormField* parent, AcroForm* form);
    ButtonFormField(FormField* parent, const std::u16string& partialName, int32_t flags, AcroForm* form);
    ~ButtonFormField() override;

    void ApplyValue(const std::u16string& value, const std::shared_ptr<WidgetAnnotation>& source) override;
    void SetValue(const std::u16string& value) override;
    std::u16string GetValue() const override { return m_value; }
    bool LoadDictionary(PDFObject* object, CPDF_Root* catalog) override;
    std::shared_ptr<FormField> CreateKidField(PDFObject* object, CPDF_Root* catalog) override;
    void SaveDictionary(PDFObjectDictionary& dictionary) override;
    const char* GetFieldType() const override { return "Btn"; }
    // Selects the value's state in the widget (Off when it has none).
    void ShowValue(WidgetAnnotation& widget) override;

private:
    std::u16string m_value;
    bool m_hasValue = false;
};

} // namespace Core

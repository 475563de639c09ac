// Core::ChoiceFormField: a field of FT Ch (list box, combo box). This
// model reads its value (the selected text, the first one of a multiple
// selection) and writes its field entries back; its options, selection and
// appearance stay as the file holds them.
#pragma once

#include "forms/FormField.h"

namespace Core {

class ChoiceFormField : public FormField {
public:
    ChoiceFormField(FormField* parent, AcroForm* form);
    ChoiceFormField(FormField* parent, const std::u16string& partialName, int32_t flags, AcroForm* form);
    ~ChoiceFormField() override;

    std::u16string GetValue() const override { return m_value; }
    bool LoadDictionary(PDFObject* object, CPDF_Root* catalog) override;
    std::shared_ptr<FormField> CreateKidField(PDFObject* object, CPDF_Root* catalog) override;
    void SaveDictionary(PDFObjectDictionary& dictionary) override;
    const char* GetFieldType() const override { return "Ch"; }

private:
    std::u16string m_value;
};

} // namespace Core

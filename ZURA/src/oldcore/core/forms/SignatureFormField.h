// Core::SignatureFormField: a field of FT Sig. This model lists it in the
// field tree and writes its field entries back; the signature value stays
// as the file holds it.
#pragma once

#include "forms/FormField.h"

namespace Core {

class SignatureFormField : public FormField {
public:
    SignatureFormField(FormField* parent, AcroForm* form);
    SignatureFormField(FormField* parent, const std::u16string& partialName, AcroForm* form);
    ~SignatureFormField() override;

    std::shared_ptr<FormField> CreateKidField(PDFObject* object, CPDF_Root* catalog) override;
    void SaveDictionary(PDFObjectDictionary& dictionary) override;
    const char* GetFieldType() const override { return "Sig"; }
};

} // namespace Core

#include "forms/SignatureFormField.h"

#include "cos/PDFObject.h"

namespace Core {

SignatureFormField::SignatureFormField(FormField* parent, AcroForm* form) : FormField(parent, form)
{
    m_kind = kFieldSignature;
}

SignatureFormField::SignatureFormField(FormField* parent, const std::u16string& partialName, AcroForm* form)
    : FormField(parent, partialName, 0, form)
{
    m_kind = kFieldSignature;
}

SignatureFormField::~SignatureFormField() = default;

std::shared_ptr<FormField> SignatureFormField::CreateKidField(PDFObject* object, CPDF_Root* catalog)
{
    return CreateSameKindKid<SignatureFormField>(object, catalog);
}

void SignatureFormField::SaveDictionary(PDFObjectDictionary& dictionary)
{
    dictionary.Put("FT", std::make_unique<PDFObjectName>("Sig"));
}

} // namespace Core

#include "forms/ChoiceFormField.h"

#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "forms/AcroForm.h"
#include "resources/Repository.h"

namespace Core {

ChoiceFormField::ChoiceFormField(FormField* parent, AcroForm* form) : FormField(parent, form)
{
    m_kind = kFieldChoice;
}

ChoiceFormField::ChoiceFormField(FormField* parent, const std::u16string& partialName, int32_t flags, AcroForm* form)
    : FormField(parent, partialName, flags, form)
{
    m_kind = kFieldChoice;
}

ChoiceFormField::~ChoiceFormField() = default;

bool ChoiceFormField::LoadDictionary(PDFObject* object, CPDF_Root* catalog)
{
    if (!FormField::LoadDictionary(object, catalog))
        return false;
    IPDFFile* file = m_form && m_form->GetDocument() ? &m_form->GetDocument()->GetFile() : nullptr;
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
    if (!dictionary)
        return true;
    PDFObject* value = ResolveObject(dictionary->Get("V"), file);
    if (auto* array = PDFObjectCast<PDFObjectArray>(value); array && array->GetCount() > 0)
        value = ResolveObject(array->Get(0), file);
    if (const PDFObjectString* text = AsString(value))
        m_value = text->GetTextString();
    return true;
}

std::shared_ptr<FormField> ChoiceFormField::CreateKidField(PDFObject* object, CPDF_Root* catalog)
{
    return CreateSameKindKid<ChoiceFormField>(object, catalog);
}

void ChoiceFormField::SaveDictionary(PDFObjectDictionary& dictionary)
{
    dictionary.Put("FT", std::make_unique<PDFObjectName>("Ch"));
}

} // namespace Core

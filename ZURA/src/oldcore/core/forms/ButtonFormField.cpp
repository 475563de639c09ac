#include "forms/ButtonFormField.h"

#include "base/CoreStrings.h"
#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "forms/AcroForm.h"
#include "forms/WidgetAnnotation.h"
#include "resources/Repository.h"

namespace Core {

ButtonFormField::ButtonFormField(FormField* parent, AcroForm* form) : FormField(parent, form)
{
    m_kind = kFieldButton;
}

ButtonFormField::ButtonFormField(FormField* parent, const std::u16string& partialName, int32_t flags, AcroForm* form)
    : FormField(parent, partialName, flags, form)
{
    m_kind = kFieldButton;
}

ButtonFormField::~ButtonFormField() = default;

bool ButtonFormField::LoadDictionary(PDFObject* object, CPDF_Root* catalog)
{
    if (!FormField::LoadDictionary(object, catalog))
        return false;
    IPDFFile* file = m_form && m_form->GetDocument() ? &m_form->GetDocument()->GetFile() : nullptr;
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
    if (!dictionary)
        return true;
    if (auto* state = PDFObjectCast<PDFObjectName>(ResolveObject(dictionary->Get("V"), file))) {
        m_value = AnsiToWString(state->GetValue());
        m_hasValue = true;
    }
    return true;
}

void ButtonFormField::SetValue(const std::u16string& value)
{
    m_value = value;
    m_hasValue = true;
    Touch();
}

void ButtonFormField::ApplyValue(const std::u16string& value, const std::shared_ptr<WidgetAnnotation>& source)
{
    SetValue(value);
    for (const auto& widget : m_widgets) {
        if (widget == source)
            continue;
        ShowValue(*widget);
        if (m_form)
            m_form->NotifyWidgetChanged(widget);
    }
}

void ButtonFormField::ShowValue(WidgetAnnotation& widget)
{
    if (!m_hasValue)
        return;
    const std::string state = WStringToAnsi(m_value);
    widget.SelectState(widget.GetAppearanceDictionary().GetNormal(state) ? state : std::string("Off"));
}

std::shared_ptr<FormField> ButtonFormField::CreateKidField(PDFObject* object, CPDF_Root* catalog)
{
    return CreateSameKindKid<ButtonFormField>(object, catalog);
}

void ButtonFormField::SaveDictionary(PDFObjectDictionary& dictionary)
{
    dictionary.Put("FT", std::make_unique<PDFObjectName>("Btn"));
    if (m_hasValue)
        dictionary.Put("V", std::make_unique<PDFObjectName>(WStringToAnsi(m_value)));
}

} // namespace Core

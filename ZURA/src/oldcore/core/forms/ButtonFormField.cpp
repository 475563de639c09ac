#include "forms/ButtonFormField.h"

#include "base/CoreStrings.h"
#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "forms/AcroForm.h"
#include "forms/ButtonWidgetAnnotation.h"
#include "resources/Repository.h"

namespace Core {

namespace {

// A button value: a name's bytes through Windows-1252, a string's text;
// anything else reads as empty.
std::u16string ReadButtonState(PDFObject* object)
{
    if (auto* name = PDFObjectCast<PDFObjectName>(object))
        return AnsiToWString(name->GetValue());
    if (const PDFObjectString* text = AsString(object))
        return text->GetTextString();
    return std::u16string();
}

} // namespace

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
    if (PDFObject* dv = dictionary->Get("DV")) {
        m_defaultValue = ReadButtonState(ResolveObject(dv, file));
        m_value = m_defaultValue;
    }
    if (PDFObject* v = dictionary->Get("V"))
        m_value = ReadButtonState(ResolveObject(v, file));
    return true;
}

void ButtonFormField::SetValue(const std::u16string& value)
{
    m_value = value;
    Touch();
}

void ButtonFormField::MoveWidgetToValue(WidgetAnnotation& widget, const std::string& state) const
{
    auto* button = dynamic_cast<ButtonWidgetAnnotation*>(&widget);
    const std::string on = button ? button->GetOnStateName() : std::string();
    widget.SetAppearanceState(on == state ? state : std::string("Off"));
    widget.SetModified(true);
}

void ButtonFormField::ApplyValue(const std::u16string& value, const std::shared_ptr<WidgetAnnotation>& source)
{
    if (m_flags & kButtonFlagPushButton)
        return;
    SetValue(value);
    const std::string state = WStringToAnsi(value);
    const std::vector<std::shared_ptr<WidgetAnnotation>> widgets = m_widgets;
    for (const auto& widget : widgets) {
        if (widget != source)
            MoveWidgetToValue(*widget, state);
        widget->SetAppearanceMode(widget->GetAppearanceMode());
        if (m_form)
            m_form->NotifyWidgetChanged(widget);
    }
    ApplyValueToUnnamedKids(value, source);
}

void ButtonFormField::ShowValue(WidgetAnnotation& widget)
{
    if (m_flags & kButtonFlagPushButton)
        return;
    MoveWidgetToValue(widget, WStringToAnsi(m_value));
    widget.SetAppearanceMode(widget.GetAppearanceMode());
}

void ButtonFormField::Reset()
{
    FormField::Reset();
    ApplyValue(m_defaultValue, nullptr);
}

std::shared_ptr<FormField> ButtonFormField::CreateKidField(PDFObject* object, CPDF_Root* catalog)
{
    return CreateSameKindKid<ButtonFormField>(object, catalog);
}

std::shared_ptr<WidgetAnnotation> ButtonFormField::CreateWidget(PDFObjectDictionary* dictionary,
    const PDFObjectReference* reference, CPDF_Root* catalog)
{
    auto widget = std::make_shared<ButtonWidgetAnnotation>(m_form ? m_form->GetDocument() : nullptr, catalog);
    return AdoptLoadedWidget(std::move(widget), dictionary, reference);
}

void ButtonFormField::SaveDictionary(PDFObjectDictionary& dictionary)
{
    dictionary.Put("FT", std::make_unique<PDFObjectName>("Btn"));
    // An empty value or default is dropped rather than left as the file
    // had it, so that V never names a state no widget shows any more.
    const auto putState = [&dictionary](const char* key, const std::u16string& state) {
        if (state.empty())
            delete dictionary.Remove(key);
        else
            dictionary.Put(key, std::make_unique<PDFObjectName>(WStringToAnsi(state)));
    };
    putState("V", m_value);
    putState("DV", m_defaultValue);
}

} // namespace Core

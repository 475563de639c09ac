/*
 * Reads, stores and writes the value of a Btn field and keeps its widgets in step with it.
 * LoadDictionary takes the state name from DV and V, ApplyValue stores a new one and moves the
 * widgets' /AS to match, and SaveDictionary writes both back as names. Reset and ShowValue go
 * through the same matching step, MoveWidgetToValue, so a widget is on exactly when its on state
 * equals the value. The push button flag makes ApplyValue and ShowValue return at once.
 */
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
    kind_ = kFieldButton;
}

ButtonFormField::ButtonFormField(FormField* parent, const std::u16string& partialName, int32_t flags, AcroForm* form)
    : FormField(parent, partialName, flags, form)
{
    kind_ = kFieldButton;
}

ButtonFormField::~ButtonFormField() = default;

bool ButtonFormField::LoadDictionary(PDFObject* object, CPDF_Root* catalog)
{
    if (!FormField::LoadDictionary(object, catalog))
        return false;
    IPDFFile* file = form_ && form_->GetDocument() ? &form_->GetDocument()->GetFile() : nullptr;
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
    if (!dictionary)
        return true;
    // The default stands in for a missing V, so DV has to be read first: with DV /Yes and no V the
    // field loads as Yes, and with V /Off as well it loads as Off.
    if (PDFObject* dv = dictionary->Get("DV")) {
        defaultValue_ = ReadButtonState(ResolveObject(dv, file));
        value_ = defaultValue_;
    }
    if (PDFObject* v = dictionary->Get("V"))
        value_ = ReadButtonState(ResolveObject(v, file));
    return true;
}

// Stores the name without moving a widget; ApplyValue is the way to change the value and its
// display together.
void ButtonFormField::SetValue(const std::u16string& value)
{
    value_ = value;
    Touch();
}

void ButtonFormField::MoveWidgetToValue(WidgetAnnotation& widget, const std::string& state) const
{
    auto* button = dynamic_cast<ButtonWidgetAnnotation*>(&widget);
    // In a group whose widgets have the on states 1 and 2, the value 2 gives the first widget Off
    // and the second 2.
    const std::string on = button ? button->GetOnStateName() : std::string();
    widget.SetAppearanceState(on == state ? state : std::string("Off"));
    widget.SetModified(true);
}

void ButtonFormField::ApplyValue(const std::u16string& value, const std::shared_ptr<WidgetAnnotation>& source)
{
    if (flags_ & kButtonFlagPushButton)
        return;
    SetValue(value);
    const std::string state = WStringToAnsi(value);
    // The loop runs over a copy that shares ownership, so a change to widgets_ during a
    // notification cannot break the iteration or free a widget in use.
    const std::vector<std::shared_ptr<WidgetAnnotation>> widgets = widgets_;
    for (const auto& widget : widgets) {
        if (widget != source)
            MoveWidgetToValue(*widget, state);
        // Setting the same mode again selects the stream for the /AS just set. The source skips
        // the move, as it already holds its state, but not this step or the notification.
        widget->SetAppearanceMode(widget->GetAppearanceMode());
        if (form_)
            form_->NotifyWidgetChanged(widget);
    }
    ApplyValueToUnnamedKids(value, source);
}

void ButtonFormField::ShowValue(WidgetAnnotation& widget)
{
    if (flags_ & kButtonFlagPushButton)
        return;
    MoveWidgetToValue(widget, WStringToAnsi(value_));
    widget.SetAppearanceMode(widget.GetAppearanceMode());
}

void ButtonFormField::Reset()
{
    FormField::Reset();
    ApplyValue(defaultValue_, nullptr);
}

std::shared_ptr<FormField> ButtonFormField::CreateKidField(PDFObject* object, CPDF_Root* catalog)
{
    return CreateSameKindKid<ButtonFormField>(object, catalog);
}

std::shared_ptr<WidgetAnnotation> ButtonFormField::CreateWidget(PDFObjectDictionary* dictionary,
    const PDFObjectReference* reference, CPDF_Root* catalog)
{
    auto widget = std::make_shared<ButtonWidgetAnnotation>(form_ ? form_->GetDocument() : nullptr, catalog);
    return AdoptLoadedWidget(std::move(widget), dictionary, reference);
}

void ButtonFormField::SaveDictionary(PDFObjectDictionary& dictionary)
{
    dictionary.Put("FT", std::make_unique<PDFObjectName>("Btn"));
    // An empty value or default is dropped rather than left as the file
    // had it, so that V never names a state no widget shows any more.
    const auto putState = [&dictionary](const char* key, const std::u16string& state) {
        // Remove hands over the entry, which is deleted here; deleting null does nothing, so a
        // missing key needs no test.
        if (state.empty())
            delete dictionary.Remove(key);
        else
            dictionary.Put(key, std::make_unique<PDFObjectName>(WStringToAnsi(state)));
    };
    putState("V", value_);
    putState("DV", defaultValue_);
}

} // namespace Core

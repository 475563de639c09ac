/*
 * Keeps one text value for a field and carries it between the dictionary, the widgets and the
 * unnamed kids. LoadDictionary fills the members from the entries, CreateWidget makes widgets that
 * read the value back through their field, and SaveDictionary writes the members out again. A
 * change goes through ApplyValue, which stores the value before it reaches a widget, because a
 * widget that has to build its appearance first takes its text from the field. Reset follows the
 * same path with the default value.
 */
#include "forms/TextFormField.h"

#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "forms/AcroForm.h"
#include "forms/FieldEntries.h"
#include "forms/TextWidgetAnnotation.h"
#include "resources/Repository.h"

namespace Core {

namespace {

// A text entry given as a string (a reference resolved); nothing otherwise.
bool ReadTextFieldString(PDFObjectDictionary& dictionary, const char* key, IPDFFile* file, std::u16string& text)
{
    const PDFObjectString* string = AsString(ResolveObject(dictionary.Get(key), file));
    // The output stays untouched on failure; LoadDictionary relies on this to keep the default as
    // the value when V is absent.
    if (!string)
        return false;
    text = string->GetTextString();
    return true;
}

// Raw bytes of an entry given as a literal string only.
bool ReadTextFieldBytes(PDFObjectDictionary& dictionary, const char* key, IPDFFile* file, std::string& bytes)
{
    auto* literal = PDFObjectCast<PDFObjectLiteral>(ResolveObject(dictionary.Get(key), file));
    if (!literal)
        return false;
    bytes = literal->GetBytes();
    return true;
}

} // namespace

TextFormField::TextFormField(FormField* parent, AcroForm* form) : FormField(parent, form)
{
    kind_ = kFieldText;
}

TextFormField::TextFormField(FormField* parent, const std::u16string& partialName, int32_t flags, AcroForm* form)
    : FormField(parent, partialName, flags, form)
{
    kind_ = kFieldText;
}

TextFormField::~TextFormField() = default;

void TextFormField::SetValue(const std::u16string& value)
{
    value_ = value;
    Touch();
}

void TextFormField::ApplyValue(const std::u16string& value, const std::shared_ptr<WidgetAnnotation>& source)
{
    SetValue(value);
    // A copy: setting a widget's text may regenerate it, which never adds
    // or removes widgets, but the list must not be walked while it could.
    const std::vector<std::shared_ptr<WidgetAnnotation>> widgets = widgets_;
    for (const auto& widget : widgets) {
        // The source gets neither the text nor the notice, so the widget a change came from is not
        // rewritten by it.
        if (widget == source)
            continue;
        if (auto* text = dynamic_cast<TextWidgetAnnotation*>(widget.get()))
            text->SetText(value);
        if (form_)
            form_->NotifyWidgetChanged(widget);
    }
    ApplyValueToUnnamedKids(value, source);
}

void TextFormField::ShowValue(WidgetAnnotation& widget)
{
    widget.UpdateAppearance();
}

void TextFormField::Reset()
{
    FormField::Reset();
    ApplyValue(defaultValue_, nullptr);
}

bool TextFormField::LoadDictionary(PDFObject* object, CPDF_Root* catalog)
{
    if (!FormField::LoadDictionary(object, catalog))
        return false;
    IPDFFile* file = form_ && form_->GetDocument() ? &form_->GetDocument()->GetFile() : nullptr;
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
    // The base has accepted the object by now, so this still counts as loaded; the text members
    // keep their values.
    if (!dictionary)
        return true;
    // DV must be read before V: it seeds the value, and V then replaces it if present. With DV "a"
    // and no V the field holds "a"; with V "b" it holds "b".
    if (ReadTextFieldString(*dictionary, "DV", file, defaultValue_))
        value_ = defaultValue_;
    ReadTextFieldString(*dictionary, "V", file, value_);
    // An absent Q means 0, so a value from an earlier load is dropped. An absent DS, RV or MaxLen
    // leaves its member as it was.
    quadding_ = 0;
    if (PDFObject* q = GetNumberObject(dictionary->Get("Q"), file))
        quadding_ = static_cast<int32_t>(GetIntegerValue(q));
    ReadTextFieldBytes(*dictionary, "DS", file, defaultStyle_);
    ReadTextFieldBytes(*dictionary, "RV", file, richValue_);
    if (PDFObject* maxLen = GetNumberObject(dictionary->Get("MaxLen"), file))
        maxLen_ = static_cast<int32_t>(GetIntegerValue(maxLen));
    return true;
}

std::shared_ptr<FormField> TextFormField::CreateKidField(PDFObject* object, CPDF_Root* catalog)
{
    return CreateSameKindKid<TextFormField>(object, catalog);
}

std::shared_ptr<WidgetAnnotation> TextFormField::CreateWidget(PDFObjectDictionary* dictionary,
    const PDFObjectReference* reference, CPDF_Root* catalog)
{
    auto widget = std::make_shared<TextWidgetAnnotation>(form_ ? form_->GetDocument() : nullptr, catalog);
    return AdoptLoadedWidget(std::move(widget), dictionary, reference);
}

void TextFormField::SaveDictionary(PDFObjectDictionary& dictionary)
{
    dictionary.Put("FT", std::make_unique<PDFObjectName>("Tx"));
    if (IsPassword()) {
        // A password field's value, default and rich value never reach
        // the file, not even the ones the dictionary was read with.
        for (const char* key : {"V", "DV", "RV"})
            delete dictionary.Remove(key);
    } else {
        PutFieldText(dictionary, "V", value_);
        PutFieldText(dictionary, "DV", defaultValue_);
        PutFieldBytes(dictionary, "RV", richValue_);
    }
    // Zero is what loading assumes without the entry, so it is removed instead of written. Remove
    // hands over the object, which has to be deleted here.
    if (quadding_ != 0)
        dictionary.Put("Q", std::make_unique<PDFObjectInt>(quadding_));
    else
        delete dictionary.Remove("Q");
    PutFieldBytes(dictionary, "DS", defaultStyle_);
    if (maxLen_ >= 0)
        dictionary.Put("MaxLen", std::make_unique<PDFObjectInt>(maxLen_));
}

} // namespace Core

/*
 * Holds the value, options and selection of a Ch field and shows them in its list or combo box
 * widgets. LoadDictionary reads the entries and SaveDictionary writes them back in the shortest
 * form that loads the same. ApplyValue is the central path for a change: it stores the value,
 * finds the matching option and updates every widget except the source. Matching goes by display
 * text, so value_ holds what the user sees and not the export value.
 */
#include "forms/ChoiceFormField.h"

#include "base/Diagnostic_Sink.h"
#include "base/Limits.h"
#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "forms/AcroForm.h"
#include "forms/FieldEntries.h"
#include "forms/ChoiceWidgetAnnotation.h"
#include "platform/IgnoreError.h"
#include "resources/Repository.h"

#include <algorithm>
#include <string>

namespace Core {

namespace {

// The text of a string element (a reference resolved); empty otherwise.
std::u16string ChoiceText(PDFObject* object, IPDFFile* file)
{
    const PDFObjectString* text = AsString(ResolveObject(object, file));
    return text ? text->GetTextString() : std::u16string();
}

// Raw bytes of an entry given as a literal string; empty otherwise.
std::string ChoiceBytes(PDFObjectDictionary& dictionary, const char* key, IPDFFile* file)
{
    auto* literal = PDFObjectCast<PDFObjectLiteral>(ResolveObject(dictionary.Get(key), file));
    return literal ? literal->GetBytes() : std::string();
}

// Tells the document's diagnostics that options were cut. Without an indirect reference the object
// number is given as -1.
void ReportChoiceOptionsCut(IPDFFile* file, const PDFObjectReference* reference, size_t listed)
{
    if (!file)
        return;
    // Reporting builds strings and may throw; the load goes on with the options within the bound.
    try {
        file->ReportDiagnostic(EDK_Damaged, reference ? static_cast<int64_t>(reference->GetNumber()) : -1, -1,
            "a choice field lists " + std::to_string(listed) + " options; only the first "
                + std::to_string(Limits::kMaxChoiceOptions) + " are read");
    } catch (...) {
        platform::IgnoreError("a diagnostic that cannot be kept must not stop the form's load");
    }
}

// A missing entry or one that is not a number reads as 0, the same value SaveDictionary expresses
// by leaving the entry out.
int32_t ChoiceInteger(PDFObjectDictionary& dictionary, const char* key, IPDFFile* file)
{
    PDFObject* number = GetNumberObject(dictionary.Get(key), file);
    return number ? static_cast<int32_t>(GetIntegerValue(number)) : 0;
}

} // namespace

ChoiceFormField::ChoiceFormField(FormField* parent, AcroForm* form) : FormField(parent, form)
{
    kind_ = kFieldChoice;
}

ChoiceFormField::ChoiceFormField(FormField* parent, const std::u16string& partialName, int32_t flags, AcroForm* form)
    : FormField(parent, partialName, flags, form)
{
    kind_ = kFieldChoice;
}

ChoiceFormField::~ChoiceFormField() = default;

bool ChoiceFormField::LoadDictionary(PDFObject* object, CPDF_Root* catalog)
{
    if (!FormField::LoadDictionary(object, catalog))
        return false;
    // Without a form or document, file is null and is passed on that way to the resolving calls.
    IPDFFile* file = form_ && form_->GetDocument() ? &form_->GetDocument()->GetFile() : nullptr;
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
    if (!dictionary)
        return true;
    // The default also becomes the value and the single selection until a V is found, so it has to
    // be read before V.
    if (const PDFObjectString* dv = AsString(ResolveObject(dictionary->Get("DV"), file))) {
        defaultValue_ = dv->GetTextString();
        value_ = defaultValue_;
        selectedValues_ = {value_};
    }
    PDFObject* v = ResolveObject(dictionary->Get("V"), file);
    if (const PDFObjectString* text = AsString(v)) {
        value_ = text->GetTextString();
        selectedValues_ = {value_};
    } else if (auto* array = PDFObjectCast<PDFObjectArray>(v); array && array->GetCount() > 0) {
        // Several selected options: the first is the value, all are kept.
        selectedValues_.clear();
        for (size_t i = 0; i < array->GetCount(); ++i) {
            if (const PDFObjectString* item = AsString(ResolveObject(array->Get(i), file)))
                selectedValues_.push_back(item->GetTextString());
        }
        if (!selectedValues_.empty())
            value_ = selectedValues_.front();
    }
    if (auto* opt = PDFObjectCast<PDFObjectArray>(ResolveObject(dictionary->Get("Opt"), file))) {
        // A crafted /Opt can list millions of options: those past the bound
        // are left out (a rewrite of the field drops them).
        const size_t count = std::min(opt->GetCount(), Limits::kMaxChoiceOptions);
        if (count < opt->GetCount())
            ReportChoiceOptionsCut(file, reference_.get(), opt->GetCount());
        options_.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            PDFObject* element = ResolveObject(opt->Get(i), file);
            ChoiceOption option;
            if (auto* pair = PDFObjectCast<PDFObjectArray>(element)) {
                // In a pair the first item is the export value and the second the display text; a
                // plain string serves as both.
                option.exportValue = ChoiceText(pair->Get(0), file);
                option.displayText = ChoiceText(pair->Get(1), file);
            } else if (const PDFObjectString* text = AsString(element)) {
                option.exportValue = option.displayText = text->GetTextString();
            }
            options_.push_back(std::move(option));
        }
    }
    selectedIndices_.clear();
    if (auto* indices = PDFObjectCast<PDFObjectArray>(ResolveObject(dictionary->Get("I"), file))) {
        for (size_t i = 0; i < indices->GetCount(); ++i) {
            if (PDFObject* index = GetNumberObject(indices->Get(i), file))
                selectedIndices_.push_back(static_cast<int32_t>(GetIntegerValue(index)));
        }
    }
    topIndex_ = ChoiceInteger(*dictionary, "TI", file);
    quadding_ = ChoiceInteger(*dictionary, "Q", file);
    // DS and RV are kept as raw bytes rather than decoded text, and SaveDictionary puts the same
    // bytes back.
    if (dictionary->Get("DS"))
        defaultStyle_ = ChoiceBytes(*dictionary, "DS", file);
    if (dictionary->Get("RV"))
        richValue_ = ChoiceBytes(*dictionary, "RV", file);
    return true;
}

void ChoiceFormField::SetValue(const std::u16string& value)
{
    value_ = value;
    selectedValues_.clear();
    if (!value.empty())
        selectedValues_.push_back(value);
    selectedIndices_.clear();
    Touch();
}

void ChoiceFormField::SetQuadding(int32_t quadding)
{
    quadding_ = quadding;
    Touch();
}

void ChoiceFormField::InsertOption(size_t index, const ChoiceOption& option)
{
    // An index past the end appends: index 9 in a list of 3 inserts at position 3.
    options_.insert(options_.begin() + static_cast<std::ptrdiff_t>(std::min(index, options_.size())), option);
    Touch();
}

void ChoiceFormField::RemoveOption(size_t index)
{
    // An index outside the list is ignored and does not mark the field as changed.
    if (index >= options_.size())
        return;
    options_.erase(options_.begin() + static_cast<std::ptrdiff_t>(index));
    Touch();
}

// Searches by display text. If two options show the same text, the first one is found; -1 means
// the value is not in the list, as with text typed into a combo box.
int32_t ChoiceFormField::SelectedIndex() const
{
    for (size_t i = 0; i < options_.size(); ++i) {
        if (options_[i].displayText == value_)
            return static_cast<int32_t>(i);
    }
    return -1;
}

ChoiceOption ChoiceFormField::OptionFromValue(const std::u16string& text) const
{
    for (const ChoiceOption& option : options_) {
        if (option.displayText == text)
            return option;
    }
    // Text that matches no option becomes an option of its own, exporting exactly what it shows;
    // it is not added to options_.
    return ChoiceOption{text, text};
}

void ChoiceFormField::ApplyValue(const std::u16string& value, const std::shared_ptr<WidgetAnnotation>& source)
{
    // Must come first, as SelectedIndex compares the options with value_.
    SetValue(value);
    const int32_t selected = SelectedIndex();
    // As a notification may change widgets_, the loops use a copy that also keeps the widgets
    // alive.
    const std::vector<std::shared_ptr<WidgetAnnotation>> widgets = widgets_;
    if (IsCombo()) {
        const ChoiceOption shown = selected >= 0 ? options_[static_cast<size_t>(selected)] : OptionFromValue(value);
        for (const auto& widget : widgets) {
            // The source already shows the value, for example while the user is typing, so it is
            // neither redrawn nor notified.
            if (widget == source)
                continue;
            if (auto* choice = dynamic_cast<ChoiceWidgetAnnotation*>(widget.get())) {
                // The text has to be set before BuildAppearance, which draws from what the widget
                // holds.
                choice->SetText(shown.displayText);
                choice->BuildAppearance();
            }
            if (form_)
                form_->NotifyWidgetChanged(widget);
        }
        ApplyValueToUnnamedKids(value, source);
        return;
    }
    for (const auto& widget : widgets) {
        if (widget == source)
            continue;
        // List boxes take a position instead of text; -1 is passed on when no option matches the
        // value.
        if (auto* choice = dynamic_cast<ChoiceWidgetAnnotation*>(widget.get()))
            choice->SelectItem(selected);
    }
    // The scroll position follows the widget the user worked in, so the field saves the TI last
    // seen there. With no source, as in Reset or an FDF import, topIndex_ stays.
    if (auto* choice = dynamic_cast<ChoiceWidgetAnnotation*>(source.get())) {
        topIndex_ = choice->GetTopItem();
        Touch();
    }
    ApplyValueToUnnamedKids(value, source);
}

void ChoiceFormField::InheritValue(const FormField& parent)
{
    // A parent of another kind has no choice value to give. From a choice parent just the value
    // and the selected values are taken; options and indices stay the kid's own.
    const auto* choice = dynamic_cast<const ChoiceFormField*>(&parent);
    if (!choice)
        return;
    value_ = choice->value_;
    selectedValues_ = choice->selectedValues_;
}

void ChoiceFormField::ShowValue(WidgetAnnotation& widget)
{
    auto* choice = dynamic_cast<ChoiceWidgetAnnotation*>(&widget);
    if (!choice)
        return;
    // As ApplyValue shows the value in one widget. The widget took the
    // value's text when it was made, so a combo box that shows the stored
    // appearance is drawn anew rather than left with the text it had.
    const int32_t selected = SelectedIndex();
    if (IsCombo()) {
        // The layout is generated first when the widget still needs one, because the text is then
        // set and built on top of it.
        if (choice->NeedsLayout())
            choice->GenerateAppearance();
        choice->SetText(selected >= 0 ? options_[static_cast<size_t>(selected)].displayText
                                      : OptionFromValue(value_).displayText);
        choice->BuildAppearance();
    } else {
        choice->SelectItem(selected);
    }
    choice->SetModified(true);
}

void ChoiceFormField::Reset()
{
    FormField::Reset();
    // The default goes through ApplyValue so that the widgets follow. An empty default leaves no
    // selected value.
    ApplyValue(defaultValue_, nullptr);
}

std::shared_ptr<FormField> ChoiceFormField::CreateKidField(PDFObject* object, CPDF_Root* catalog)
{
    return CreateSameKindKid<ChoiceFormField>(object, catalog);
}

std::shared_ptr<WidgetAnnotation> ChoiceFormField::CreateWidget(PDFObjectDictionary* dictionary,
    const PDFObjectReference* reference, CPDF_Root* catalog)
{
    auto widget = std::make_shared<ChoiceWidgetAnnotation>(form_ ? form_->GetDocument() : nullptr, catalog);
    AdoptLoadedWidget(widget, dictionary, reference);
    // The selection is made after the widget has been adopted and loaded, so it reflects the
    // field's value and not just the widget's own dictionary.
    widget->SelectByValue(value_);
    return widget;
}

void ChoiceFormField::SaveDictionary(PDFObjectDictionary& dictionary)
{
    dictionary.Put("FT", std::make_unique<PDFObjectName>("Ch"));
    const auto putInteger = [&dictionary](const char* key, int32_t value) {
        // Zero is written by removing the entry, since loading reads a missing one as 0. Remove
        // hands over the old object, which is deleted here; null is harmless.
        if (value == 0)
            delete dictionary.Remove(key);
        else
            dictionary.Put(key, std::make_unique<PDFObjectInt>(value));
    };
    // An array is written just for several values, in their stored order, so that the first one is
    // the value again after loading. One value or none goes out as plain text from value_.
    if (selectedValues_.size() > 1) {
        auto values = std::make_unique<PDFObjectArray>();
        for (const std::u16string& value : selectedValues_)
            values->Adopt(PDFObjectLiteral::FromText(value));
        dictionary.Put("V", std::move(values));
    } else {
        PutFieldText(dictionary, "V", value_);
    }
    PutFieldText(dictionary, "DV", defaultValue_);
    putInteger("Q", quadding_);
    PutFieldBytes(dictionary, "DS", defaultStyle_);
    PutFieldBytes(dictionary, "RV", richValue_);
    if (options_.empty()) {
        delete dictionary.Remove("Opt");
    } else {
        auto options = std::make_unique<PDFObjectArray>();
        for (const ChoiceOption& option : options_) {
            // Equal texts collapse to one string, which loads back into both members. An option
            // exporting DE and showing Germany becomes the pair [DE Germany], in the order
            // LoadDictionary reads.
            if (option.exportValue == option.displayText) {
                options->Adopt(PDFObjectLiteral::FromText(option.displayText));
                continue;
            }
            auto pair = std::make_unique<PDFObjectArray>();
            pair->Adopt(PDFObjectLiteral::FromText(option.exportValue));
            pair->Adopt(PDFObjectLiteral::FromText(option.displayText));
            options->Adopt(std::move(pair));
        }
        dictionary.Put("Opt", std::move(options));
    }
    putInteger("TI", topIndex_);
    if (selectedIndices_.empty()) {
        delete dictionary.Remove("I");
    } else {
        auto indices = std::make_unique<PDFObjectArray>();
        for (int32_t index : selectedIndices_)
            indices->Adopt(std::make_unique<PDFObjectInt>(index));
        dictionary.Put("I", std::move(indices));
    }
}

} // namespace Core

// pdfprobe fields FILE: one line per terminal form field (one whose kids, if
// any, have no names of their own), in tree order:
// FULLNAME, TYPE (Tx, Btn, Ch or Sig), FLAGS (the /Ff number) and VALUE
// (UTF-8, "-" when absent; a button's state name), separated by tabs. The
// widgets of every page are read first, so fields that only a page lists
// (not /Fields) are listed too, after the others. A
// tab, line break or backslash inside a name or value is written as \t,
// \n, \r or \\ so that each field stays on one line.
//
// pdfprobe setfield FILE OUT NAME VALUE [--incremental]: sets the value of
// the text, button or choice field of that full name through the form (a
// button takes a state name, a choice an option's display text or export
// value), which regenerates its widgets' appearances, and saves. A push
// button has no value: VALUE becomes the caption of each of its widgets.
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_document.h"

#include "base/CoreStrings.h"
#include "document/FileInfo.h"
#include "forms/AcroForm.h"
#include "forms/ButtonFormField.h"
#include "forms/ButtonWidgetAnnotation.h"
#include "forms/ChoiceFormField.h"
#include "forms/FormField.h"
#include "pages/Page.h"

#include <iostream>
#include <memory>
#include <string>

namespace pdfprobe {

namespace {

std::string EscapeFieldText(const std::u16string& text)
{
    std::string escaped;
    for (char c : Core::WStringToUtf8(text)) {
        switch (c) {
        case '\t': escaped += "\\t"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        case '\\': escaped += "\\\\"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

void PrintTerminalFields(const Core::FormField& field)
{
    // Kids without a name of their own are parts of the field.
    if (field.HasNamedKids()) {
        for (const auto& kid : field.GetKids())
            PrintTerminalFields(*kid);
        return;
    }
    const std::string type = field.GetFieldType();
    const std::u16string value = field.GetValue();
    std::cout << EscapeFieldText(field.GetFullName()) << '\t' << (type.empty() ? "-" : type) << '\t' << field.GetFlags()
              << '\t' << (value.empty() ? std::string("-") : EscapeFieldText(value)) << '\n';
}

// A choice field's value is an option's display text: a text that is no
// display text but some option's export value stands for that option.
std::u16string ChoiceDisplayText(const Core::ChoiceFormField& field, const std::u16string& text)
{
    for (size_t i = 0; i < field.GetOptionCount(); ++i) {
        if (field.GetOption(i).displayText == text)
            return text;
    }
    for (size_t i = 0; i < field.GetOptionCount(); ++i) {
        if (field.GetOption(i).exportValue == text)
            return field.GetOption(i).displayText;
    }
    return text;
}

void SetPushButtonCaption(ProbeDocument& document, Core::FormField& field, const std::u16string& caption)
{
    // The widgets are read with their pages.
    for (int32_t i = 0; i < document.GetPageCount(); ++i) {
        if (std::shared_ptr<Core::Page> page = document.GetPageWithoutLoad(i))
            page->GetAnnotations();
    }
    for (const auto& widget : field.GetWidgets()) {
        if (auto* button = dynamic_cast<Core::ButtonWidgetAnnotation*>(widget.get()))
            button->SetCaption(caption);
    }
}

} // namespace

int RunFields(const zura::Invocation& args)
{
    const Arguments& parsed = args;
    if (parsed.arguments.size() != 1)
        throw UsageError("expected FILE");
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.arguments[0], parsed.Password());
    std::shared_ptr<Core::AcroForm> form = document->GetForm();
    if (!form)
        return 0;
    // Reading the pages' widgets adds the fields that only a page lists.
    for (int32_t i = 0; i < document->GetPageCount(); ++i) {
        if (std::shared_ptr<Core::Page> page = document->GetPageWithoutLoad(i))
            page->GetAnnotations();
    }
    for (const auto& field : form->GetFields())
        PrintTerminalFields(*field);
    return 0;
}

int RunSetField(const zura::Invocation& args)
{
    const Arguments& parsed = args;
    if (parsed.arguments.size() != 4)
        throw UsageError("expected FILE OUT NAME VALUE");
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.arguments[0], parsed.Password());
    std::shared_ptr<Core::AcroForm> form = document->GetForm();
    const std::u16string name = Core::Utf8ToWString(parsed.arguments[2]);
    std::shared_ptr<Core::FormField> field = form ? form->GetFieldByName(name) : nullptr;
    if (!field)
        throw ProbeError("the document has no field named " + parsed.arguments[2]);
    if (field->HasNamedKids())
        throw ProbeError("field " + parsed.arguments[2] + " is not a terminal field");
    if (field->GetKind() != Core::kFieldText && field->GetKind() != Core::kFieldButton
        && field->GetKind() != Core::kFieldChoice)
        throw ProbeError("field " + parsed.arguments[2] + " is not a text, button or choice field");
    std::u16string value = Core::Utf8ToWString(parsed.arguments[3]);
    if (auto* choice = dynamic_cast<Core::ChoiceFormField*>(field.get()))
        value = ChoiceDisplayText(*choice, value);
    if (field->GetKind() == Core::kFieldButton && (field->GetFlags() & Core::kButtonFlagPushButton))
        SetPushButtonCaption(*document, *field, value);
    else
        field->ApplyValue(value, nullptr);
    const int32_t result = document->Save(Core::Utf8ToWString(parsed.arguments[1]), parsed.Has("incremental"),
        SaveContext(), Core::FileInfoSaveOptions{});
    if (result != Core::Document::SaveOk)
        throw ProbeError("saving failed with result " + std::to_string(result));
    return 0;
}

} // namespace pdfprobe

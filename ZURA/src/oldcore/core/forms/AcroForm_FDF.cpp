// The form's FDF export and import: field values leave as the bytes of PDF
// text strings under the fields' full names, and come back through each
// field's ApplyValue, so every field kind takes part in its own way.
#include "forms/AcroForm.h"

#include "base/CoreStrings.h"
#include "cos/PDFObject.h"
#include "forms/FDF.h"
#include "forms/FormField.h"

#include <memory>
#include <string>
#include <tuple>

namespace Core {

namespace {

// The value as the toolkit takes it: a text string's bytes (UTF-16BE with
// FE FF when a character needs it) and two zero bytes, which end a UTF-16
// value as well as an 8-bit one.
std::string FDFValueOf(const std::u16string& value)
{
    std::string bytes = PDFObjectLiteral::FromText(value)->GetBytes();
    bytes.append(2, '\0');
    return bytes;
}

// Writes the values below field; false (the field's full name into
// emptyRequired when given) when a Required terminal field is empty.
bool ExportFDFField(FDF& fdf, const FormField& field, std::u16string* emptyRequired)
{
    if (field.GetFlags() & kFieldFlagNoExport)
        return true;
    if (!field.GetKids().empty()) {
        for (auto kid = field.GetFirstKid(); kid; kid = field.GetNextKid(kid.get())) {
            if (!ExportFDFField(fdf, *kid, emptyRequired))
                return false;
        }
        return true;
    }
    if (field.GetKind() == kFieldSignature)
        return true;
    const std::u16string value = field.GetValue();
    if (value.empty() && (field.GetFlags() & kFieldFlagRequired)) {
        if (emptyRequired)
            *emptyRequired = field.GetFullName();
        return false;
    }
    // A name the toolkit refuses (too deeply nested) is left out, as the
    // FDF could not carry it.
    FDFSetValue(fdf.GetHandle(), WStringToAnsi(field.GetFullName()).c_str(), FDFValueOf(value).data(), false);
    return true;
}

} // namespace

std::shared_ptr<FDF> AcroForm::ExportFDF(const FieldList& list, bool include, std::u16string* emptyRequired)
{
    auto fdf = std::make_shared<FDF>();
    for (const auto& field : fields_) {
        if (ListSelects(list, *field) != include)
            continue;
        if (!ExportFDFField(*fdf, *field, emptyRequired))
            return nullptr;
    }
    return fdf;
}

int32_t AcroForm::ImportFDF(const std::shared_ptr<FDF>& fdf)
{
    if (!fdf)
        return kFDFBadParameter;
    // A file that did not open is reported as such, not as an empty one.
    if (fdf->GetOpenResult() != kFDFOk)
        return fdf->GetOpenResult();
    auto [result, name] = fdf->FirstFieldName();
    if (result != kFDFOk)
        return result;
    while (name[0] != 0) {
        const auto [valueResult, value] = fdf->GetValue(name);
        if (valueResult == kFDFOk || valueResult == kFDFNoValue) {
            if (std::shared_ptr<FormField> field = GetFieldByName(AnsiToWString(name))) {
                std::u16string text = PDFObjectLiteral(value).GetTextString();
                text = text.substr(0, text.find(u'\0'));
                field->ApplyValue(text, nullptr);
            }
        }
        std::tie(result, name) = fdf->NextFieldName(name);
        if (result != kFDFOk)
            return result;
    }
    return kFDFOk;
}

} // namespace Core

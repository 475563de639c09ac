/*
 * Models the actions that work on form fields: reset and submit, which share a field list and
 * flags, and import, which has just a file specification. The constructors read these entries out
 * of the source dictionary, and BuildDictionary lays the current values over the carried copy.
 * Entries that may have become empty are removed from that copy first, so that old values do not
 * come back in a save.
 */
#include "navigation/PDFActionKinds.h"

#include "cos/PDFObjectWrapper.h"
#include "base/Core_Exception.h"
#include "navigation/PDF_Destination.h"
#include "navigation/PDFFileSpecification.h"
#include "navigation/PDF_Named_Destinations.h"
#include "cos/PDFObject.h"
#include "navigation/PDF_Root.h"

namespace Core {

PDFActionFormFields::PDFActionFormFields(CPDF_Root* catalog, const CPDF_Dictionary& source, int32_t kind)
    : PDFAction(catalog, &source, kind)
{
    PDFObjectDictionary* dictionary = Source();
    if (!dictionary)
        return;
    // /F is modelled for SubmitForm alone; in a ResetForm dictionary it would simply be carried
    // over.
    if (kind == SubmitForm) {
        if (PDFObject* f = dictionary->Get("F"))
            fileSpecification_ = LoadFileSpecification(f, File());
    }
    if (PDFObject* flags = dictionary->Get("Flags"); flags && flags->IsNumber())
        flags_ = static_cast<int32_t>(GetIntegerValue(flags));
    PDFObject* fields = dictionary->Get("Fields");
    // In PDF the lowest bit of /Flags makes /Fields a list of fields to leave out, so setting it
    // with no list covers all fields, as a missing /Fields means. This must follow the reading of
    // /Flags, which would overwrite the bit: /Flags 4 without /Fields gives 5.
    if (!fields) {
        flags_ |= 1;
        return;
    }
    // A /Fields that is not an array gives a null pointer, and the loop condition then leaves the
    // list empty.
    auto* array = PDFObjectCast<PDFObjectArray>(ResolveObject(fields, File()));
    for (size_t i = 0; array && i < array->GetCount(); ++i) {
        PDFObject* element = array->Get(i);
        FormFieldEntry entry;
        if (auto* reference = PDFObjectCast<PDFObjectReference>(element)) {
            // Cloned because the element belongs to the source array, while the entry needs a
            // reference of its own.
            entry.reference.reset(reference->Clone());
        } else if (const PDFObjectString* name = AsString(element)) {
            // A hexadecimal string names a field as well as a literal one.
            entry.name = name->GetTextString();
            entry.byName = true;
        } else {
            continue; // nothing to name a field by
        }
        fields_.push_back(std::move(entry));
    }
}

std::unique_ptr<PDFObjectDictionary> PDFActionFormFields::BuildDictionary(std::unique_ptr<PDFObject> next)
{
    auto dictionary = PDFAction::BuildDictionary(std::move(next));
    dictionary->Put("S", std::make_unique<PDFObjectName>(KindName(kind_)));
    if (kind_ == SubmitForm && fileSpecification_) {
        // When the specification's Save gives no reference, the /F carried over from the source
        // stays in place.
        if (auto reference = fileSpecification_->Save(File()))
            dictionary->Put("F", std::move(reference));
    }
    // Taken out even if nothing replaces it; otherwise the source's old list would return after
    // fields_ was emptied.
    std::unique_ptr<PDFObject> removed(dictionary->Remove("Fields"));
    if (!fields_.empty()) {
        auto array = std::make_unique<PDFObjectArray>();
        for (const FormFieldEntry& entry : fields_) {
            if (entry.byName) {
                // Names are written as literal strings, also when they were read from hexadecimal
                // ones.
                auto text = std::make_unique<PDFObjectLiteral>(std::string());
                text->SetTextString(entry.name);
                array->Adopt(std::move(text));
            } else if (entry.reference) {
                array->Add(*entry.reference);
            }
        }
        dictionary->Put("Fields", std::move(array));
    }
    // Zero is written as no /Flags at all, so the carried entry has to go first.
    removed.reset(dictionary->Remove("Flags"));
    if (flags_ != 0)
        dictionary->Put("Flags", std::make_unique<PDFObjectInt>(flags_));
    return dictionary;
}

PDFActionResetForm::PDFActionResetForm(CPDF_Root* catalog, const CPDF_Dictionary& source)
    : PDFActionFormFields(catalog, source, ResetForm)
{
}

PDFActionSubmitForm::PDFActionSubmitForm(CPDF_Root* catalog, const CPDF_Dictionary& source)
    : PDFActionFormFields(catalog, source, SubmitForm)
{
}

PDFActionImportData::PDFActionImportData(CPDF_Root* catalog, const CPDF_Dictionary& source)
    : PDFAction(catalog, &source, ImportData)
{
    PDFObjectDictionary* dictionary = Source();
    // Without /F the specification stays null, and BuildDictionary then leaves that entry alone.
    if (PDFObject* f = dictionary ? dictionary->Get("F") : nullptr)
        fileSpecification_ = LoadFileSpecification(f, File());
}

std::unique_ptr<PDFObjectDictionary> PDFActionImportData::BuildDictionary(std::unique_ptr<PDFObject> next)
{
    auto dictionary = PDFAction::BuildDictionary(std::move(next));
    dictionary->Put("S", std::make_unique<PDFObjectName>("ImportData"));
    if (fileSpecification_) {
        if (auto reference = fileSpecification_->Save(File()))
            dictionary->Put("F", std::move(reference));
    }
    return dictionary;
}

} // namespace Core

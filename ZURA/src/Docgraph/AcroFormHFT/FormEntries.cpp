// The form-level entries of AcroFormHFT: the top-level fields, field lists,
// the calculation order CO and reset. The field handle and the lookup of a
// document's form live here too.
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "AcroFormHFT/FieldRecords.h"
#include "Common/PDDocRec.h"

#include "base/CoreStrings.h"
#include "forms/AcroForm.h"
#include "forms/FDF.h"
#include "forms/FormField.h"
#include "navigation/PDF_Root.h"

#include <algorithm>
#include <filesystem>

// Serves the form-level calls on a document: counting and finding top-level fields, naming them in
// field lists, editing the calculation order, moving values in and out of FDF files, and reset.
// The entries that need a form get it from FormOf, which decides whether the document counts as
// having one; without a form some answer PD_MISSING_PART, while the field count, export, import
// and reset answer PD_OK. Fields go out as new handles from NewFieldHandle, each with its own
// reference to the document. Field lists carry names instead of fields, so reset and export match
// them against the form when they run.
_AFPDFieldRec::_AFPDFieldRec(_PDDocRec* document, std::shared_ptr<Core::FormField> core)
    : RefCounted(core.get()), doc(document), field(std::move(core))
{
}

_AFPDFieldRec::~_AFPDFieldRec() = default;

namespace Docgraph {

// Each call makes a separate record, so two handles can stand for one field; compare their field
// pointers, as SameField does, and not the handles. A null field gives a null handle, which lets
// callers pass a lookup result straight in.
AFPDField NewFieldHandle(_PDDocRec* document, const std::shared_ptr<Core::FormField>& field)
{
    return field != nullptr ? (new _AFPDFieldRec(document, field))->AsHandle() : nullptr;
}

// A form object alone does not prove that the document has a form, so its presence is judged by
// the catalog entry or by the fields it holds.
std::shared_ptr<Core::AcroForm> FormOf(_PDDocRec* document)
{
    std::shared_ptr<Core::AcroForm> form = document->GetForm();
    if (form == nullptr) {
        return nullptr;
    }
    const Core::CPDF_Root* root = document->GetRoot();
    const bool listed = root != nullptr && root->GetDictionaryEntry(Core::CPDF_Root::AcroForm) != nullptr;
    // The condition groups as (listed or count above 0) and then picks the form. An /AcroForm with
    // no fields still counts, and so does a form that holds fields while the catalog has no entry
    // yet.
    return listed || form->GetFieldCount() > 0 ? form : nullptr;
}

// Only the fields GetFields returns are compared, by exact full name, so a listed name that
// matches none of them has no effect. With a null list and no exclusion the result is empty; with
// exclusion it is every field.
std::vector<std::shared_ptr<Core::FormField>> SelectTopLevelFields(const Core::AcroForm& form,
    const _AFActionFieldsDataRec* list, int32_t exclude)
{
    // Only the low byte decides: 1 excludes, while 0x100 has a zero low byte and therefore
    // includes.
    const bool excluding = (exclude & 0xFF) != 0;
    std::vector<std::shared_ptr<Core::FormField>> selected;
    for (const std::shared_ptr<Core::FormField>& field : form.GetFields()) {
        const std::u16string name = field->GetFullName();
        const bool listed =
            list != nullptr && std::find(list->names.begin(), list->names.end(), name) != list->names.end();
        // Being listed and excluding must differ for a field to be taken. For fields A, B, C and a
        // list of B, including selects B and excluding selects A and C.
        if (listed != excluding) {
            selected.push_back(field);
        }
    }
    return selected;
}

namespace {

// Runs the body on the document's form: 3 for a null document or a missing
// required pointer, 2 when the document has no form.
template <class Body>
int32_t OnForm(const char* entry, PDDoc doc, bool argumentsValid, Body&& body)
{
    return Guarded(entry, [&]() -> int32_t {
        if (doc == nullptr || !argumentsValid) {
            return PD_BAD_ARGUMENT;
        }
        std::shared_ptr<Core::AcroForm> form = FormOf(doc);
        return form != nullptr ? body(*form) : PD_MISSING_PART;
    });
}

// The list as the form's field list: each name selects the top-level
// field of that full name.
Core::AcroForm::FieldList NamedFieldList(const _AFActionFieldsDataRec* list)
{
    Core::AcroForm::FieldList named;
    if (list != nullptr) {
        for (const std::u16string& name : list->names) {
            Core::AcroForm::FieldListEntry entry;
            entry.name = name;
            entry.byName = true;
            named.push_back(std::move(entry));
        }
    }
    return named;
}

// Compares the identity of the shared field, so different handles on one field match, and two
// fields with equal names do not.
bool SameField(const std::shared_ptr<Core::FormField>& held, AFPDField field)
{
    return held == field->field;
}

} // namespace

// A document without a form has zero fields and is no error here, which is why this entry does not
// go through OnForm.
int32_t ZURA_STDCALL AFPDDocGetNumFields(PDDoc doc, int32_t* out)
{
    return Guarded("AFPDDocGetNumFields", [&]() -> int32_t {
        if (doc == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        std::shared_ptr<Core::AcroForm> form = FormOf(doc);
        *out = form != nullptr ? static_cast<int32_t>(form->GetFieldCount()) : 0;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDDocGetField(PDDoc doc, uint32_t index, AFPDField* out)
{
    return OnForm("AFPDDocGetField", doc, out != nullptr, [&](Core::AcroForm& form) -> int32_t {
        if (index >= form.GetFieldCount()) {
            return PD_OUT_OF_RANGE;
        }
        *out = NewFieldHandle(doc, form.GetField(index));
        return PD_OK;
    });
}

// An unknown name is not reported as an error: when the lookup gives null, the handle is null and
// the result is still PD_OK, so callers must test the handle.
int32_t ZURA_STDCALL AFPDDocGetFieldByName(PDDoc doc, const char16_t* name, AFPDField* out)
{
    return OnForm("AFPDDocGetFieldByName", doc, name != nullptr && out != nullptr, [&](Core::AcroForm& form) {
        *out = NewFieldHandle(doc, form.GetFieldByName(name));
        return PD_OK;
    });
}

// Null arguments answer PD_NOT_SUPPORTED here, unlike the other entries. The handle keeps its
// shared reference, so the field object stays alive after the form drops it.
int32_t ZURA_STDCALL AFPDDocRemoveField(PDDoc doc, AFPDField field)
{
    return Guarded("AFPDDocRemoveField", [&]() -> int32_t {
        if (doc == nullptr || field == nullptr || field->field == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        std::shared_ptr<Core::AcroForm> form = FormOf(doc);
        if (form == nullptr) {
            return PD_MISSING_PART;
        }
        return form->RemoveField(field->field.get()) ? PD_OK : PD_NOT_FOUND;
    });
}

// The full names are taken at this moment, so the list neither keeps the fields alive nor follows
// a later rename. A null array is accepted when count is 0 and makes an empty list.
int32_t ZURA_STDCALL AFActionFieldsDataCreate(PDDoc doc, const AFPDField* fields, uint32_t count,
    AFActionFieldsData* out)
{
    return Guarded("AFActionFieldsDataCreate", [&]() -> int32_t {
        if (doc == nullptr || out == nullptr || (fields == nullptr && count != 0)) {
            return PD_BAD_ARGUMENT;
        }
        std::vector<std::u16string> names;
        names.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            // One null handle rejects the whole call before the out pointer is written, so no
            // partial list is handed out.
            if (fields[i] == nullptr || fields[i]->field == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            names.push_back(fields[i]->field->GetFullName());
        }
        *out = new _AFActionFieldsDataRec(std::move(names));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDDocGetCalcOrderCount(PDDoc doc, int32_t* out)
{
    return OnForm("AFPDDocGetCalcOrderCount", doc, out != nullptr, [&](Core::AcroForm& form) {
        *out = static_cast<int32_t>(form.GetCalcOrder().size());
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDDocGetCalcOrderField(PDDoc doc, uint32_t index, AFPDField* out)
{
    return OnForm("AFPDDocGetCalcOrderField", doc, out != nullptr, [&](Core::AcroForm& form) -> int32_t {
        // A field with index 2 needs an order of at least three entries; the bound is the
        // calculation order's own size, not the number of fields in the form.
        const std::vector<std::shared_ptr<Core::FormField>> order = form.GetCalcOrder();
        if (index >= order.size()) {
            return PD_OUT_OF_RANGE;
        }
        *out = NewFieldHandle(doc, order[index]);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDDocAddToCalcOrder(PDDoc doc, AFPDField field)
{
    const bool valid = field != nullptr && field->field != nullptr;
    return OnForm("AFPDDocAddToCalcOrder", doc, valid, [&](Core::AcroForm& form) -> int32_t {
        // The order is edited as a local copy; the form sees the change only through SetCalcOrder,
        // so an early return leaves it untouched.
        std::vector<std::shared_ptr<Core::FormField>> order = form.GetCalcOrder();
        if (std::any_of(order.begin(), order.end(), [&](const auto& held) { return SameField(held, field); })) {
            return PD_ALREADY_PRESENT;
        }
        // A new field goes last. To move a field that is already in the order, remove it first,
        // since adding it again answers PD_ALREADY_PRESENT.
        order.push_back(field->field);
        form.SetCalcOrder(std::move(order));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDDocRemoveFromCalcOrder(PDDoc doc, AFPDField field)
{
    const bool valid = field != nullptr && field->field != nullptr;
    return OnForm("AFPDDocRemoveFromCalcOrder", doc, valid, [&](Core::AcroForm& form) -> int32_t {
        std::vector<std::shared_ptr<Core::FormField>> order = form.GetCalcOrder();
        const auto it =
            std::find_if(order.begin(), order.end(), [&](const auto& held) { return SameField(held, field); });
        if (it == order.end()) {
            return PD_NOT_FOUND;
        }
        // The first match is erased and the others keep their relative order.
        order.erase(it);
        form.SetCalcOrder(std::move(order));
        return PD_OK;
    });
}

// The export reports what became of the file: 0 written; 2 when a
// Required field is empty (no file is written then); 4 when the FDF could
// not be made or written.
int32_t ZURA_STDCALL AFPDDocExportFDF(PDDoc doc, AFActionFieldsData list, int32_t exclude, const char16_t* path)
{
    return Guarded("AFPDDocExportFDF", [&]() -> int32_t {
        if (doc == nullptr || path == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        std::shared_ptr<Core::AcroForm> form = FormOf(doc);
        // Without a form the call succeeds but writes no file, so PD_OK alone does not prove that
        // one exists at the path.
        if (form == nullptr) {
            return PD_OK;
        }
        std::u16string emptyRequired;
        // The flag is handed over inverted, since ExportFDF is told whether to include the listed
        // fields, while this entry is told whether to exclude them.
        const std::shared_ptr<Core::FDF> fdf =
            form->ExportFDF(NamedFieldList(list), (exclude & 0xFF) == 0, &emptyRequired);
        if (fdf == nullptr) {
            DOCGRAPH_LOG(kFailure, "AFPDDocExportFDF")
                << "the required field " << Core::WStringToUtf8(emptyRequired) << " is empty";
            return PD_MISSING_PART;
        }
        if (fdf->GetHandle() == nullptr || fdf->Save(Core::WStringToUtf8(path)) != Core::kFDFOk) {
            return PD_FAILED;
        }
        return PD_OK;
    });
}

// The import reports what became of the file: 0 applied; 6 when there is
// no file at the path; 4 when it cannot be read as FDF (the values applied
// before the failure stay).
int32_t ZURA_STDCALL AFPDDocImportFDF(PDDoc doc, const char16_t* path)
{
    return Guarded("AFPDDocImportFDF", [&]() -> int32_t {
        if (doc == nullptr || path == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        std::shared_ptr<Core::AcroForm> form = FormOf(doc);
        if (form == nullptr) {
            return PD_OK;
        }
        const std::string file = Core::WStringToUtf8(path);
        std::error_code error;
        // The overload with an error code does not throw; a path whose status cannot be read also
        // gives false and ends as PD_NOT_FOUND.
        if (!std::filesystem::exists(std::filesystem::path(file), error)) {
            return PD_NOT_FOUND;
        }
        return form->ImportFDF(std::make_shared<Core::FDF>(file)) == Core::kFDFOk ? PD_OK : PD_FAILED;
    });
}

int32_t ZURA_STDCALL AFPDDocResetFields(PDDoc doc, AFActionFieldsData list, int32_t exclude)
{
    return Guarded("AFPDDocResetFields", [&]() -> int32_t {
        if (doc == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        std::shared_ptr<Core::AcroForm> form = FormOf(doc);
        if (form == nullptr) {
            return PD_OK;
        }
        // The selection is a separate vector of shared pointers, so resetting a field cannot
        // disturb the loop. A null list with a zero exclude flag resets nothing; to reset every
        // top-level field, pass a null list with the flag set.
        for (const std::shared_ptr<Core::FormField>& field : SelectTopLevelFields(*form, list, exclude)) {
            field->Reset();
        }
        return PD_OK;
    });
}

} // namespace Docgraph

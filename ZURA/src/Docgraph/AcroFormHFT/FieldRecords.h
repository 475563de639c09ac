// The records behind the forms table's own handles: a field handle over a
// shared form field, and a field list naming fields for export and reset.
// A field handle holds a counted reference to its document, so that the
// form the field points into outlives the handle.
#pragma once

#include "Common/HandleRecord.h"

#include <ZURA/AcroFormHFT.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Core {
class AcroForm;
class FormField;
} // namespace Core

struct _AFPDFieldRec final : public Docgraph::RefCounted<_AFPDFieldRec> {
    _AFPDFieldRec(_PDDocRec* document, std::shared_ptr<Core::FormField> core);
    ~_AFPDFieldRec() override;

    // Declared first, released last: the field goes before its document may.
    Docgraph::DocRef doc;
    std::shared_ptr<Core::FormField> field;

    AFPDField AsHandle() noexcept { return this; }
};

struct _AFActionFieldsDataRec final : public Docgraph::RefCounted<_AFActionFieldsDataRec> {
    explicit _AFActionFieldsDataRec(std::vector<std::u16string> listed) : RefCounted(nullptr), names(std::move(listed))
    {
    }
    // Fully qualified names, in the order given.
    std::vector<std::u16string> names;
};

namespace Docgraph {

// The text of a (pointer, length) argument; empty for a null pointer.
inline std::u16string TextArgument(const char16_t* text, uint32_t length)
{
    return text != nullptr ? std::u16string(text, length) : std::u16string();
}

// The string-out convention of the field names, captions and option
// texts: the count always; 9 when the capacity is short, else 3 for a null
// buffer.
inline int32_t CopyNameOut(const std::u16string& value, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    if (count == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *count = static_cast<uint32_t>(value.size());
    if (capacity < value.size()) {
        return PD_BUFFER_TOO_SMALL;
    }
    if (buffer == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    std::copy(value.begin(), value.end(), buffer);
    return PD_OK;
}

// A new handle (count 1) on the field; null for a null field.
AFPDField NewFieldHandle(_PDDocRec* document, const std::shared_ptr<Core::FormField>& field);

// The document's interactive form; null when the catalog has no /AcroForm
// and the form holds no field (a document without a form).
std::shared_ptr<Core::AcroForm> FormOf(_PDDocRec* document);

// The top-level fields a field list selects, in form order: those whose
// full name it lists, or with a non-zero exclude flag (its low byte) those
// it does not list. A null list lists nothing.
std::vector<std::shared_ptr<Core::FormField>> SelectTopLevelFields(const Core::AcroForm& form,
    const _AFActionFieldsDataRec* list, int32_t exclude);

} // namespace Docgraph

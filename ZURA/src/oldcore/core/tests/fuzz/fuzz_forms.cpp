// Opens arbitrary bytes as a document and works its interactive form: the
// field tree is read (loops, malformed entries), the pages' widgets join
// their fields, every field is found again by its full name, every text
// field takes a new value (its widgets redraw), the form is reset, and the
// changes are committed into the object store, which writes the widgets,
// the fields and a new /AcroForm. Failures are core exceptions (or the Cos
// lookups' runtime errors); nothing else may escape, crash, hang or leak.
#include "base/CoreStrings.h"
#include "base/Core_Exception.h"
#include "base/ResourcePaths.h"
#include "document/Document.h"
#include "document/FileInfo.h"
#include "forms/AcroForm.h"
#include "forms/FormField.h"
#include "fuzz/fuzz_open_pdf.h"
#include "pages/Page.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Enough pages to reach the widgets of a small file without letting a huge
// page tree dominate the run.
constexpr int32_t kMaxFormPages = 8;

void CollectFields(const std::vector<std::shared_ptr<Core::FormField>>& fields,
    std::vector<std::shared_ptr<Core::FormField>>& out)
{
    for (const auto& field : fields) {
        out.push_back(field);
        CollectFields(field->GetKids(), out);
    }
}

void ExerciseForm(Core::Document& document)
{
    std::shared_ptr<Core::AcroForm> form = document.GetForm();
    if (!form)
        return;
    const int32_t count = std::min(document.GetPageCount(), kMaxFormPages);
    for (int32_t i = 0; i < count; ++i) {
        if (std::shared_ptr<Core::Page> page = document.GetPageWithoutLoad(i))
            page->GetAnnotations();
    }
    std::vector<std::shared_ptr<Core::FormField>> all;
    CollectFields(form->GetFields(), all);
    for (const auto& field : all) {
        form->GetFieldByName(field->GetFullName());
        if (const Core::PDFObjectReference* reference = field->GetReference())
            form->FindFieldByDictionary(*reference);
        if (field->GetKind() == Core::kFieldText)
            field->ApplyValue(u"fuzz \u03a9 value", nullptr);
    }
    form->ResetFields({}, false);
    form->CreateTextField(nullptr, Core::kFieldFlagMultiline);
    document.CommitObjectChanges(Core::FileInfoSaveOptions{}, nullptr);
}

void Exercise(Core::Document& document)
{
    try {
        ExerciseForm(document);
    } catch (const Core::CCore_Exception&) {
    } catch (const std::runtime_error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool resources = [] {
        const std::u16string paths[3] = {Core::Utf8ToWString(ZURA_RESOURCES_DIR), u"/tmp", u"/tmp"};
        Core::SetResourcePaths(paths);
        return true;
    }();
    (void)resources;
    fuzz::WithDocument(data, size, Exercise);
    return 0;
}

// Fills every text field of a form through the document model: reads the
// field tree and every page's widgets, gives each terminal text field the
// value "Value N" (its widgets lay the text out and redraw), and saves.
// Prints the fields filled and the milliseconds of each phase. Run by
// bench/forms_bench.sh against pdftk fill_form on the same file.
//   build/release/bin/forms_fill_bench IN.pdf OUT.pdf
#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"
#include "document/Document.h"
#include "document/FileInfo.h"
#include "forms/AcroForm.h"
#include "forms/FormField.h"
#include "pages/Page.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

class BenchDocument : public Core::Document {
public:
    bool Authenticate() override { return GetFile().Authenticate(u""); }
};

void CollectTextFields(const std::vector<std::shared_ptr<Core::FormField>>& fields,
    std::vector<std::shared_ptr<Core::FormField>>& out)
{
    for (const auto& field : fields) {
        if (field->GetKids().empty() && field->GetKind() == Core::kFieldText)
            out.push_back(field);
        CollectTextFields(field->GetKids(), out);
    }
}

double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: forms_fill_bench IN.pdf OUT.pdf\n");
        return 2;
    }
    const std::u16string paths[3] = {Core::Utf8ToWString(ZURA_RESOURCES_DIR), u"/tmp", u"/tmp"};
    Core::SetResourcePaths(paths);
    const auto start = std::chrono::steady_clock::now();
    BenchDocument document;
    if (!document.Load(Core::Utf8ToWString(argv[1]), {}, nullptr) || !document.GetForm()) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    for (int32_t i = 0; i < document.GetPageCount(); ++i) {
        if (std::shared_ptr<Core::Page> page = document.GetPageWithoutLoad(i))
            page->GetAnnotations();
    }
    const double loaded = Milliseconds(start);
    std::vector<std::shared_ptr<Core::FormField>> fields;
    CollectTextFields(document.GetForm()->GetFields(), fields);
    const auto filling = std::chrono::steady_clock::now();
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i]->ApplyValue(Core::Utf8ToWString("Value " + std::to_string(i)), nullptr);
    const double filled = Milliseconds(filling);
    const auto saving = std::chrono::steady_clock::now();
    const int32_t result = document.Save(Core::Utf8ToWString(argv[2]), false, nullptr, {});
    const double saved = Milliseconds(saving);
    std::printf("fields %zu load %.1f fill %.1f save %.1f total %.1f ms\n", fields.size(), loaded, filled, saved,
        Milliseconds(start));
    return result == Core::Document::SaveOk ? 0 : 1;
}

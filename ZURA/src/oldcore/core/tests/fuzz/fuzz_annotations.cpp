// Opens arbitrary bytes as a document and works its pages' annotations: the
// managers load them (reply threads, groups and popups wired), every
// annotation draws its appearance again and changes colour and appearance
// mode, one is removed, a note and a square are added, and the changes are
// committed into the object store, which writes the annotations and the
// rebuilt /Annots arrays. Failures are core exceptions (or the Cos lookups'
// runtime errors); nothing else may escape, crash, hang or leak.
#include "annots/Annotation.h"
#include "annots/AnnotationsManager.h"
#include "annots/SquareAnnotation.h"
#include "annots/TextAnnotation.h"
#include "base/Core_Exception.h"
#include "document/Document.h"
#include "document/FileInfo.h"
#include "fuzz/fuzz_open_pdf.h"
#include "navigation/PDFDate.h"
#include "pages/Page.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Enough pages to reach the annotations of a small file without letting a
// huge page tree dominate the run.
constexpr int32_t kMaxPages = 8;

void ExercisePage(Core::Document& document, Core::Page& page)
{
    Core::AnnotationsManager& annotations = page.GetAnnotations();
    std::vector<std::shared_ptr<Core::Annotation>> all;
    for (size_t i = 0; i < annotations.GetCount(); ++i)
        all.push_back(annotations.GetAt(i));
    uint32_t rgb = 0x204060;
    for (const auto& annotation : all) {
        try {
            annotation->UpdateAppearance();
            annotation->SetAppearanceMode(Core::kAppearanceRollover);
            annotation->SetAppearanceMode(Core::kAppearanceNormal);
            annotation->SetColor(rgb);
            rgb += 0x0F0F0F;
        } catch (const Core::CCore_Exception&) {
        } catch (const std::runtime_error&) {
        }
    }
    if (!all.empty())
        annotations.RemoveAnnotation(all.front());
    Core::PDFDate now;
    now.Set(2024, 1, 2, 3, 4, 5, 0, 0);
    auto note = std::make_shared<Core::TextAnnotation>(Math::Rectangle(10, 10, 30, 30), u"note", u"", now, u"fuzz",
        document.GetRepository().get(), &document.GetPredefinedAppearances());
    annotations.InsertAnnotation(note, Core::AnnotationList::Markups, -1);
    auto square = Core::SquareAnnotation::CreateNew(document.GetRepository().get());
    square->SetRect(Math::Rectangle(40, 40, 90, 70));
    square->InitNew();
    annotations.InsertAnnotation(square, Core::AnnotationList::Markups, 0);
}

void Exercise(Core::Document& document)
{
    const int32_t count = std::min(document.GetPageCount(), kMaxPages);
    for (int32_t i = 0; i < count; ++i) {
        std::shared_ptr<Core::Page> page = document.GetPageWithoutLoad(i);
        if (!page)
            continue;
        try {
            ExercisePage(document, *page);
        } catch (const Core::CCore_Exception&) {
        } catch (const std::runtime_error&) {
        }
    }
    document.CommitObjectChanges(Core::FileInfoSaveOptions{}, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WithDocument(data, size, Exercise);
    return 0;
}

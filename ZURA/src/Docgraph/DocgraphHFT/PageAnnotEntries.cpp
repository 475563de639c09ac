// The page's annotation list through DocgraphHFT: count, get by index,
// insert, remove and find, over the page's four lists (links, widgets,
// markup annotations, the others) in that order. A removed annotation keeps
// its place in its list with a removed mark; the page's save leaves it out.
#include "Common/AnnotRecord.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/PDDocRec.h"

#include "annots/Annotation.h"
#include "annots/AnnotationsManager.h"
#include "pages/Page.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace Docgraph {

namespace {

constexpr Core::AnnotationList kListOrder[] = {Core::AnnotationList::Links, Core::AnnotationList::Widgets,
    Core::AnnotationList::Markups, Core::AnnotationList::Others};

// The list an annotation of this kind lives in; none for the kinds the
// entries do not insert or remove.
std::optional<Core::AnnotationList> ListOf(const Core::Annotation& annotation)
{
    if (annotation.IsMarkup()) {
        return Core::AnnotationList::Markups;
    }
    if (annotation.GetSubtype() == Core::kAnnotLink) {
        return Core::AnnotationList::Links;
    }
    if (annotation.GetSubtype() == Core::kAnnotWidget) {
        return Core::AnnotationList::Widgets;
    }
    return std::nullopt;
}

void Announce(Core::AnnotationsManager& annotations, Core::AnnotationList list)
{
    if (list == Core::AnnotationList::Links) {
        annotations.linksChanged.Fire();
    } else if (list == Core::AnnotationList::Markups) {
        annotations.markupsChanged.Fire();
    }
}

// The annotations without the removed mark, in the entries' order.
template <class Visit>
void ForEachPresent(Core::AnnotationsManager& annotations, Visit&& visit)
{
    for (Core::AnnotationList list : kListOrder) {
        for (const std::shared_ptr<Core::Annotation>& annotation : annotations.GetList(list)) {
            if (annotation && !annotation->IsDeleted() && !visit(annotation)) {
                return;
            }
        }
    }
}

} // namespace

int32_t ZURA_STDCALL PDPageGetAnnotCount(PDPage page, int32_t* out)
{
    return Guarded("PDPageGetAnnotCount", [&]() -> int32_t {
        if (page == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        int32_t count = 0;
        ForEachPresent(page->page->GetAnnotations(), [&](const auto&) {
            ++count;
            return true;
        });
        *out = count;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDPageGetAnnot(PDPage page, int32_t index, PDAnnot* out)
{
    return Guarded("PDPageGetAnnot", [&]() -> int32_t {
        if (page == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        std::shared_ptr<Core::Annotation> found;
        int32_t position = 0;
        ForEachPresent(page->page->GetAnnotations(), [&](const std::shared_ptr<Core::Annotation>& annotation) {
            if (position++ == index) {
                found = annotation;
                return false;
            }
            return true;
        });
        if (found == nullptr || index < 0) {
            *out = nullptr;
            return PD_OUT_OF_RANGE;
        }
        *out = NewAnnotHandle(page->doc.get(), found);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDPageInsertAnnot(PDPage page, uint32_t index, PDAnnot annot)
{
    return Guarded("PDPageInsertAnnot", [&]() -> int32_t {
        if (page == nullptr || annot == nullptr || annot->annot == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::optional<Core::AnnotationList> list = ListOf(*annot->annot);
        if (!list) {
            return PD_NOT_SUPPORTED;
        }
        Core::AnnotationsManager& annotations = page->page->GetAnnotations();
        const auto& held = annotations.GetList(*list);
        // A second copy of an annotation the page shows would be written
        // twice into its /Annots.
        if (!annot->annot->IsDeleted() && std::find(held.begin(), held.end(), annot->annot) != held.end()) {
            return PD_ALREADY_PRESENT;
        }
        // The index counts within the one list; the largest value appends.
        const int64_t at = index == UINT32_MAX ? -1 : static_cast<int64_t>(index);
        annotations.InsertAnnotation(annot->annot, *list, at);
        Announce(annotations, *list);
        page->page->SetModified(true);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDPageRemoveAnnot(PDPage page, PDAnnot annot)
{
    return Guarded("PDPageRemoveAnnot", [&]() -> int32_t {
        if (page == nullptr || annot == nullptr || annot->annot == nullptr || annot->annot->IsDeleted()) {
            return PD_BAD_ARGUMENT;
        }
        const std::optional<Core::AnnotationList> list = ListOf(*annot->annot);
        if (!list) {
            return PD_NOT_FOUND;
        }
        Core::AnnotationsManager& annotations = page->page->GetAnnotations();
        // Only this page's annotation is marked: marking one of another
        // page would drop it from that page's next save.
        if (!annotations.RemoveAnnotation(annot->annot)) {
            return PD_NOT_FOUND;
        }
        Announce(annotations, *list);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDPageRemoveAnnotAt(PDPage page, uint32_t index)
{
    return Guarded("PDPageRemoveAnnotAt", [&]() -> int32_t {
        if (page == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // The index runs over every stored annotation, removed ones included.
        Core::AnnotationsManager& annotations = page->page->GetAnnotations();
        size_t position = index;
        for (Core::AnnotationList list : kListOrder) {
            const auto& held = annotations.GetList(list);
            if (position >= held.size()) {
                position -= held.size();
                continue;
            }
            if (list != Core::AnnotationList::Others && annotations.RemoveAnnotation(held[position])) {
                Announce(annotations, list);
            }
            return PD_OK;
        }
        return PD_OUT_OF_RANGE;
    });
}

int32_t ZURA_STDCALL PDPageFindAnnot(PDPage page, PDAnnot annot, int32_t* out)
{
    return Guarded("PDPageFindAnnot", [&]() -> int32_t {
        if (page == nullptr || annot == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        int32_t position = 0;
        int32_t found = -1;
        ForEachPresent(page->page->GetAnnotations(), [&](const std::shared_ptr<Core::Annotation>& annotation) {
            if (annotation == annot->annot) {
                found = position;
                return false;
            }
            ++position;
            return true;
        });
        *out = found;
        return found < 0 ? PD_NOT_FOUND : PD_OK;
    });
}

int32_t ZURA_STDCALL PDPageGetAnnotArrayIndex(PDPage page, PDAnnot annot, int32_t* out)
{
    return Guarded("PDPageGetAnnotArrayIndex", [&]() -> int32_t {
        if (page == nullptr || annot == nullptr || out == nullptr || annot->annot == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const int64_t index = page->page->GetAnnotations().LoadedIndexOf(*annot->annot);
        *out = index >= 0 && index <= INT32_MAX ? static_cast<int32_t>(index) : -1;
        return *out < 0 ? PD_NOT_FOUND : PD_OK;
    });
}

PDAnnot NewAnnotHandle(_PDDocRec* document, const std::shared_ptr<Core::Annotation>& annotation)
{
    return annotation != nullptr ? (new _PDAnnotRec(document, annotation))->AsHandle() : nullptr;
}

} // namespace Docgraph

_PDAnnotRec::_PDAnnotRec(_PDDocRec* document, std::shared_ptr<Core::Annotation> core)
    : RefCounted(core.get()), doc(document), annot(std::move(core))
{
}

_PDAnnotRec::~_PDAnnotRec() = default;

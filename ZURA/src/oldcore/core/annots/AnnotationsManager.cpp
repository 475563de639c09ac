#include "annots/AnnotationsManager.h"

#include "annots/Annotation.h"
#include "annots/InkAnnotation.h"
#include "annots/LineAnnotation.h"
#include "annots/LinkAnnotation.h"
#include "annots/MarkupAnnotation.h"
#include "annots/PolyLineAnnotation.h"
#include "annots/RedactAnnotation.h"
#include "annots/SquareAnnotation.h"
#include "annots/StampAnnotation.h"
#include "annots/TextAnnotation.h"
#include "annots/TextMarkupAnnotation.h"
#include "annots/BorderStyle.h"
#include "base/Core_Exception.h"
#include "content/RasterImage.h"
#include "graphics/XObject.h"
#include "base/Diagnostic_Sink.h"
#include "platform/IgnoreError.h"
#include "base/Lenient.h"
#include "base/Limits.h"
#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "resources/Repository.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Core {

namespace {

// The subtypes the model builds, by /Subtype name: the factory kind and the
// list the object goes to. A subtype not listed is read as a plain
// annotation into the other annotations and its element is kept as it is;
// a kind whose class writes nothing (the trap network) keeps its element too.
struct AnnotationSubtypeRow {
    const char* name;
    int32_t kind;
    AnnotationList list;
    bool writesItself;
};

constexpr AnnotationSubtypeRow kAnnotationSubtypeRows[] = {
    {"Text", kAnnotText, AnnotationList::Markups, true},
    {"Caret", kAnnotCaret, AnnotationList::Markups, true},
    {"TrapNet", kAnnotTrapNet, AnnotationList::Others, false},
    {"Ink", kAnnotInk, AnnotationList::Markups, true},
    {"Redact", kAnnotRedact, AnnotationList::Markups, true},
    {"Square", kAnnotSquare, AnnotationList::Markups, true},
    {"Circle", kAnnotCircle, AnnotationList::Markups, true},
    {"Link", kAnnotLink, AnnotationList::Links, true},
    {"Stamp", kAnnotStamp, AnnotationList::Markups, true},
    {"Line", kAnnotLine, AnnotationList::Markups, true},
    {"Highlight", kAnnotTextMarkup, AnnotationList::Markups, true},
    {"Underline", kAnnotTextMarkup, AnnotationList::Markups, true},
    {"Squiggly", kAnnotTextMarkup, AnnotationList::Markups, true},
    {"StrikeOut", kAnnotTextMarkup, AnnotationList::Markups, true},
    {"Polygon", kAnnotPolyLine, AnnotationList::Markups, true},
    {"PolyLine", kAnnotPolyLine, AnnotationList::Markups, true},
};

const AnnotationSubtypeRow* FindAnnotationSubtypeRow(const std::string& name)
{
    for (const auto& row : kAnnotationSubtypeRows) {
        if (name == row.name)
            return &row;
    }
    return nullptr;
}

void ReportAnnotationSkipped(IPDFFile* file, const PDFObjectReference* reference, const std::string& text)
{
    if (!file)
        return;
    try {
        file->ReportDiagnostic(EDK_Damaged, reference ? static_cast<int64_t>(reference->GetNumber()) : -1, -1, text);
    } catch (...) {
        platform::IgnoreError("a diagnostic that cannot be kept must not stop the page's load");
    }
}

// A markup annotation's position while the reply threads are wired.
struct PendingMarkup {
    size_t entry;
    std::shared_ptr<MarkupAnnotation> markup;
};

// An annotation writes itself when it is new or modified.
bool WritesItself(const Annotation& annotation)
{
    return annotation.IsModified() || !annotation.GetReference();
}

// A popup in the file that changed while its parent did not.
bool PopupChanged(const PopupAnnotation* popup)
{
    return popup && popup->GetReference() && popup->IsModified();
}

// The popup is listed before its parent when it is in the file, or when the
// parent is written (and writes it).
bool PopupListed(const Annotation& parent, const PopupAnnotation* popup)
{
    return popup && (popup->GetReference() || WritesItself(parent));
}

} // namespace

AnnotationsManager::AnnotationsManager(PredefinedAppStreamsMan* predefinedAppearances)
    : predefinedAppearances_(predefinedAppearances)
{
}

AnnotationsManager::~AnnotationsManager() = default;

std::shared_ptr<Annotation> AnnotationsManager::CreateAnnotation(int32_t kind, Repository* repository)
{
    switch (kind) {
    case kAnnotText: return std::make_shared<TextAnnotation>(repository, predefinedAppearances_);
    case kAnnotTrapNet: return std::make_shared<TrapNetAnnotation>(repository);
    case kAnnotCaret: return std::make_shared<CaretAnnotation>(repository);
    case kAnnotInk: return std::make_shared<InkAnnotation>(repository);
    case kAnnotRedact: return std::make_shared<RedactAnnotation>(repository);
    case kAnnotSquare:
    case kAnnotCircle: return SquareAnnotation::Create(repository);
    case kAnnotLink: return std::make_shared<LinkAnnotation>(repository, catalog_.get());
    case kAnnotStamp: return std::make_shared<StampAnnotation>(repository, predefinedAppearances_);
    case kAnnotLine: return std::make_shared<LineAnnotation>(repository);
    case kAnnotTextMarkup: return std::make_shared<TextMarkupAnnotation>(repository);
    case kAnnotPolyLine: return std::make_shared<PolyLineAnnotation>(repository);
    case kAnnotOther: return std::make_shared<Annotation>(repository, kAnnotOther);
    default: return nullptr;
    }
}

namespace {

// The builders of lines and polylines fit the shape into the rectangle, as
// a new one is made; a stored rectangle may hold a margin beyond the points
// (or leave some out), so the copy is made anew from its points, as the
// system makes such an annotation: its rectangle framing them.
void FitShapeToItsPoints(Annotation& copy)
{
    if (auto* line = dynamic_cast<LineAnnotation*>(&copy)) {
        const LineAnnotation::EndPoints points = line->GetEndPoints();
        line->SetEndPoints(points.x1, points.y1, points.x2, points.y2);
        return;
    }
    if (auto* shape = dynamic_cast<PolyLineAnnotation*>(&copy)) {
        const std::shared_ptr<BorderStyle> style = shape->GetBorderStyle();
        const float width = style && std::isfinite(style->width) && style->width >= 0 ? style->width : 1.0f;
        const Math::Rectangle bounds = shape->GetVertexBounds();
        if (bounds.x2 > bounds.x1 && bounds.y2 > bounds.y1)
            shape->SetRect(Math::Rectangle(bounds.x1 - width, bounds.y1 - width, bounds.x2 + width, bounds.y2 + width));
    }
}

// A line's or polyline's form is drawn in page space: with the stored
// rectangle as its box, fitting the box to the rectangle leaves it in place.
void KeepPlaceOfPageSpaceForm(const std::shared_ptr<RasterImage>& appearance, const Math::Rectangle& rect, int32_t kind)
{
    if (!appearance || (kind != kAnnotLine && kind != kAnnotPolyLine))
        return;
    if (auto form = std::dynamic_pointer_cast<XObjectForm>(appearance->GetXObject()))
        form->SetFormBBox(rect);
}

} // namespace

std::shared_ptr<RasterImage> AnnotationsManager::AppearanceToDraw(Annotation& annotation)
{
    if (annotation.AppearanceToDrawBuilt())
        return annotation.GetAppearanceToDraw();
    std::shared_ptr<RasterImage> built;
    const int32_t kind = annotation.GetSubtype();
    const bool drawnFromEntries = kind == kAnnotTextMarkup || kind == kAnnotInk || kind == kAnnotLine
        || kind == kAnnotPolyLine || kind == kAnnotSquare || kind == kAnnotCircle;
    Repository* repository = annotation.GetDocument();
    if (drawnFromEntries && repository && annotation.GetAppearanceDictionary().GetNormalMap().empty()) {
        // The dictionary as the file holds it: the stored copy leaves out
        // the entries a kind keeps in its own model (an ink list).
        std::unique_ptr<PDFObjectDictionary> dictionary;
        if (const PDFObjectReference* reference = annotation.GetReference()) {
            if (auto* read = PDFObjectCast<PDFObjectDictionary>(repository->GetFile().LoadObjByRef(*reference)))
                dictionary.reset(static_cast<PDFObjectDictionary*>(read->Clone()));
        } else if (const PDFObjectDictionary* stored = annotation.GetStoredDictionary()) {
            dictionary.reset(static_cast<PDFObjectDictionary*>(stored->Clone()));
        }
        if (dictionary) {
            ReadLeniently<CCore_Exception>({.sink = &repository->GetFile(),
                                               .what = "an annotation without an appearance cannot be drawn",
                                               .outcome = "it is left out of the page's drawing"},
                [&] {
                    std::shared_ptr<Annotation> copy = kind == kAnnotPolyLine
                        ? CreatePolyAnnotation(*dictionary, repository)
                        : AnnotationsManager().CreateAnnotation(kind, repository);
                    if (copy && copy->LoadDictionary(dictionary.get(), nullptr)) {
                        FitShapeToItsPoints(*copy);
                        copy->UpdateAppearance();
                        built = copy->GetAppearance();
                        KeepPlaceOfPageSpaceForm(built, annotation.GetRect(), kind);
                    }
                });
        }
    }
    annotation.SetAppearanceToDraw(built);
    return built;
}

void AnnotationsManager::Load(PDFObjectArray* annots, PDFObject* annotsValue, Repository* repository)
{
    if (loaded_)
        return;
    loaded_ = true;
    if (auto* reference = PDFObjectCast<PDFObjectReference>(annotsValue))
        annotsReference_ = CloneOf(reference);
    if (!annots)
        return;
    IPDFFile* file = repository ? &repository->GetFile() : nullptr;

    std::vector<PendingMarkup> pending;
    // Popup elements by object number (a direct popup has none and is
    // always kept): decided once the markups that own popups are known.
    std::vector<std::pair<size_t, uint32_t>> popupEntries;
    // An object listed again is the same annotation: it is read once, and a
    // rebuilt array lists it once.
    std::unordered_set<uint32_t> listed;
    bool repeatReported = false;

    entries_.reserve(std::min(annots->GetCount(), Limits::kMaxPageAnnotations));
    for (size_t i = 0; i < annots->GetCount(); ++i) {
        PDFObject* element = annots->Get(i);
        auto* reference = PDFObjectCast<PDFObjectReference>(element);
        if (reference && !listed.insert(reference->GetNumber()).second) {
            if (!repeatReported)
                ReportAnnotationSkipped(file, reference,
                    "the page's /Annots lists an annotation more than once; it is read once and a rewritten "
                    "/Annots lists it once");
            repeatReported = true;
            continue;
        }
        if (entries_.size() >= Limits::kMaxPageAnnotations) {
            ReportAnnotationSkipped(file, nullptr,
                "the page's /Annots has more than " + std::to_string(Limits::kMaxPageAnnotations)
                    + " entries; the rest are left out of the page's annotations and of a rewritten /Annots");
            break;
        }
        entries_.push_back(Entry{nullptr, CloneOf(element), nullptr});
        const size_t index = entries_.size() - 1;
        entries_[index].position = i;
        entries_[index].number = reference ? reference->GetNumber() : 0;

        PDFObjectDictionary* dictionary = nullptr;
        if (reference) {
            dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(element, file));
            if (!dictionary)
                continue;
        } else {
            dictionary = PDFObjectCast<PDFObjectDictionary>(element);
            if (!dictionary)
                continue;
        }
        auto* subtype = PDFObjectCast<PDFObjectName>(dictionary->Get("Subtype"));
        if (!subtype) {
            if (auto* resolved = PDFObjectCast<PDFObjectReference>(dictionary->Get("Subtype")))
                subtype = PDFObjectCast<PDFObjectName>(ResolveObject(resolved, file));
        }
        if (!subtype)
            continue;
        if (subtype->GetValue() == "Popup") {
            if (reference)
                popupEntries.emplace_back(index, reference->GetNumber());
            continue;
        }
        // A widget belongs to its field whatever its /Rect: value and
        // appearance changes of the field must reach it.
        if (subtype->GetValue() == "Widget" && LoadWidget(entries_[index], dictionary, reference, file))
            continue;
        // /Rect is the one entry any other annotation cannot do without; it
        // must be an array given in place.
        if (!PDFObjectCast<PDFObjectArray>(dictionary->Get("Rect"))) {
            ReportAnnotationSkipped(file, reference,
                "an annotation of subtype " + subtype->GetValue()
                    + " has no /Rect array; it is kept in the page's /Annots as it is");
            continue;
        }

        const AnnotationSubtypeRow* row = FindAnnotationSubtypeRow(subtype->GetValue());
        const int32_t kind = row ? row->kind : kAnnotOther;
        std::shared_ptr<Annotation> annotation;
        bool loaded = false;
        const bool ran =
            ReadLeniently<CCore_Exception>({.sink = file,
                                               .what = "an annotation cannot be read",
                                               .outcome = "it is kept in the page's /Annots as it is",
                                               .object = reference ? static_cast<int64_t>(reference->GetNumber()) : -1},
                [&] {
                    annotation = CreateAnnotation(kind, repository);
                    // A shape whose subject names a block arrow keeps its head's proportions.
                    if (kind == kAnnotPolyLine)
                        annotation = CreatePolyAnnotation(*dictionary, repository);
                    loaded = annotation && annotation->LoadDictionary(dictionary, reference);
                });
        if (!loaded) {
            if (ran && annotation)
                ReportAnnotationSkipped(file, reference,
                    "an annotation of subtype " + subtype->GetValue()
                        + " cannot be read; it is kept in the page's /Annots as it is");
            continue;
        }

        Entry& entry = entries_[index];
        entry.annotation = annotation;
        const AnnotationList list = row ? row->list : AnnotationList::Others;
        if (list == AnnotationList::Others) {
            // Read and held, written as the element that was read.
            others_.push_back(annotation);
            continue;
        }
        if (!row || !row->writesItself)
            continue;
        if (reference)
            entry.kept.reset();
        else
            entry.direct = true;
        if (auto markup = std::dynamic_pointer_cast<MarkupAnnotation>(annotation)) {
            // Before any primary is set, a markup shows its own popup.
            entry.popup = markup->GetPopup();
            pending.push_back({index, markup});
        } else if (list == AnnotationList::Links) {
            links_.push_back(annotation);
        } else if (list == AnnotationList::Widgets) {
            widgets_.push_back(annotation);
        }
    }

    // Reply threads. Top level: no IRT, or a member of a group (RT /Group),
    // whose primary is the annotation its IRT names.
    std::unordered_map<uint32_t, std::shared_ptr<MarkupAnnotation>> byNumber;
    for (const auto& item : pending) {
        if (const PDFObjectReference* reference = item.markup->GetReference())
            byNumber.emplace(reference->GetNumber(), item.markup);
    }
    std::vector<std::shared_ptr<MarkupAnnotation>> topLevel;
    std::unordered_multimap<uint32_t, std::shared_ptr<MarkupAnnotation>> repliesTo;
    std::unordered_set<const Annotation*> placed;
    for (const auto& item : pending) {
        const std::shared_ptr<PDFObjectReference> inReplyTo = item.markup->GetInReplyTo();
        if (!inReplyTo) {
            topLevel.push_back(item.markup);
            continue;
        }
        if (item.markup->GetReplyType() == u"Group") {
            const auto primary = byNumber.find(inReplyTo->GetNumber());
            if (primary != byNumber.end() && primary->second != item.markup)
                item.markup->SetPrimary(primary->second);
            topLevel.push_back(item.markup);
            continue;
        }
        repliesTo.emplace(inReplyTo->GetNumber(), item.markup);
    }
    for (const auto& markup : topLevel) {
        markups_.push_back(markup);
        placed.insert(markup.get());
    }
    // Replies are attached from the top down, whatever their order in the
    // array: each is offered to the annotation its IRT names once that one
    // is in a thread. A reply no thread reaches (one answering itself, two
    // answering each other, one answering an annotation not modelled) stays
    // out of the model and its element is kept.
    std::deque<std::shared_ptr<MarkupAnnotation>> open(topLevel.begin(), topLevel.end());
    while (!open.empty()) {
        std::shared_ptr<MarkupAnnotation> parent = open.front();
        open.pop_front();
        const PDFObjectReference* reference = parent->GetReference();
        if (!reference)
            continue;
        auto [first, last] = repliesTo.equal_range(reference->GetNumber());
        std::vector<std::shared_ptr<MarkupAnnotation>> replies;
        for (auto it = first; it != last; ++it)
            replies.push_back(it->second);
        for (const auto& reply : replies) {
            if (placed.count(reply.get()) || !parent->AttachReply(reply))
                continue;
            // The reply answers the annotation its IRT names: this parent.
            reply->SetInReplyTo(parent);
            placed.insert(reply.get());
            open.push_back(reply);
        }
    }

    // The popups the modelled markups own are written by them, just before
    // themselves; any other popup element stays in the array.
    std::unordered_map<uint32_t, int> popupOwners;
    for (const auto& item : pending) {
        Entry& entry = entries_[item.entry];
        if (!placed.count(item.markup.get())) {
            entry.annotation.reset();
            entry.popup.reset();
            entry.kept = CloneOf(annots->Get(item.entry));
            entry.direct = false;
            continue;
        }
        // A direct markup written as it was read lists no popup of its own.
        if (!entry.direct && entry.popup && entry.popup->GetReference())
            ++popupOwners[entry.popup->GetReference()->GetNumber()];
    }
    for (const auto& item : pending) {
        Entry& entry = entries_[item.entry];
        if (entry.annotation && entry.popup && entry.popup->GetReference()) {
            const auto owners = popupOwners.find(entry.popup->GetReference()->GetNumber());
            entry.listsPopup = owners == popupOwners.end() || owners->second == 1;
        }
    }
    for (const auto& [index, number] : popupEntries) {
        const auto owners = popupOwners.find(number);
        if (owners != popupOwners.end() && owners->second == 1) {
            popupPositions_[number] = entries_[index].position;
            entries_[index].kept.reset();
        }
    }
    // Popup elements taken by their parents leave empty entries behind.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                       [](const Entry& entry) { return !entry.annotation && !entry.kept; }),
        entries_.end());
}

bool AnnotationsManager::LoadWidget(Entry& entry, PDFObjectDictionary* dictionary, const PDFObjectReference* reference,
    IPDFFile* file)
{
    if (!widgetFactory_)
        return false;
    std::shared_ptr<Annotation> widget;
    ReadLeniently<CCore_Exception>({.sink = file,
                                       .what = "a widget annotation cannot be read",
                                       .outcome = "it is kept in the page's /Annots as it is",
                                       .object = reference ? static_cast<int64_t>(reference->GetNumber()) : -1},
        [&] { widget = widgetFactory_(dictionary, reference); });
    if (!widget)
        return false;
    entry.annotation = widget;
    if (reference)
        entry.kept.reset();
    else
        entry.direct = true;
    widgets_.push_back(std::move(widget));
    return true;
}

bool AnnotationsManager::HoldsInLists(const Annotation* annotation) const
{
    for (const auto* list : {&links_, &widgets_, &markups_, &others_}) {
        for (const auto& held : *list) {
            if (held.get() == annotation)
                return true;
        }
    }
    return false;
}

bool AnnotationsManager::ObjectWrites(const Entry& entry)
{
    if (!entry.annotation)
        return false;
    return !entry.kept || (entry.direct && (entry.annotation->IsModified() || entry.annotation->GetReference()));
}

const std::vector<std::shared_ptr<Annotation>>& AnnotationsManager::GetList(AnnotationList list) const
{
    switch (list) {
    case AnnotationList::Links: return links_;
    case AnnotationList::Widgets: return widgets_;
    case AnnotationList::Markups: return markups_;
    case AnnotationList::Others: break;
    }
    return others_;
}

void AnnotationsManager::InsertAnnotation(const std::shared_ptr<Annotation>& annotation, AnnotationList list,
    int64_t index)
{
    if (!annotation)
        return;
    auto& target = const_cast<std::vector<std::shared_ptr<Annotation>>&>(GetList(list));
    modified_ = true;
    if (annotation->IsDeleted()) {
        annotation->SetDeleted(false);
        if (std::find(target.begin(), target.end(), annotation) != target.end())
            return;
    }
    const size_t at =
        index < 0 || static_cast<uint64_t>(index) > target.size() ? target.size() : static_cast<size_t>(index);
    target.insert(target.begin() + static_cast<std::ptrdiff_t>(at), annotation);
}

bool AnnotationsManager::RemoveAnnotation(const std::shared_ptr<Annotation>& annotation)
{
    if (!annotation)
        return false;
    bool held = HoldsInLists(annotation.get());
    for (const auto& entry : entries_)
        held = held || entry.annotation == annotation;
    if (!held)
        return false;
    annotation->SetDeleted(true);
    modified_ = true;
    return true;
}

bool AnnotationsManager::RemoveKept(const PDFObject* kept)
{
    if (!kept)
        return false;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->kept.get() != kept)
            continue;
        if (it->annotation)
            it->annotation->SetDeleted(true);
        entries_.erase(it);
        modified_ = true;
        return true;
    }
    return false;
}

void AnnotationsManager::Clear()
{
    annotsReference_.reset();
    popupPositions_.clear();
    modified_ = false;
    loaded_ = false;
    links_.clear();
    widgets_.clear();
    markups_.clear();
    others_.clear();
    entries_.clear();
}

bool AnnotationsManager::HasUnsavedChanges() const
{
    if (modified_)
        return true;
    std::unordered_set<const Annotation*> read;
    for (const auto& entry : entries_) {
        read.insert(entry.annotation.get());
        if (!ObjectWrites(entry) || entry.annotation->IsDeleted())
            continue;
        if (WritesItself(*entry.annotation) || PopupChanged(entry.popup.get()))
            return true;
    }
    for (const auto* list : {&links_, &widgets_, &markups_}) {
        for (const auto& annotation : *list) {
            if (annotation->IsDeleted() || read.count(annotation.get()))
                continue;
            if (WritesItself(*annotation) || PopupChanged(PopupOf(nullptr, annotation).get()))
                return true;
        }
    }
    return false;
}

size_t AnnotationsManager::GetCount() const
{
    return links_.size() + widgets_.size() + markups_.size() + others_.size();
}

std::shared_ptr<Annotation> AnnotationsManager::GetAt(size_t index) const
{
    for (const auto* list : {&links_, &widgets_, &markups_, &others_}) {
        if (index < list->size())
            return (*list)[index];
        index -= list->size();
    }
    return nullptr;
}

std::shared_ptr<PopupAnnotation> AnnotationsManager::PopupOf(const Entry* entry,
    const std::shared_ptr<Annotation>& annotation) const
{
    if (entry)
        return entry->popup;
    auto* markup = dynamic_cast<MarkupAnnotation*>(annotation.get());
    if (!markup)
        return nullptr;
    const std::shared_ptr<MarkupAnnotation> primary = markup->GetPrimary();
    if (primary && !primary->IsDeleted())
        return nullptr;
    return markup->GetPopup();
}

void AnnotationsManager::ForEachInArrayOrder(
    const std::function<void(const std::shared_ptr<Annotation>& annotation, const PDFObject* kept)>& visit) const
{
    std::unordered_set<const Annotation*> listed;
    for (const auto& entry : entries_) {
        if (entry.annotation)
            listed.insert(entry.annotation.get());
        if (entry.annotation && entry.annotation->IsDeleted())
            continue;
        if (!ObjectWrites(entry)) {
            visit(entry.annotation, entry.kept.get());
            continue;
        }
        if (entry.listsPopup && PopupListed(*entry.annotation, entry.popup.get()))
            visit(entry.popup, nullptr);
        visit(entry.annotation, nullptr);
    }
    for (const auto* list : {&markups_, &links_, &widgets_}) {
        for (const auto& annotation : *list) {
            if (listed.count(annotation.get()) || annotation->IsDeleted())
                continue;
            std::shared_ptr<PopupAnnotation> popup = PopupOf(nullptr, annotation);
            if (PopupListed(*annotation, popup.get()))
                visit(popup, nullptr);
            visit(annotation, nullptr);
        }
    }
}

int64_t AnnotationsManager::LoadedIndexOf(const Annotation& annotation) const
{
    if (annotation.IsDeleted())
        return -1;
    const PDFObjectReference* reference = annotation.GetReference();
    const uint32_t number = reference ? reference->GetNumber() : 0;
    for (const auto& entry : entries_) {
        if (entry.annotation.get() == &annotation || (number != 0 && entry.number == number))
            return static_cast<int64_t>(entry.position);
    }
    const auto popup = number != 0 ? popupPositions_.find(number) : popupPositions_.end();
    return popup != popupPositions_.end() ? static_cast<int64_t>(popup->second) : -1;
}

void AnnotationsManager::SaveUnchangedList()
{
    // The array in the file still lists the right objects: each annotation
    // writes itself (and its popup) only when it is new or modified, and a
    // popup in the file that changed alone is written alone.
    for (const auto& entry : entries_) {
        if (!ObjectWrites(entry) || entry.annotation->IsDeleted())
            continue;
        if (WritesItself(*entry.annotation))
            entry.annotation->Save(nullptr, nullptr);
        else if (PopupChanged(entry.popup.get()))
            entry.popup->Save(nullptr, entry.annotation->GetReference());
    }
}

std::unique_ptr<PDFObjectArray> AnnotationsManager::BuildArray()
{
    auto array = std::make_unique<PDFObjectArray>();
    // A new or modified object writes itself, appending its popup's
    // reference and its own; an unchanged one is listed by the references
    // it was read through (a popup made for it in memory stays unwritten).
    const auto add = [&array](const std::shared_ptr<Annotation>& annotation, PopupAnnotation* popup) {
        if (WritesItself(*annotation)) {
            const size_t before = array->GetCount();
            annotation->Save(array.get(), nullptr);
            if (array->GetCount() != before)
                return;
        } else if (PopupChanged(popup)) {
            popup->Save(array.get(), annotation->GetReference());
        } else if (popup && popup->GetReference()) {
            array->Add(*popup->GetReference());
        }
        if (annotation->GetReference())
            array->Add(*annotation->GetReference());
    };
    std::unordered_set<const Annotation*> listed;
    for (auto& entry : entries_) {
        if (entry.annotation)
            listed.insert(entry.annotation.get());
        if (entry.annotation && entry.annotation->IsDeleted())
            continue;
        if (!ObjectWrites(entry)) {
            array->Add(*entry.kept);
            continue;
        }
        add(entry.annotation, entry.listsPopup ? entry.popup.get() : nullptr);
        // Written as an object of its own, it is listed by reference now.
        if (entry.direct && entry.annotation->GetReference()) {
            entry.kept.reset();
            entry.direct = false;
        }
    }
    for (const auto* list : {&markups_, &links_, &widgets_}) {
        for (const auto& annotation : *list) {
            if (listed.count(annotation.get()) || annotation->IsDeleted())
                continue;
            add(annotation, PopupOf(nullptr, annotation).get());
        }
    }
    return array;
}

std::unique_ptr<PDFObjectReference> AnnotationsManager::Save(Repository* repository)
{
    if (!loaded_ || !repository)
        return nullptr;
    IPDFFile& file = repository->GetFile();
    // An annotation read from a direct dictionary writes itself as a new
    // object, and a written annotation writes a popup made for it in memory
    // as a new object: only a new array lists them.
    bool newObjects = false;
    for (const auto& entry : entries_) {
        if (!ObjectWrites(entry) || entry.annotation->IsDeleted() || !WritesItself(*entry.annotation))
            continue;
        if (!entry.annotation->GetReference() || (entry.popup && !entry.popup->GetReference()))
            newObjects = true;
    }
    const bool rebuild = modified_ || newObjects;
    if (annotsReference_ && !rebuild) {
        SaveUnchangedList();
        return CloneOf(annotsReference_.get());
    }
    std::unique_ptr<PDFObjectArray> array = BuildArray();
    if (annotsReference_) {
        file.UpdateObject(static_cast<int32_t>(annotsReference_->GetNumber()),
            std::shared_ptr<PDFObject>(array.release()));
        return CloneOf(annotsReference_.get());
    }
    if (!rebuild)
        return nullptr;
    std::shared_ptr<PDFObjectReference> reference = file.AddObject(std::shared_ptr<PDFObject>(array.release()));
    annotsReference_ = CloneOf(reference.get());
    return CloneOf(annotsReference_.get());
}

} // namespace Core

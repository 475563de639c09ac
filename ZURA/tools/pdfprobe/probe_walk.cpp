/*
 * Collects the resource dictionaries a page draws with, by descending from the page's own
 * Resources and its annotations' appearances into the forms, tiling patterns and Type 3 fonts they
 * name. WalkPage supplies the starting points, Walk hands a dictionary to the visitor and scans
 * its categories, and WalkHolder steps from a drawing object to that object's Resources, back into
 * Walk. The two visited sets, kept for the walker's lifetime, stop cycles and repeats. Objects are
 * passed on unresolved, since FirstVisit recognises shared ones by their reference number.
 */
#include "probe_walk.h"

#include "cos/PDFObjectWrapper.h"
#include "cos/PDFObject.h"
#include "pages/PDFPage.h"

namespace pdfprobe {

namespace {

// Nesting deeper than this is not followed: a file that nests further is
// damaged or hostile.
constexpr int kMaxDepth = 32;

// Annotation flags.
constexpr long kHidden = 2;
constexpr long kNoView = 32;

// Accepts a stream or a dictionary, directly or by reference, and gives null for anything else.
// The entry itself is returned unresolved, so it may still be a reference.
Core::PDFObject* EntryOf(Core::PDFObject* holder, const char* key, Core::IPDFFile& file)
{
    Core::PDFObject* resolved = Core::ResolveObject(holder, &file);
    if (auto* stream = Core::PDFObjectCast<Core::PDFObjectStream>(resolved))
        return stream->GetEntry(key);
    if (auto* dictionary = Core::PDFObjectCast<Core::PDFObjectDictionary>(resolved))
        return dictionary->Get(key);
    return nullptr;
}

std::string NameOf(Core::PDFObject* object, Core::IPDFFile& file)
{
    const auto* name = Core::PDFObjectCast<Core::PDFObjectName>(Core::ResolveObject(object, &file));
    return name ? name->GetValue() : std::string();
}

// A missing or non-integer value reads as 0: no annotation flags set, and no match for PatternType
// 1.
long IntegerOf(Core::PDFObject* object, Core::IPDFFile& file)
{
    const auto* number = Core::PDFObjectCast<Core::PDFObjectInt>(Core::ResolveObject(object, &file));
    return number ? static_cast<long>(number->GetIntValue()) : 0;
}

} // namespace

std::vector<Core::PDFObject*> AnnotationAppearances(const Core::PDFPage& page, Core::IPDFFile& file, Annotations which)
{
    std::vector<Core::PDFObject*> appearances;
    const Core::CPDF_Array* holder = page.GetAnnots();
    Core::PDFObjectArray* annotations = holder ? holder->Get_Array(&file) : nullptr;
    if (!annotations)
        return appearances;
    for (size_t i = 0; i < annotations->GetCount(); ++i) {
        auto* annotation = Core::GetDictionaryObject(annotations->Get(i), &file);
        if (!annotation)
            continue;
        // The mask is 2 | 32 = 34: flags of 4 give 0 and the annotation stays, flags of 36 give 32
        // and it is left out.
        if (which == Annotations::Shown && (IntegerOf(annotation->Get("F"), file) & (kHidden | kNoView)) != 0)
            continue;
        Core::PDFObject* normal = EntryOf(annotation->Get("AP"), "N", file);
        Core::PDFObject* resolved = Core::ResolveObject(normal, &file);
        if (Core::PDFObjectCast<Core::PDFObjectStream>(resolved)) {
            appearances.push_back(normal);
            continue;
        }
        auto* states = Core::PDFObjectCast<Core::PDFObjectDictionary>(resolved);
        if (!states)
            continue;
        std::string state = NameOf(annotation->Get("AS"), file);
        // With several states and no AS there is no telling which one is shown, so none is chosen.
        if (state.empty() && states->GetEntries().size() == 1)
            state = states->GetEntries().begin()->first;
        Core::PDFObject* chosen = state.empty() ? nullptr : states->Get(state);
        if (Core::PDFObjectCast<Core::PDFObjectStream>(Core::ResolveObject(chosen, &file)))
            appearances.push_back(chosen);
    }
    return appearances;
}

// Two references to one object are separate objects in memory, so they are matched by number; a
// direct object has only its address. Asking also marks the object, so a second call for it
// returns false.
bool ResourceWalker::FirstVisit(const Core::PDFObject* object)
{
    if (const auto* reference = Core::PDFObjectCast<Core::PDFObjectReference>(object))
        return visited_.insert(reference->GetNumber()).second;
    return directVisited_.insert(object).second;
}

void ResourceWalker::WalkPage(const Core::PDFPage& page)
{
    const Core::CPDF_Dictionary* holder = page.GetResources();
    if (Core::PDFObjectDictionary* resources = holder ? holder->Get_Dictionary(&file_) : nullptr)
        Walk(resources);
    for (Core::PDFObject* appearance : AnnotationAppearances(page, file_, Annotations::All)) {
        if (FirstVisit(appearance))
            WalkHolder(appearance, 1);
    }
}

void ResourceWalker::WalkHolder(Core::PDFObject* holder, int depth)
{
    Core::PDFObject* resources = EntryOf(holder, "Resources", file_);
    if (resources && FirstVisit(resources))
        Walk(resources, depth);
}

// The page's own resources are at depth 0, so levels 0 to 32 reach the visitor and level 33 is
// dropped.
void ResourceWalker::Walk(Core::PDFObject* value, int depth)
{
    Core::PDFObjectDictionary* resources = Core::GetDictionaryObject(value, &file_);
    if (!resources || depth > kMaxDepth)
        return;
    visit_(*resources);
    // Forms and tiling patterns are streams with resources of their own;
    // Type 3 fonts are dictionaries whose procedures draw with theirs.
    const struct {
        const char* category;
        bool (*draws)(Core::PDFObject*, Core::IPDFFile&);
    } places[] = {
        {"XObject",
            [](Core::PDFObject* o, Core::IPDFFile& f) { return NameOf(EntryOf(o, "Subtype", f), f) == "Form"; }},
        {"Pattern",
            [](Core::PDFObject* o, Core::IPDFFile& f) { return IntegerOf(EntryOf(o, "PatternType", f), f) == 1; }},
        {"Font", [](Core::PDFObject* o, Core::IPDFFile& f) { return NameOf(EntryOf(o, "Subtype", f), f) == "Type3"; }},
    };
    for (const auto& place : places) {
        Core::PDFObjectDictionary* category = Core::GetDictionaryObject(resources->Get(place.category), &file_);
        if (!category)
            continue;
        for (const auto& entry : category->GetEntries()) {
            Core::PDFObject* holder = entry.second.get();
            // The kind is tested first, so that an image or an ordinary font is not marked as
            // visited.
            if (place.draws(holder, file_) && FirstVisit(holder))
                WalkHolder(holder, depth + 1);
        }
    }
}

} // namespace pdfprobe

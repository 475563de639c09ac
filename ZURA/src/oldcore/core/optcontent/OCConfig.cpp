/*
 * Reads one optional-content configuration, answers and changes the on/off state of its groups,
 * and writes it back. Groups are identified by cloned references ordered with
 * PDFObjectReferenceLess, so lookups compare references and not pointers. The constructor fills
 * the states, radio-button sets and Order tree; IsOn and SetState work on the states, and Save
 * builds a new dictionary from the held fields. Entries the constructor does not read are
 * therefore not carried over by Save.
 */
#include "optcontent/OCConfig.h"

#include "base/Limits.h"
#include "base/Core_Exception.h"
#include "optcontent/OCG.h"
#include "optcontent/OCProperties.h"

#include <stdexcept>

namespace Core {

namespace {

std::shared_ptr<PDFObjectReference> CopyReference(const PDFObjectReference& reference)
{
    return std::shared_ptr<PDFObjectReference>(reference.Clone());
}

} // namespace

void OCGCollections::Load(IPDFFile* file, PDFObject* object, OCProperties* properties)
{
    LoadLevel(file, object, properties, 0);
}

// Appends to children without clearing them, so loading twice into the same list keeps both sets
// of nodes. Items that resolve to something other than a string, array or dictionary are passed
// over.
void OCGCollections::LoadLevel(IPDFFile* file, PDFObject* object, OCProperties* properties, int depth)
{
    if (!properties || !object || object->Is(EPOT_Null))
        return;
    auto* array = PDFObjectCast<PDFObjectArray>(ResolveObject(object, file));
    if (!array)
        return;
    for (size_t i = 0; i < array->GetCount(); ++i) {
        PDFObject* item = array->Get(i);
        PDFObject* resolved = ResolveObject(item, file);
        if (const PDFObjectString* text = AsString(resolved)) {
            children.push_back(std::make_shared<OCGTreeTextLeaf>(text->GetTextString()));
        } else if (resolved->Is(EPOT_Array)) {
            // Bounds the recursion, also for arrays that reach themselves through references. With
            // a limit of 2, lists at depths 1 and 2 are loaded and a list inside depth 2 is
            // dropped, while its siblings are still read.
            if (depth >= Limits::kMaxOCOrderDepth)
                continue;
            auto nested = std::make_shared<OCGCollections>();
            nested->LoadLevel(file, resolved, properties, depth + 1);
            children.push_back(nested);
        } else if (resolved->Is(EPOT_Dictionary)) {
            // The unresolved item is examined here, because the resolved dictionary no longer
            // tells which reference led to it.
            auto* reference = PDFObjectCast<PDFObjectReference>(item);
            if (!reference)
                continue; // a group is always an indirect object
            // If the lookup gives no group, the leaf is still added with a null pointer and Save
            // writes null in its place, so the later siblings keep their positions.
            auto group = properties->FindOCG(CopyReference(*reference));
            children.push_back(std::make_shared<OCGTreeOCLeaf>(group.get()));
        }
    }
}

void OCGCollections::InsertChild(size_t index, std::shared_ptr<OCGTreeNode> child)
{
    // An index past the end appends instead of failing: with 3 children, index 7 puts the child at
    // position 3.
    if (index >= children.size())
        children.push_back(std::move(child));
    else
        children.insert(children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

std::shared_ptr<PDFObject> OCGCollections::Save() const
{
    auto array = std::make_shared<PDFObjectArray>();
    for (const auto& child : children)
        array->Add(*child->Save());
    return array;
}

std::shared_ptr<PDFObject> OCGTreeTextLeaf::Save() const { return std::shared_ptr<PDFObject>(PDFObjectLiteral::FromText(text)); }

std::shared_ptr<PDFObject> OCGTreeOCLeaf::Save() const
{
    if (!group || !group->GetReference())
        return std::make_shared<PDFObjectNull>();
    return std::shared_ptr<PDFObject>(group->GetReference()->Clone());
}

OCConfig::OCConfig(IPDFFile* file, PDFObject* object, OCProperties* properties) : file_(file), properties_(properties)
{
    // Kept before resolving, so that Save can update this same object. A configuration given as a
    // direct dictionary has no reference until its first Save.
    if (auto* reference = PDFObjectCast<PDFObjectReference>(object))
        reference_.reset(reference->Clone());
    // Anything but a dictionary leaves an empty configuration, in which IsOn reports each group as
    // on.
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
    if (!dictionary)
        return;
    auto entry = [&](const char* key) { return ResolveObject(dictionary->Get(key), file); };
    if (const PDFObjectString* text = AsString(entry("Name")))
        name = text->GetTextString();
    if (const PDFObjectString* text = AsString(entry("Creator")))
        creator = text->GetTextString();
    if (auto* state = PDFObjectCast<PDFObjectName>(entry("BaseState")))
        baseState = state->GetValue();
    if (PDFObject* on = dictionary->Get("ON"))
        LoadArraysOnOff(*PDFObjectLoad::GetPDFObjectArray(on, file), 1);
    // Loaded after ON into the same map, so a group listed in both arrays ends up off.
    if (PDFObject* off = dictionary->Get("OFF"))
        LoadArraysOnOff(*PDFObjectLoad::GetPDFObjectArray(off, file), 0);
    // A missing Intent is allowed, but one that is present with the wrong type makes LoadIntent
    // throw, and construction fails.
    if (dictionary->Get("Intent"))
        LoadIntent(entry("Intent"));
    if (auto* as = PDFObjectCast<PDFObjectArray>(entry("AS")))
        as_.reset(as->Clone());
    if (properties_ && dictionary->Get("Order"))
        order_ = std::make_shared<OCGCollections>(file, dictionary->Get("Order"), properties_);
    if (auto* listMode = PDFObjectCast<PDFObjectName>(entry("ListMode")))
        listMode_.reset(listMode->Clone());
    if (auto* groups = PDFObjectCast<PDFObjectArray>(entry("RBGroups"))) {
        for (size_t i = 0; i < groups->GetCount(); ++i) {
            auto* members = PDFObjectCast<PDFObjectArray>(ResolveObject(groups->Get(i), file));
            if (!members)
                continue;
            // The set drops repeated members, and items that are not references are skipped
            // without an error, unlike in the ON and OFF arrays.
            ReferenceSet set;
            for (size_t j = 0; j < members->GetCount(); ++j) {
                if (auto* reference = PDFObjectCast<PDFObjectReference>(members->Get(j)))
                    set.insert(CopyReference(*reference));
            }
            rbGroups_.push_back(std::move(set));
        }
    }
    if (auto* locked = PDFObjectCast<PDFObjectArray>(entry("Locked"))) {
        for (size_t i = 0; i < locked->GetCount(); ++i) {
            if (auto* reference = PDFObjectCast<PDFObjectReference>(locked->Get(i)))
                locked_.insert(CopyReference(*reference));
        }
    }
}

OCConfig::~OCConfig() = default;

void OCConfig::LoadIntent(PDFObject* intent)
{
    if (!intent || !(intent->Is(EPOT_Name) || intent->Is(EPOT_Array)))
        CORE_THROW(CObjects_Exception, ECE_CannotLoadObject, "Config: Object intent isn't name or array");
    intent_.reset(intent->Clone());
}

// Used for both arrays, with state 1 for ON and 0 for OFF. A later entry for the same group
// overwrites the earlier one. If an item is refused, the states set before it in this call remain.
void OCConfig::LoadArraysOnOff(PDFObjectArray& array, int32_t state)
{
    for (size_t i = 0; i < array.GetCount(); ++i) {
        auto* reference = PDFObjectCast<PDFObjectReference>(array.Get(i));
        if (!reference)
            CORE_THROW(CObjects_Exception, ECE_CannotLoadObject, "OCConfig: Object ON or OFF error load");
        states_[CopyReference(*reference)] = state;
    }
}

// An explicit state wins over the base state. For a group with no explicit state only the exact
// value "OFF" means off; an empty or different baseState counts as on.
bool OCConfig::IsOn(const OCG* group) const
{
    // Without a reference there is no key to look up, so such a group is treated as on.
    if (!group || !group->GetReference())
        return true;
    auto it = states_.find(CopyReference(*group->GetReference()));
    if (it != states_.end())
        return it->second == 1;
    return baseState != "OFF";
}

bool OCConfig::SetState(const OCG* group, bool on)
{
    if (!group || !group->GetReference())
        return true;
    auto key = CopyReference(*group->GetReference());
    for (const ReferenceSet& set : rbGroups_) {
        if (!set.count(key))
            continue;
        // With a set of groups 5, 6 and 7, turning 6 on stores 6 as 1 and both 5 and 7 as 0.
        // Turning 6 off changes 6 alone, so a set may have no member on.
        states_[key] = on ? 1 : 0;
        if (on) {
            for (const auto& member : set) {
                // True when the two references differ in either direction. The group being
                // switched is in the set too, and without this test it would be turned off again.
                if (PDFObjectReferenceLess()(member, key) || PDFObjectReferenceLess()(key, member))
                    states_[member] = 0;
            }
        }
        return true;
    }
    // Reached when no radio-button set holds the group; the other groups keep their states.
    states_[key] = on ? 1 : 0;
    return false;
}

std::shared_ptr<PDFObjectReference> OCConfig::Save()
{
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    if (!name.empty())
        dictionary->Put("Name", PDFObjectLiteral::FromText(name));
    if (!creator.empty())
        dictionary->Put("Creator", PDFObjectLiteral::FromText(creator));
    if (!baseState.empty())
        dictionary->Put("BaseState", std::make_unique<PDFObjectName>(baseState));
    auto on = std::make_unique<PDFObjectArray>();
    auto off = std::make_unique<PDFObjectArray>();
    // Explicit states alone are written; groups that follow baseState appear in neither array. The
    // order is that of the map, not the order in which the arrays were read.
    for (const auto& [reference, state] : states_)
        (state == 1 ? on : off)->Add(*reference);
    // Empty arrays are left out, so a configuration without explicit states has neither ON nor
    // OFF.
    if (on->GetCount())
        dictionary->Put("ON", std::move(on));
    if (off->GetCount())
        dictionary->Put("OFF", std::move(off));
    if (intent_)
        dictionary->Set("Intent", *intent_);
    if (as_)
        dictionary->Set("AS", *as_);
    if (order_)
        dictionary->Set("Order", *order_->Save());
    if (listMode_)
        dictionary->Set("ListMode", *listMode_);
    auto setArray = [](const ReferenceSet& set) {
        auto array = std::make_unique<PDFObjectArray>();
        for (const auto& reference : set)
            array->Add(*reference);
        return array;
    };
    if (!rbGroups_.empty()) {
        auto groups = std::make_unique<PDFObjectArray>();
        for (const ReferenceSet& set : rbGroups_)
            groups->Adopt(setArray(set));
        dictionary->Put("RBGroups", std::move(groups));
    }
    if (!locked_.empty())
        dictionary->Put("Locked", setArray(locked_));
    // The first save of a direct configuration adds an object and remembers its reference. Later
    // saves update that object number instead of adding another.
    if (reference_)
        file_->UpdateObject(static_cast<int32_t>(reference_->GetNumber()), dictionary);
    else
        reference_.reset(file_->AddObject(dictionary)->Clone());
    return std::shared_ptr<PDFObjectReference>(reference_->Clone());
}

} // namespace Core

/*
 * Loads and saves optional-content groups, and decides whether content tied to them is visible.
 * OCMembership gathers its groups through OCProperties, either from an OCMD dictionary or from a
 * single OCG used directly. IsVisible then asks an OCConfig for each group's state and joins the
 * answers by the VE expression if there is one, otherwise by the P policy. A membership loaded
 * before its reference is known completes its group list in OnReferenceSet.
 */
#include "optcontent/OCG.h"

#include "base/Limits.h"
#include "base/Core_Exception.h"
#include "optcontent/OCConfig.h"
#include "optcontent/OCProperties.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "resources/Repository.h"

namespace Core {

OCG::OCG(IPDFFile* file, PDFObject* object) : file_(file)
{
    if (auto* reference = PDFObjectCast<PDFObjectReference>(object)) {
        // The reference is the key under which OCConfig stores states. A group built from a bare
        // dictionary has none until Save, and OCConfig reports it as on until then.
        reference_.reset(reference->Clone());
        object = ResolveObject(object, file);
    }
    if (auto* dictionary = PDFObjectCast<PDFObjectDictionary>(object))
        LoadDictionary(*dictionary);
}

OCG::~OCG() = default;

void OCG::LoadDictionary(const PDFObjectDictionary& dictionary)
{
    // A dictionary without Type is accepted; one that has it must hold the name OCG.
    if (PDFObject* type = dictionary.Get("Type")) {
        auto* typeName = PDFObjectCast<PDFObjectName>(type);
        if (!typeName)
            CORE_THROW(CObjects_Exception, ECE_WrongObjectType, "OCG: Object type isn't name");
        if (typeName->GetValue() != "OCG")
            CORE_THROW(CObjects_Exception, ECE_WrongObjectValue, "OCG: Object value is not OCG");
    }
    if (const PDFObjectString* text = AsString(dictionary.Get("Name")))
        name = text->GetTextString();
    if (PDFObject* intent = dictionary.Get("Intent"))
        LoadIntent(ResolveObject(intent, file_));
    if (PDFObject* usage = dictionary.Get("Usage")) {
        auto* usageDictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(usage, file_));
        if (!usageDictionary)
            CORE_THROW(CObjects_Exception, ECE_CannotLoadObject, "OCG: Object Usage isn't dictionary");
        // A copy is kept, so SaveDictionary can write Usage back without the dictionary it was
        // read from.
        usage_.reset(usageDictionary->Clone());
    }
}

void OCG::LoadIntent(PDFObject* intent)
{
    if (!intent || !(intent->Is(EPOT_Name) || intent->Is(EPOT_Array)))
        CORE_THROW(CObjects_Exception, ECE_CannotLoadObject, "OCG: Object intent isn't name or array");
    intent_.reset(intent->Clone());
}

std::shared_ptr<PDFObjectDictionary> OCG::SaveDictionary() const
{
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    dictionary->Put("Type", std::make_unique<PDFObjectName>("OCG"));
    if (name.empty())
        CORE_THROW(CObjects_Exception, ECE_CannotSaveName, "Can not save /Name");
    auto text = std::make_unique<PDFObjectLiteral>(std::string());
    text->SetTextString(name);
    dictionary->Put("Name", std::move(text));
    if (intent_)
        dictionary->Set("Intent", *intent_);
    if (usage_)
        dictionary->Set("Usage", *usage_);
    return dictionary;
}

std::shared_ptr<PDFObjectReference> OCG::Save()
{
    // Built before the file is touched: if the empty name makes SaveDictionary throw, no object
    // has been added or updated.
    std::shared_ptr<PDFObjectDictionary> dictionary = SaveDictionary();
    if (reference_)
        file_->UpdateObject(static_cast<int32_t>(reference_->GetNumber()), dictionary);
    else
        reference_.reset(file_->AddObject(dictionary)->Clone());
    return std::shared_ptr<PDFObjectReference>(reference_->Clone());
}

OCMembership::OCMembership() : Resource(ResourceKind::Properties) {}
OCMembership::~OCMembership() = default;

void OCMembership::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>&)
{
    // GetReference may still be null at this point; OnReferenceSet then supplies the group later.
    DoLoad(object, &repository.GetFile(), repository.GetOCProperties().get(), GetReference());
}

std::unique_ptr<PDFObject> OCMembership::DoSave(Repository& repository)
{
    return std::unique_ptr<PDFObject>(DoSave(&repository.GetFile())->Clone());
}

void OCMembership::DoLoad(PDFObject* object, IPDFFile* file, OCProperties* properties,
    const PDFObjectReference* loadedFrom)
{
    // A reference passed as the object stands in for loadedFrom only when the caller gave none.
    if (auto* reference = PDFObjectCast<PDFObjectReference>(object)) {
        if (!loadedFrom)
            loadedFrom = reference;
    }
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
    if (!dictionary)
        return;
    properties_ = properties;
    auto* type = PDFObjectCast<PDFObjectName>(ResolveObject(dictionary->Get("Type"), file));
    // With no usable Type nothing is collected, and a membership without groups or VE is visible
    // under each policy.
    if (!type)
        return;
    if (type->GetValue() == "OCG") {
        // A directly used group can be found only by reference. If that is not known yet, the flag
        // defers the lookup to OnReferenceSet; without properties there is nothing to search, so
        // the flag stays false.
        if (properties_ && loadedFrom)
            AddGroupByReference(*loadedFrom);
        else
            groupIsOwnReference_ = properties_ != nullptr;
        // savedReference_ is left unset on this path. DoSave then adds a new OCMD object instead
        // of overwriting the group's own dictionary.
        return;
    }
    if (type->GetValue() != "OCMD")
        return;
    PDFObject* groups = dictionary->Get("OCGs");
    // OCGs may hold one group or a list. Array items that are not references are skipped, since a
    // group is looked up by its reference.
    if (auto* array = PDFObjectCast<PDFObjectArray>(groups)) {
        for (size_t i = 0; i < array->GetCount(); ++i) {
            if (auto* reference = PDFObjectCast<PDFObjectReference>(array->Get(i)))
                AddGroupByReference(*reference);
        }
    } else if (auto* reference = PDFObjectCast<PDFObjectReference>(groups)) {
        AddGroupByReference(*reference);
    }
    if (auto* p = PDFObjectCast<PDFObjectName>(ResolveObject(dictionary->Get("P"), file)))
        p_.reset(p->Clone());
    if (auto* ve = PDFObjectCast<PDFObjectArray>(ResolveObject(dictionary->Get("VE"), file)))
        ve_.reset(ve->Clone());
    // Lets DoSave update the OCMD that was loaded rather than add a second one.
    if (loadedFrom)
        savedReference_.reset(loadedFrom->Clone());
}

void OCMembership::OnReferenceSet()
{
    // The repository loads a resource from its resolved object and names
    // the reference afterwards: a group named by its /OCG dictionary only
    // becomes known then.
    if (groupIsOwnReference_ && groups_.empty() && GetReference())
        AddGroupByReference(*GetReference());
    // Cleared even when no group was added, so a reference set later does not trigger the lookup
    // again.
    groupIsOwnReference_ = false;
}

void OCMembership::AddGroupByReference(const PDFObjectReference& reference)
{
    if (!properties_)
        return;
    // A reference for which no group is found is left out, so groups_ holds no null pointers and
    // the loops over it need no check.
    if (auto group = properties_->FindOCG(std::shared_ptr<PDFObjectReference>(reference.Clone())))
        groups_.push_back(group);
}

std::shared_ptr<PDFObjectReference> OCMembership::DoSave(IPDFFile* file)
{
    std::lock_guard<std::mutex> lock(lock_);
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    dictionary->Put("Type", std::make_unique<PDFObjectName>("OCMD"));
    if (ve_)
        dictionary->Set("VE", *ve_);
    if (p_)
        dictionary->Set("P", *p_);
    // One group is written as a plain reference; none or several are written as an array, which is
    // empty when there are no groups. Groups without a reference cannot be named in the file and
    // are omitted.
    if (groups_.size() == 1 && groups_[0]->GetReference()) {
        dictionary->Set("OCGs", *groups_[0]->GetReference());
    } else {
        auto array = std::make_unique<PDFObjectArray>();
        for (const auto& group : groups_) {
            if (group->GetReference())
                array->Add(*group->GetReference());
        }
        dictionary->Put("OCGs", std::move(array));
    }
    if (savedReference_)
        file->UpdateObject(static_cast<int32_t>(savedReference_->GetNumber()), dictionary);
    else
        savedReference_.reset(file->AddObject(dictionary)->Clone());
    return std::shared_ptr<PDFObjectReference>(savedReference_->Clone());
}

void OCMembership::DoUnload()
{
    // The same lock as in DoSave, so the groups are not cleared while they are being written.
    // DoLoad appends to groups_, so reloading without this call would list the groups twice.
    std::lock_guard<std::mutex> lock(lock_);
    groups_.clear();
    p_.reset();
    ve_.reset();
}

bool OCMembership::IsVisible(const std::shared_ptr<OCConfig>& config) const
{
    if (!config)
        return true;
    // VE takes precedence: when it is present, neither P nor groups_ has a say.
    if (ve_)
        return Evaluate(*ve_, *config, 0);
    // AnyOn is the default, and an unrecognised policy also falls through to the AnyOn loop at the
    // end. With one group on and one off, AllOn and AllOff give false while AnyOff and AnyOn give
    // true.
    const std::string policy = p_ ? p_->GetValue() : "AnyOn";
    auto on = [&](const std::shared_ptr<OCG>& group) { return config->IsOn(group.get()); };
    if (policy == "AllOn") {
        for (const auto& group : groups_) {
            if (!on(group))
                return false;
        }
        return true;
    }
    if (policy == "AllOff") {
        for (const auto& group : groups_) {
            if (on(group))
                return false;
        }
        return true;
    }
    if (policy == "AnyOff") {
        // An empty list has to be handled first, because the loop below would find no group that
        // is off and hide the content.
        if (groups_.empty())
            return true;
        for (const auto& group : groups_) {
            if (!on(group))
                return true;
        }
        return false;
    }
    if (groups_.empty())
        return true;
    for (const auto& group : groups_) {
        if (on(group))
            return true;
    }
    return false;
}

// Walks the array from left to right: a name sets the operator and restarts the value, and each
// following operand is folded in. An empty expression yields true.
bool OCMembership::Evaluate(const PDFObjectArray& expression, const OCConfig& config, int depth) const
{
    std::string op;
    bool value = true;
    // Anything other than Or and And negates its operand, and with several operands the last one
    // decides. For Not with a group that is on, the result is false.
    auto combine = [&](bool operand) {
        if (op == "Or")
            value = value || operand;
        else if (op == "And")
            value = value && operand;
        else
            value = !operand;
    };
    for (size_t i = 0; i < expression.GetCount(); ++i) {
        PDFObject* item = expression.Get(i);
        if (auto* name = PDFObjectCast<PDFObjectName>(item)) {
            op = name->GetValue();
            // Or must start from false and And from true, or the first operand would have no
            // effect. For Or with one group off and one on, the value goes false, false, true.
            value = op != "Or";
        } else if (auto* reference = PDFObjectCast<PDFObjectReference>(item)) {
            if (!properties_)
                continue;
            auto group = properties_->FindOCG(std::shared_ptr<PDFObjectReference>(reference->Clone()));
            // Unknown groups are skipped, not counted as off. If none of the operands is known, Or
            // stays false and And stays true.
            if (group)
                combine(config.IsOn(group.get()));
        } else if (auto* nested = PDFObjectCast<PDFObjectArray>(item)) {
            // Limits the recursion. An operand nested too deeply is ignored, and the value
            // gathered so far stands.
            if (depth < Limits::kMaxOCExpressionDepth)
                combine(Evaluate(*nested, config, depth + 1));
        }
    }
    return value;
}

} // namespace Core

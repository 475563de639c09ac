/*
 * Builds the form's field tree from its dictionary, answers lookups and changes on that tree, and
 * writes it back as a new dictionary. The constructor loads the tree once; afterwards the methods
 * start from the list of top-level fields and reach deeper ones through their kids. Object numbers
 * are the identity that ties fields, calculation order and page widgets together, and the set of
 * numbers already entered is shared by loading and by the page widgets that join later. A save has
 * a fixed order: fields are written before the default resources are collected, and signing
 * follows once the file exists.
 */
#include "forms/AcroForm.h"

#include "base/Core_Exception.h"
#include "base/Lenient.h"
#include "base/Limits.h"
#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "forms/ButtonFormField.h"
#include "forms/ChoiceFormField.h"
#include "forms/FormField.h"
#include "forms/SignatureFormField.h"
#include "forms/TextFormField.h"
#include "forms/WidgetAnnotation.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

namespace Core {

namespace {

// Every field of the tree, parents before their kids.
template <class Visit>
void ForEachFormField(const std::vector<std::shared_ptr<FormField>>& fields, Visit&& visit)
{
    // An explicit stack replaces recursion. Fields go in from the back so that they come off in
    // list order: with A (kids A1, A2) and B, the visits are A, A1, A2, B. The stack holds raw
    // pointers, so a visitor must not release a field that is still waiting.
    std::vector<FormField*> pending;
    for (auto it = fields.rbegin(); it != fields.rend(); ++it)
        pending.push_back(it->get());
    while (!pending.empty()) {
        FormField* field = pending.back();
        pending.pop_back();
        visit(*field);
        // Read after the visit, so kids that the visit adds to this field are walked as well.
        const auto& kids = field->GetKids();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            pending.push_back(it->get());
    }
}

// The CO fields: a field whose number matches is taken without searching
// its kids; otherwise its kids are searched.
void CollectCalcFields(const std::shared_ptr<FormField>& field, uint32_t number,
    std::vector<std::shared_ptr<FormField>>& out)
{
    // A field without a reference cannot match a number, but its kids are still searched.
    const PDFObjectReference* own = field->GetReference();
    if (own && own->GetNumber() == number) {
        out.push_back(field);
        return;
    }
    for (const auto& kid : field->GetKids())
        CollectCalcFields(kid, number, out);
}

} // namespace

AcroForm::AcroForm(PDFObject* dictionary, Repository* document, CPDF_Root* catalog)
    : document_(document), catalog_(catalog)
{
    // Must exist before Load runs, since Load stores /DR only into an existing object. A form
    // without a document therefore has no default resources.
    if (document)
        defaultResources_ = std::make_shared<PageRepository>(*document);
    if (dictionary)
        Load(dictionary);
}

AcroForm::~AcroForm() = default;

void AcroForm::Load(PDFObject* value)
{
    IPDFFile* file = document_ ? &document_->GetFile() : nullptr;
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(value, file));
    if (!dictionary)
        return;
    if (auto* dr = PDFObjectCast<PDFObjectDictionary>(ResolveObject(dictionary->Get("DR"), file));
        dr && defaultResources_)
        defaultResources_->SetResources(std::shared_ptr<PDFObjectDictionary>(dr->Clone()));

    if (auto* fields = PDFObjectCast<PDFObjectArray>(ResolveObject(dictionary->Get("Fields"), file))) {
        // Taken from the raw array, before entries are skipped. A form whose listed entries all
        // fail to load still counts as having had fields, so Save writes a dictionary for it.
        hadFields_ = fields->GetCount() > 0;
        for (size_t i = 0; i < fields->GetCount(); ++i) {
            // Entries must be references: the object number is what duplicates, /CO and widget
            // lookups are matched by. A dictionary written directly into the array is passed over.
            auto* element = PDFObjectCast<PDFObjectReference>(fields->Get(i));
            if (!element)
                continue;
            // The number is entered before the field is read, so a second entry with the same
            // number is skipped. It stays entered when the read fails, and MakePageWidget then
            // does not try that object again.
            if (!EnterFieldObject(element->GetNumber()))
                continue;
            // Assigned only if CreateField returns, so after a CCore_Exception it is still null
            // and the loop goes on to the next entry.
            std::shared_ptr<FormField> field;
            ReadLeniently<CCore_Exception>({.sink = file,
                                               .what = "a form field cannot be read",
                                               .outcome = "it is left out of the field tree",
                                               .object = static_cast<int64_t>(element->GetNumber())},
                [&] { field = CreateField(element); });
            if (field)
                fields_.push_back(std::move(field));
        }
    }
    if (auto* need = PDFObjectCast<PDFObjectBool>(ResolveObject(dictionary->Get("NeedAppearances"), file)))
        needAppearances_ = need->GetValue();
    if (PDFObject* flags = GetNumberObject(dictionary->Get("SigFlags"), file))
        signatureFlags_ = static_cast<int32_t>(GetIntegerValue(flags));
    // Has to follow /Fields, because the numbers are looked up in the tree just loaded. The result
    // keeps the order of the array, and a number that no field carries adds nothing.
    if (auto* order = PDFObjectCast<PDFObjectArray>(ResolveObject(dictionary->Get("CO"), file))) {
        for (size_t i = 0; i < order->GetCount(); ++i) {
            auto* element = PDFObjectCast<PDFObjectReference>(order->Get(i));
            if (!element)
                continue;
            for (const auto& field : fields_)
                CollectCalcFields(field, element->GetNumber(), calcOrder_);
        }
    }
    if (const PDFObjectString* da = AsString(ResolveObject(dictionary->Get("DA"), file)))
        defaultAppearance_ = da->GetBytes();
    if (PDFObject* q = GetNumberObject(dictionary->Get("Q"), file))
        quadding_ = static_cast<int32_t>(GetIntegerValue(q));
}

std::shared_ptr<FormField> AcroForm::CreateField(PDFObject* reference)
{
    IPDFFile* file = document_ ? &document_->GetFile() : nullptr;
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(reference, file));
    if (!dictionary)
        return nullptr;
    // The dictionary decides which kind of field is made; the field then loads itself from the
    // reference. InheritIntoKids comes last because it works on the loaded field. Exceptions pass
    // through to the caller, and Load is the one that catches them.
    std::shared_ptr<FormField> field = MakeFieldForType(*dictionary, nullptr, this, true);
    if (!field)
        return nullptr;
    field->LoadDictionary(reference, catalog_);
    field->InheritIntoKids();
    return field;
}

void AcroForm::AddField(std::shared_ptr<FormField> field)
{
    if (!field)
        return;
    fields_.push_back(std::move(field));
    hadFields_ = true;
}

std::shared_ptr<FormField> AcroForm::GetFirstField() const
{
    return fields_.empty() ? nullptr : fields_.front();
}

std::shared_ptr<FormField> AcroForm::GetNextField(const FormField* field) const
{
    // Comparing i + 1 with the size avoids subtracting from an unsigned zero when the list is
    // empty. The last field, like one that is not in the list, gives null.
    for (size_t i = 0; i + 1 < fields_.size(); ++i) {
        if (fields_[i].get() == field)
            return fields_[i + 1];
    }
    return nullptr;
}

bool AcroForm::RemoveField(const FormField* field)
{
    const auto it = std::find_if(fields_.begin(), fields_.end(),
        [field](const std::shared_ptr<FormField>& held) { return held.get() == field; });
    if (it == fields_.end())
        return false;
    fields_.erase(it);
    return true;
}

std::shared_ptr<FormField> AcroForm::FindFieldByDictionary(const PDFObjectReference& reference)
{
    IPDFFile* file = document_ ? &document_->GetFile() : nullptr;
    // A /Parent chain that loops or climbs too far ends without a field.
    std::unordered_set<uint32_t> visited;
    // Starts at the given object and climbs by /Parent until a field matches. For a widget 12
    // whose /Parent is field 7, the first round finds nothing for 12 and the second one matches 7.
    const PDFObjectReference* current = &reference;
    std::unique_ptr<PDFObjectReference> parent;
    // The bound is inclusive, so up to kMaxFormFieldDepth + 1 objects are tried, the starting one
    // included.
    for (int depth = 0; current && depth <= Limits::kMaxFormFieldDepth; ++depth) {
        if (!visited.insert(current->GetNumber()).second)
            return nullptr;
        for (const auto& field : fields_) {
            const PDFObjectReference* own = field->GetOrCreateDictionary();
            if (own && own->GetNumber() == current->GetNumber())
                return field;
            if (std::shared_ptr<FormField> kid = field->FindKidByReference(*current))
                return kid;
        }
        auto* dictionary =
            PDFObjectCast<PDFObjectDictionary>(ResolveObject(const_cast<PDFObjectReference*>(current), file));
        auto* up = dictionary ? PDFObjectCast<PDFObjectReference>(dictionary->Get("Parent")) : nullptr;
        // The clone is made before reset frees the previous reference, which current still points
        // to after the first round. That is why current must be set again right after this line,
        // before anything reads it.
        parent.reset(up ? static_cast<PDFObjectReference*>(up->Clone()) : nullptr);
        current = parent.get();
    }
    return nullptr;
}

std::shared_ptr<FormField> AcroForm::GetFieldByName(const std::u16string& name) const
{
    // Without a dot this is npos, so the head is the whole name and the loop over further parts
    // does not run.
    size_t dot = name.find(u'.');
    const std::u16string head = name.substr(0, dot);
    std::shared_ptr<FormField> current;
    // The search does not stop at a match, so among top-level fields of the same name the last one
    // is taken.
    for (const auto& field : fields_) {
        if (field->GetPartialName() == head)
            current = field;
    }
    // A top-level node without a name lends its kids the first part.
    for (auto it = fields_.begin(); !current && it != fields_.end(); ++it) {
        if ((*it)->GetPartialName().empty() && !head.empty())
            current = (*it)->FindKid(head);
    }
    // For "a.b.c" the head is "a" and dot is 1. The first round finds the next dot at 3 and takes
    // "b"; the second finds none, takes "c" and ends the loop. A part that no kid has makes
    // current null, which ends the walk with null.
    while (current && dot != std::u16string::npos) {
        const size_t next = name.find(u'.', dot + 1);
        const std::u16string part =
            name.substr(dot + 1, next == std::u16string::npos ? std::u16string::npos : next - dot - 1);
        current = current->FindKid(part);
        dot = next;
    }
    return current;
}

std::u16string AcroForm::GenerateName(const char* pattern, int32_t& counter, FormField* parent) const
{
    // The counter rises before use and is kept by the form, so numbering starts at 1 and a number
    // is not handed out twice, even while a new kid has yet to be added to its parent. If the form
    // already has "Text1", the first call tries 1, finds it taken and returns "Text2".
    for (;;) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, pattern, ++counter);
        std::u16string candidate;
        for (const char* c = buffer; *c; ++c)
            candidate.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
        // The check needs the full name, for example "Address.Text1", while the partial name alone
        // is returned, as that is what the field stores.
        const std::u16string full = parent ? parent->GetFullName() + u"." + candidate : candidate;
        if (!GetFieldByName(full))
            return candidate;
    }
}

template <class Field>
std::shared_ptr<FormField> AcroForm::CreateNamedField(const char* pattern, int32_t& counter, FormField* parent,
    int32_t flags)
{
    const std::u16string name = GenerateName(pattern, counter, parent);
    std::shared_ptr<FormField> field;
    // Has to be decided at compile time: the signature field's constructor takes no flags, so with
    // a plain if the other call would not compile for it.
    if constexpr (std::is_same_v<Field, SignatureFormField>)
        field = std::make_shared<Field>(parent, name, this);
    else
        field = std::make_shared<Field>(parent, name, flags, this);
    if (!parent)
        AddField(field);
    field->Touch();
    return field;
}

std::shared_ptr<FormField> AcroForm::CreateTextField(FormField* parent, int32_t flags)
{
    return CreateNamedField<TextFormField>("Text%d", textCounter_, parent, flags);
}

std::shared_ptr<FormField> AcroForm::CreateChoiceField(FormField* parent, int32_t flags)
{
    return CreateNamedField<ChoiceFormField>("Choice%d", choiceCounter_, parent, flags);
}

std::shared_ptr<FormField> AcroForm::CreateButtonField(FormField* parent, int32_t flags)
{
    return CreateNamedField<ButtonFormField>("Button%d", buttonCounter_, parent, flags);
}

std::shared_ptr<FormField> AcroForm::CreateSignatureField(FormField* parent)
{
    return CreateNamedField<SignatureFormField>("Signature%d", signatureCounter_, parent, 0);
}

namespace {

bool FieldListSelects(const AcroForm::FieldList& list, const FormField& field)
{
    const PDFObjectReference* own = field.GetReference();
    for (const auto& entry : list) {
        // An entry is compared either by name or by number, never both. A field without a
        // reference can be selected by name alone.
        if (entry.byName) {
            if (entry.name == field.GetFullName())
                return true;
            continue;
        }
        auto* reference = PDFObjectCast<PDFObjectReference>(entry.reference.get());
        if (reference && own && reference->GetNumber() == own->GetNumber())
            return true;
    }
    return false;
}

bool FieldListSelectsBelow(const AcroForm::FieldList& list, const FormField& field)
{
    // Looks at the kids and everything below them, not at the field itself; the caller has tested
    // that already.
    for (const auto& kid : field.GetKids()) {
        if (FieldListSelects(list, *kid) || FieldListSelectsBelow(list, *kid))
            return true;
    }
    return false;
}

// Include: the selected fields are reset with their kids. Exclude: every
// field that neither is selected nor holds a selected field is reset.
void ResetFieldsBelow(const AcroForm::FieldList& list, bool include, FormField& field)
{
    // Example for exclude, with "a.b" listed and "a" holding "b" and "c": "a" is not selected but
    // holds a selected field, so it is not reset as a whole; "b" returns at once and "c" is reset.
    // For include, an unselected field is just passed through to reach its kids.
    const bool selected = FieldListSelects(list, field);
    if (include) {
        if (selected) {
            field.Reset();
            return;
        }
    } else {
        if (selected)
            return;
        if (!FieldListSelectsBelow(list, field)) {
            field.Reset();
            return;
        }
    }
    for (const auto& kid : field.GetKids())
        ResetFieldsBelow(list, include, *kid);
}

} // namespace

void AcroForm::ResetFields(const FieldList& list, bool include)
{
    // Walks a copy, so the loop stays valid and the fields stay alive even if a reset leads to a
    // change of the list.
    const std::vector<std::shared_ptr<FormField>> fields = fields_;
    for (const auto& field : fields)
        ResetFieldsBelow(list, include, *field);
}

bool AcroForm::ListSelects(const FieldList& list, const FormField& field)
{
    return FieldListSelects(list, field);
}

void AcroForm::NotifyWidgetChanged(const std::shared_ptr<WidgetAnnotation>& widget)
{
    // The callback is optional, and calling an empty std::function would throw.
    if (widgetChanged_)
        widgetChanged_(widget);
}

bool AcroForm::IsModified() const
{
    bool modified = false;
    ForEachFormField(fields_, [&modified](FormField& field) { modified = modified || field.IsModified(); });
    return modified;
}

namespace {

// Every signature field that holds a signature itself: one without kid
// fields, at any depth of the tree.
template <class Visit>
void ForEachTerminalSignature(const std::vector<std::shared_ptr<FormField>>& fields, Visit&& visit)
{
    // The test of the kind comes first because the cast below is unchecked and relies on it.
    ForEachFormField(fields, [&visit](FormField& field) {
        if (field.GetKind() == kFieldSignature && field.GetKids().empty())
            visit(static_cast<SignatureFormField&>(field));
    });
}

} // namespace

bool AcroForm::HasSignedSignatures() const
{
    bool found = false;
    ForEachTerminalSignature(fields_, [&found](SignatureFormField& field) { found = found || field.IsSigned(); });
    return found;
}

bool AcroForm::HasPendingSignatures() const
{
    return GetSignatureToSign() != nullptr;
}

SignatureFormField* AcroForm::GetSignatureToSign() const
{
    SignatureFormField* first = nullptr;
    // Suspension is tested here alone; HasPendingSignatures and SignPendingSignatures follow it
    // because both ask this method.
    if (signingSuspended_)
        return nullptr;
    ForEachTerminalSignature(fields_, [&first](SignatureFormField& field) {
        if (!first && field.IsPending())
            first = &field;
    });
    return first;
}

bool AcroForm::SignPendingSignatures(Common::File& file)
{
    // Uses the same choice as the save that wrote the placeholders, so the set of pending
    // signatures must not change between that save and this call. When Sign fails, the other
    // pending fields are left untouched.
    SignatureFormField* field = GetSignatureToSign();
    if (!field || !field->Sign(file))
        return false;
    // The others were not written by this save: the next one writes them.
    ForEachTerminalSignature(fields_, [](SignatureFormField& other) {
        if (other.IsPending())
            other.Touch();
    });
    return true;
}

void AcroForm::VerifySignatures(Common::File& file)
{
    ForEachTerminalSignature(fields_, [&file](SignatureFormField& field) { field.Verify(file); });
}

std::shared_ptr<Annotation> AcroForm::MakePageWidget(PDFObjectDictionary* dictionary,
    const PDFObjectReference* reference)
{
    std::shared_ptr<FormField> field = reference ? FindFieldByDictionary(*reference) : nullptr;
    // A widget that is a field of its own but that /Fields does not list
    // joins the form as a top-level field.
    if (!field && reference && dictionary && dictionary->Get("FT") && !dictionary->Get("Parent")
        && EnterFieldObject(reference->GetNumber())) {
        // EnterFieldObject stands last in the condition because it records the number: an object
        // that fails an earlier test is not marked as read. The clone gives CreateField a
        // reference it may modify, and held frees it at the end of the block.
        auto* copy = static_cast<PDFObjectReference*>(reference->Clone());
        const std::unique_ptr<PDFObjectReference> held(copy);
        field = CreateField(copy);
        if (field)
            AddField(field);
    }
    if (!field) {
        auto widget = std::make_shared<WidgetAnnotation>(document_, catalog_);
        widget->LoadDictionary(dictionary, reference);
        return widget;
    }
    // The reference is not null here, since a field is found or created only when there is one.
    // Returning the widget already held keeps the page and the field on the same object.
    if (std::shared_ptr<WidgetAnnotation> held = field->FindWidget(*reference))
        return held;
    std::shared_ptr<WidgetAnnotation> widget = field->CreateWidget(dictionary, reference, catalog_);
    // A value set before the widget's page was opened is shown now.
    if (widget && field->IsModified())
        field->ShowValue(*widget);
    return widget;
}

void AcroForm::ClearResourceCaches()
{
    if (defaultResources_)
        defaultResources_->Clear();
}

std::unique_ptr<PDFObject> AcroForm::SaveDefaultResources()
{
    if (!defaultResources_)
        return nullptr;
    // The resources read from /DR stay; those listed since (the fonts the
    // generated default appearances name) are added under their names.
    std::unique_ptr<PDFObjectDictionary> listed = defaultResources_->Save();
    const std::shared_ptr<PDFObjectDictionary>& source = defaultResources_->GetResources();
    if (!source)
        return listed;
    // Merging happens in a clone, so the resources read from the file stay as they were and a
    // later save starts from them again.
    std::unique_ptr<PDFObjectDictionary> merged(static_cast<PDFObjectDictionary*>(source->Clone()));
    if (!listed)
        return merged;
    IPDFFile* file = document_ ? &document_->GetFile() : nullptr;
    // Merged one category at a time: /Font with Helv in the source and F1 among the listed gives a
    // /Font with both. When a name occurs in both, the listed resource replaces the source's.
    for (const auto& [key, value] : listed->GetEntries()) {
        auto* category = PDFObjectCast<PDFObjectDictionary>(value.get());
        if (!category)
            continue;
        PDFObjectDictionary* target = GetDictionaryObject(merged->Get(key), file);
        if (!target) {
            merged->Set(key, *category);
            continue;
        }
        // A category given by reference is copied into the new dictionary
        // rather than changed in place.
        if (!PDFObjectCast<PDFObjectDictionary>(merged->Get(key))) {
            merged->Set(key, *target);
            // Fetched again because target still points to the referenced object, and the
            // additions below must go into the copy.
            target = PDFObjectCast<PDFObjectDictionary>(merged->Get(key));
        }
        for (const auto& [name, resource] : category->GetEntries())
            target->Set(name, *resource);
    }
    return merged;
}

std::unique_ptr<PDFObjectReference> AcroForm::Save()
{
    // A form emptied by RemoveField passes this test, as hadFields_ stays set, and is written with
    // an empty /Fields array.
    if (fields_.empty() && !hadFields_)
        return nullptr;
    IPDFFile* file = document_ ? &document_->GetFile() : nullptr;
    if (!file)
        return nullptr;
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    // Fields first: widgets and fields name their fonts in DR as they
    // write their default appearances.
    auto fields = std::make_unique<PDFObjectArray>();
    for (const auto& field : fields_) {
        // A field whose Save returns no reference is left out of the array.
        if (std::unique_ptr<PDFObjectReference> saved = field->Save())
            fields->Add(*saved);
    }
    if (std::unique_ptr<PDFObject> resources = SaveDefaultResources())
        dictionary->Put("DR", std::move(resources));
    dictionary->Put("Fields", std::move(fields));
    // This entry and those below are written only when they differ from the member's initial
    // value, so an absent entry loads back as the same value.
    if (needAppearances_)
        dictionary->Put("NeedAppearances", std::make_unique<PDFObjectBool>(true));
    if (signatureFlags_ != 0)
        dictionary->Put("SigFlags", std::make_unique<PDFObjectInt>(signatureFlags_));
    if (!calcOrder_.empty()) {
        auto order = std::make_unique<PDFObjectArray>();
        for (const auto& field : calcOrder_) {
            if (const PDFObjectReference* own = field->GetOrCreateDictionary())
                order->Add(*own);
        }
        dictionary->Put("CO", std::move(order));
    }
    if (!defaultAppearance_.empty())
        dictionary->Put("DA", std::make_unique<PDFObjectLiteral>(defaultAppearance_));
    if (quadding_ != 0)
        dictionary->Put("Q", std::make_unique<PDFObjectInt>(quadding_));
    std::shared_ptr<PDFObjectReference> added = file->AddObject(dictionary);
    // The caller gets a reference of its own, independent of the shared one that AddObject
    // returned.
    return std::unique_ptr<PDFObjectReference>(static_cast<PDFObjectReference*>(added->Clone()));
}

} // namespace Core

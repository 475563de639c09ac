/*
 * Loads, edits and saves the nodes of a form's field tree. Loading recurses from LoadDictionary
 * through LoadKids and CreateKidField back to LoadDictionary, and notes in ownEntries_ which
 * inheritable entries each dictionary gives itself. InheritIntoKids reads those bits, so it has to
 * run after the tree below the field is loaded. The setters end in Touch, which marks the
 * ancestors as well, because Save does not go into the kids of an unmodified field. Save settles
 * which object the field occupies, writes its entries, then saves its kids and lists their
 * references.
 */
#include "forms/FormField.h"

#include "base/Core_Exception.h"
#include "platform/IgnoreError.h"
#include "base/Lenient.h"
#include "base/Limits.h"
#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "cos/PDFObjectWrapper.h"
#include "file/PDFFile.h"
#include "forms/AcroForm.h"
#include "forms/FieldEntries.h"
#include "forms/ButtonFormField.h"
#include "forms/ChoiceFormField.h"
#include "forms/SignatureFormField.h"
#include "forms/TextFormField.h"
#include "forms/WidgetAnnotation.h"
#include "navigation/PDFAction.h"
#include "navigation/PDF_Root.h"
#include "resources/Repository.h"

#include <algorithm>
#include <utility>

namespace Core {

namespace {

// Indexed by FieldTrigger, so the order must follow that enum: kFormat is 1 and finds "F",
// kCalculate is 3 and finds "C".
constexpr const char* kFieldTriggerKeys[] = {"K", "F", "V", "C"};

// Keys of an annotation dictionary that a field object no longer shares
// with a widget once its widgets are objects of their own.
constexpr const char* kWidgetOnlyKeys[] = {"Type", "Subtype", "Rect", "AP", "AS", "MK", "P", "F", "Border", "BS", "H",
    "A", "M", "NM", "C", "OC", "StructParent"};

// Null when there is no form or the form has no document; Save and GetOrCreateDictionary then give
// up without writing.
IPDFFile* FieldFile(AcroForm* form)
{
    Repository* document = form ? form->GetDocument() : nullptr;
    return document ? &document->GetFile() : nullptr;
}

// A text string entry (a reference resolved), or nothing.
bool ReadFieldText(PDFObjectDictionary& dictionary, const char* key, IPDFFile* file, std::u16string& text)
{
    // When the entry is absent or is no string, text keeps what it held, so LoadDictionary leaves
    // a missing name as it was.
    const PDFObjectString* string = AsString(ResolveObject(dictionary.Get(key), file));
    if (!string)
        return false;
    text = string->GetTextString();
    return true;
}

void ReportFieldSkipped(IPDFFile* file, int64_t object, const std::string& text)
{
    if (!file)
        return;
    try {
        file->ReportDiagnostic(EDK_Damaged, object, -1, text);
    } catch (...) {
        platform::IgnoreError("a diagnostic that cannot be kept must not stop the form's load");
    }
}

} // namespace

FormField::FormField(FormField* parent, AcroForm* form) : parent_(parent), form_(form) {}

FormField::FormField(FormField* parent, const std::u16string& partialName, int32_t flags, AcroForm* form)
    : parent_(parent), form_(form), partialName_(partialName), flags_(flags)
{
}

FormField::~FormField() = default;

void FormField::ApplyValue(const std::u16string&, const std::shared_ptr<WidgetAnnotation>&) {}

void FormField::SetValue(const std::u16string& value)
{
    // The call is virtual, so it passes through plain grouping nodes until it reaches typed
    // fields, which can store the value.
    for (const auto& kid : kids_)
        kid->SetValue(value);
}

void FormField::Reset()
{
    for (const auto& kid : kids_)
        kid->Reset();
}

void FormField::SaveDictionary(PDFObjectDictionary&) {}

PDFObjectDictionary* FormField::ResolveOwnDictionary() const
{
    if (!reference_)
        return nullptr;
    return PDFObjectCast<PDFObjectDictionary>(ResolveObject(reference_.get(), FieldFile(form_)));
}

PDFObjectDictionary* FormField::ResolveKidDictionary(PDFObject* object) const
{
    return PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, FieldFile(form_)));
}

bool FormField::HasKidsOrType(const PDFObjectDictionary& dictionary)
{
    // /Kids alone settles it. Without it, /FT with /T gives true, /FT on a nameless widget gives
    // false, and a dictionary with neither /Kids nor /FT gives false.
    if (dictionary.Get("Kids"))
        return true;
    if (!dictionary.Get("FT"))
        return false;
    // A widget that repeats its field's /FT but has no name of its own is
    // a widget of this field (as radio buttons are commonly written), not
    // a field with an empty name.
    return dictionary.Get("T") || !IsWidgetDictionary(dictionary);
}

bool FormField::IsWidgetDictionary(const PDFObjectDictionary& dictionary)
{
    const auto* subtype = PDFObjectCast<PDFObjectName>(dictionary.Get("Subtype"));
    return subtype && subtype->GetValue() == "Widget";
}

int FormField::Depth() const
{
    int depth = 0;
    for (const FormField* up = parent_; up; up = up->parent_)
        ++depth;
    return depth;
}

bool FormField::LoadDictionary(PDFObject* object, CPDF_Root* catalog)
{
    auto* reference = PDFObjectCast<PDFObjectReference>(object);
    if (!reference)
        return false;
    // Set before LoadKids runs, which takes this field's object number from reference_ to
    // recognise a /Kids array that lists the field itself.
    reference_.reset(reference->Clone());
    IPDFFile* file = FieldFile(form_);
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
    if (!dictionary)
        return false;

    // The kids are read before this field's own flags and appearance, so a kid cannot take
    // anything from its parent while loading; inheritance is a separate pass afterwards.
    LoadKids(dictionary->Get("Kids"), catalog);
    ownEntries_ = 0;
    const std::pair<const char*, OwnEntry> inheritable[] = {
        {"Ff", kOwnFlags}, {"V", kOwnValue}, {"DV", kOwnDefaultValue}, {"DA", kOwnDefaultAppearance}};
    // The bits record that a key is present, whatever its value: an explicit /Ff of 0 still counts
    // as the field's own and is not replaced by the parent's flags. A dictionary with only /Ff and
    // /DA ends with 1 | 8 = 9.
    for (const auto& [key, bit] : inheritable) {
        if (dictionary->Get(key))
            ownEntries_ |= bit;
    }
    ReadFieldText(*dictionary, "T", file, partialName_);
    ReadFieldText(*dictionary, "TU", file, alternateName_);
    ReadFieldText(*dictionary, "TM", file, mappingName_);
    if (PDFObject* flags = GetNumberObject(dictionary->Get("Ff"), file))
        flags_ = static_cast<int32_t>(GetIntegerValue(flags));
    if (auto* actions = PDFObjectCast<PDFObjectDictionary>(ResolveObject(dictionary->Get("AA"), file))) {
        for (int trigger = 0; trigger < kFieldTriggerCount; ++trigger) {
            PDFObject* value = actions->Get(kFieldTriggerKeys[trigger]);
            if (!value)
                continue;
            // One action that cannot be read costs only that action.
            ReadLeniently<CCore_Exception>({.sink = file,
                                               .what = "a form field's additional action cannot be read",
                                               .outcome = "the field is read without it",
                                               .object = static_cast<int64_t>(reference->GetNumber())},
                [&] {
                    const CPDF_Dictionary holder(value, ECE_CannotLoadObject, std::string());
                    actions_[trigger] = PDFActionTree::Load(catalog, holder);
                });
        }
    }
    if (auto* da = PDFObjectCast<PDFObjectLiteral>(ResolveObject(dictionary->Get("DA"), file)))
        defaultAppearance_ = da->GetBytes();
    return true;
}

void FormField::LoadKids(PDFObject* kidsValue, CPDF_Root* catalog)
{
    IPDFFile* file = FieldFile(form_);
    auto* kids = PDFObjectCast<PDFObjectArray>(ResolveObject(kidsValue, file));
    if (!kids)
        return;
    // Without a reference the number is -1, which stands for no object in the comparison below and
    // in the diagnostic.
    const int64_t own = reference_ ? static_cast<int64_t>(reference_->GetNumber()) : -1;
    // A field exactly at the limit is itself kept; only its kids are dropped, which bounds the
    // recursion through CreateKidField.
    if (Depth() >= Limits::kMaxFormFieldDepth) {
        ReportFieldSkipped(file, own, "form fields nest too deeply; the kids below this field are not read");
        return;
    }
    for (size_t i = 0; i < kids->GetCount(); ++i) {
        // Only references are followed, since the checks for self-listing and repeats work on
        // object numbers; a dictionary written directly in the array is passed over.
        auto* element = PDFObjectCast<PDFObjectReference>(kids->Get(i));
        if (!element || static_cast<int64_t>(element->GetNumber()) == own)
            continue;
        // A /Kids chain that leads back to a field already read ends there.
        if (form_ && !form_->EnterFieldObject(element->GetNumber())) {
            ReportFieldSkipped(file, element->GetNumber(),
                "a form field is listed twice in the field tree; the second listing is skipped");
            continue;
        }
        // Declared outside the lambda so that it stays null when reading throws. The kid is
        // assigned only once it has loaded completely, so a failure leaves out that kid with
        // everything below it, and the loop goes on with its siblings.
        std::shared_ptr<FormField> kid;
        ReadLeniently<CCore_Exception>({.sink = file,
                                           .what = "a form field cannot be read",
                                           .outcome = "it is left out of the field tree",
                                           .object = static_cast<int64_t>(element->GetNumber())},
            [&] { kid = CreateKidField(element, catalog); });
        if (kid)
            kids_.push_back(std::move(kid));
    }
}

// The field comes back constructed but not loaded; the caller must run LoadDictionary on it, as
// CreateKidField does.
std::shared_ptr<FormField> MakeFieldForType(PDFObjectDictionary& dictionary, FormField* parent, AcroForm* form,
    bool plainWithoutKids)
{
    PDFObject* type = dictionary.Get("FT");
    // Applies only below a parent: at the top level a nameless widget that carries /FT still
    // becomes a field, because there is no field above it to own it.
    if (parent && type && !FormField::IsKidField(dictionary))
        return nullptr;
    if (!type) {
        // A dictionary without /FT is a grouping node if it has /Kids. Without /Kids the caller
        // decides: CreateKidField passes false and gets null, so the element is treated as a
        // widget.
        if (!plainWithoutKids && !dictionary.Get("Kids"))
            return nullptr;
        return std::make_shared<FormField>(parent, form);
    }
    auto* name = PDFObjectCast<PDFObjectName>(ResolveObject(type, FieldFile(form)));
    // A type that is no name becomes an empty string, matches none of the kinds and ends in null,
    // just as an unknown name does.
    const std::string value = name ? name->GetValue() : std::string();
    if (value == "Btn")
        return std::make_shared<ButtonFormField>(parent, form);
    if (value == "Tx")
        return std::make_shared<TextFormField>(parent, form);
    if (value == "Ch")
        return std::make_shared<ChoiceFormField>(parent, form);
    if (value == "Sig")
        return std::make_shared<SignatureFormField>(parent, form);
    return nullptr;
}

std::shared_ptr<FormField> FormField::CreateKidField(PDFObject* object, CPDF_Root* catalog)
{
    PDFObjectDictionary* dictionary = ResolveKidDictionary(object);
    if (!dictionary)
        return nullptr;
    std::shared_ptr<FormField> kid = MakeFieldForType(*dictionary, this, form_, false);
    if (kid)
        kid->LoadDictionary(object, catalog);
    return kid;
}

std::shared_ptr<WidgetAnnotation> FormField::AdoptLoadedWidget(std::shared_ptr<WidgetAnnotation> widget,
    PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    // shared_from_this needs the field to be held by a shared_ptr already, so widgets cannot be
    // adopted from a constructor. The widget is listed last, so one whose loading throws is not
    // left in widgets_.
    widget->SetField(shared_from_this());
    widget->LoadDictionary(dictionary, reference);
    widgets_.push_back(widget);
    return widget;
}

std::shared_ptr<WidgetAnnotation> FormField::CreateWidget(PDFObjectDictionary* dictionary,
    const PDFObjectReference* reference, CPDF_Root* catalog)
{
    auto widget = std::make_shared<WidgetAnnotation>(form_ ? form_->GetDocument() : nullptr, catalog);
    return AdoptLoadedWidget(std::move(widget), dictionary, reference);
}

void FormField::SetPartialName(const std::u16string& name)
{
    if (name.empty())
        return;
    partialName_ = name;
    Touch();
}

void FormField::SetAlternateName(const std::u16string& name)
{
    alternateName_ = name;
    Touch();
}

void FormField::SetMappingName(const std::u16string& name)
{
    mappingName_ = name;
    Touch();
}

void FormField::SetFlags(int32_t flags)
{
    flags_ = flags;
    Touch();
}

void FormField::SetDefaultValue(const std::u16string& value)
{
    defaultValue_ = value;
    Touch();
}

void FormField::SetDefaultAppearance(const std::string& appearance)
{
    defaultAppearance_ = appearance;
    Touch();
}

void FormField::SetAction(FieldTrigger trigger, std::shared_ptr<PDFActionTree> action)
{
    // A null action clears the trigger: Save removes the key and writes nothing in its place.
    actions_[trigger] = std::move(action);
    Touch();
}

std::u16string FormField::GetFullName() const
{
    // Builds the name from the top down. A nameless node adds neither text nor a dot, so
    // "address", then a nameless node, then "city" gives "address.city".
    std::u16string name = parent_ ? parent_->GetFullName() : std::u16string();
    if (partialName_.empty())
        return name;
    if (!name.empty())
        name += u".";
    return name + partialName_;
}

void FormField::InheritIntoKids()
{
    // Parents before their kids, so that an entry passes through every
    // level that lacks it.
    std::vector<FormField*> pending{this};
    // An explicit stack replaces recursion. A kid is pushed only after it has inherited, so flags
    // of 2 at the top reach a grandchild through a middle level that gives none.
    while (!pending.empty()) {
        FormField* field = pending.back();
        pending.pop_back();
        for (const auto& kid : field->kids_) {
            kid->InheritFrom(*field);
            pending.push_back(kid.get());
        }
    }
}

void FormField::InheritFrom(const FormField& parent)
{
    // Inheriting does not touch the field, so it causes no rewrite by itself. If the field is
    // later saved for another reason, the inherited flags and appearance are written into its own
    // dictionary.
    if (!(ownEntries_ & kOwnFlags))
        flags_ = parent.flags_;
    if (!(ownEntries_ & kOwnDefaultAppearance))
        defaultAppearance_ = parent.defaultAppearance_;
    // Values pass only between typed fields of the same kind; a text field below a plain node or a
    // choice field keeps its own value and default.
    if (kind_ == kFieldPlain || parent.kind_ != kind_)
        return;
    if (!(ownEntries_ & kOwnDefaultValue))
        defaultValue_ = parent.defaultValue_;
    if (!(ownEntries_ & kOwnValue))
        InheritValue(parent);
}

void FormField::ApplyValueToUnnamedKids(const std::u16string& value, const std::shared_ptr<WidgetAnnotation>& source)
{
    // ApplyValue is virtual and may change kids_, so the loop runs over a copy, which keeps its
    // iterators valid and the kids alive.
    const std::vector<std::shared_ptr<FormField>> kids = kids_;
    for (const auto& kid : kids) {
        if (kid->partialName_.empty())
            kid->ApplyValue(value, source);
    }
}

void FormField::Touch()
{
    modified_ = true;
    MarkModified();
}

void FormField::MarkModified()
{
    // A lone widget may share its dictionary with the field, so a change to the field is a change
    // to the widget's object too. With several widgets none is marked here.
    if (widgets_.size() == 1)
        widgets_.front()->SetModified(true);
    // The marks must go all the way up: Save returns at once on an unmodified field, so a single
    // unmarked ancestor would keep this change from being written.
    for (FormField* up = parent_; up; up = up->parent_) {
        up->modified_ = true;
        if (up->widgets_.size() == 1)
            up->widgets_.front()->SetModified(true);
    }
}

const PDFObjectReference* FormField::GetOrCreateDictionary()
{
    if (reference_)
        return reference_.get();
    IPDFFile* file = FieldFile(form_);
    if (!file)
        return nullptr;
    // An empty dictionary is added just to obtain an object number that others can refer to. The
    // Touch below makes the next Save fill it in.
    std::shared_ptr<PDFObjectReference> added = file->AddObject(std::make_shared<PDFObjectDictionary>());
    reference_.reset(added->Clone());
    Touch();
    return reference_.get();
}

std::shared_ptr<FormField> FormField::FindKid(const std::u16string& partialName) const
{
    // Direct kids are compared before any nameless kid is searched, so a direct match wins over a
    // deeper one listed earlier. An empty name finds the first nameless kid.
    for (const auto& kid : kids_) {
        if (kid->partialName_ == partialName)
            return kid;
    }
    for (const auto& kid : kids_) {
        if (!kid->partialName_.empty())
            continue;
        if (std::shared_ptr<FormField> found = kid->FindKid(partialName))
            return found;
    }
    return nullptr;
}

bool FormField::HasNamedKids() const
{
    for (const auto& kid : kids_) {
        if (!kid->partialName_.empty() || kid->HasNamedKids())
            return true;
    }
    return false;
}

std::shared_ptr<FormField> FormField::GetFirstKid() const
{
    return kids_.empty() ? nullptr : kids_.front();
}

std::shared_ptr<FormField> FormField::GetNextKid(const FormField* kid) const
{
    // Writing i + 1 < size() avoids the wrap-around that size() - 1 would have on an empty list.
    // The last kid and a kid not in the list both give null.
    for (size_t i = 0; i + 1 < kids_.size(); ++i) {
        if (kids_[i].get() == kid)
            return kids_[i + 1];
    }
    return nullptr;
}

std::shared_ptr<FormField> FormField::FindKidByReference(const PDFObjectReference& reference)
{
    for (const auto& kid : kids_) {
        // This lookup can write: a kid without an object gets one here and is touched, which marks
        // its ancestors modified too.
        const PDFObjectReference* own = kid->GetOrCreateDictionary();
        if (own && own->GetNumber() == reference.GetNumber())
            return kid;
        if (std::shared_ptr<FormField> found = kid->FindKidByReference(reference))
            return found;
    }
    return nullptr;
}

void FormField::AddKid(std::shared_ptr<FormField> field)
{
    if (!field)
        return;
    // The kid's parent_ is not changed here, so it must have been constructed with this field as
    // its parent; GetFullName, MarkModified and the /Parent entry all follow that pointer.
    kids_.push_back(std::move(field));
    Touch();
}

std::shared_ptr<FormField> FormField::RemoveKid(const PDFObjectReference& reference)
{
    std::shared_ptr<FormField> removed;
    // After an erase the index stays put, because the next kid has moved into that slot. Removing
    // B from A, B, B, C erases twice at index 1 and then looks at C, so repeated listings go as
    // well.
    for (size_t i = 0; i < kids_.size();) {
        const PDFObjectReference* own = kids_[i]->GetOrCreateDictionary();
        if (own && own->GetNumber() == reference.GetNumber()) {
            removed = kids_[i];
            kids_.erase(kids_.begin() + static_cast<std::ptrdiff_t>(i));
            Touch();
            continue;
        }
        ++i;
    }
    return removed;
}

std::shared_ptr<FormField> FormField::RemoveKidField(FormField& kid)
{
    const PDFObjectReference* own = kid.GetOrCreateDictionary();
    if (!own)
        return nullptr;
    // RemoveKid keeps comparing against the reference after it has erased a kid, so it gets a copy
    // that does not depend on the kid's lifetime.
    const std::unique_ptr<PDFObjectReference> copy(static_cast<PDFObjectReference*>(own->Clone()));
    return RemoveKid(*copy);
}

std::shared_ptr<WidgetAnnotation> FormField::FindWidget(const PDFObjectReference& reference) const
{
    for (const auto& widget : widgets_) {
        // A widget without an object of its own, such as one just added by AddWidget, cannot
        // match.
        const PDFObjectReference* own = widget->GetReference();
        if (own && own->GetNumber() == reference.GetNumber())
            return widget;
    }
    return nullptr;
}

void FormField::AddWidget(std::shared_ptr<WidgetAnnotation> widget)
{
    if (!widget)
        return;
    widget->SetField(shared_from_this());
    widgets_.push_back(widget);
    // Each widget becomes an object of its own at the next save, while the
    // field keeps its object; the pages that list a widget rebuild /Annots
    // because the widget has no object yet.
    for (const auto& held : widgets_) {
        held->SetReference(nullptr);
        held->SetModified(true);
    }
    widget->GenerateAppearance();
    Touch();
    if (widgets_.size() == 1)
        widgets_.front()->SetModified(true);
}

void FormField::RemoveWidget(const std::shared_ptr<WidgetAnnotation>& widget)
{
    const auto it = std::find(widgets_.begin(), widgets_.end(), widget);
    if (it == widgets_.end())
        return;
    // The widget is unlinked before the erase because the argument may be the very element of
    // widgets_ that goes; afterwards it could name another widget or none.
    widget->SetField(nullptr);
    widgets_.erase(it);
    Touch();
    if (widgets_.size() == 1)
        widgets_.front()->SetModified(true);
}

WidgetAnnotation* FormField::MergedWidget() const
{
    if (widgets_.size() != 1)
        return nullptr;
    // Without kid fields the widget's number need not equal the field's: with the field at object
    // 10 and its only widget at 12, the widget is returned and Save moves the field onto 12. With
    // kid fields, the same pair gives null and the widget is listed in /Kids.
    WidgetAnnotation* widget = widgets_.front().get();
    const PDFObjectReference* reference = widget->GetReference();
    if (!reference)
        return nullptr;
    // A field with kid fields keeps an object apart from a widget of its
    // own and lists it beside them, as the file had it.
    if (!kids_.empty() && !(reference_ && reference_->GetNumber() == reference->GetNumber()))
        return nullptr;
    // Save uses the dictionary of the returned widget without a null check, so a reference that
    // does not resolve has to be turned away here.
    auto* resolved = GetDictionaryObject(const_cast<PDFObjectReference*>(reference), FieldFile(form_));
    return resolved ? widget : nullptr;
}

std::unique_ptr<PDFObjectReference> FormField::Save()
{
    const auto copyOfOwn = [this] {
        return std::unique_ptr<PDFObjectReference>(reference_ ? static_cast<PDFObjectReference*>(reference_->Clone())
                                                              : nullptr);
    };
    // The kids are not visited either; MarkModified on every change below is what makes this
    // shortcut correct. The caller still gets the reference, so an unmodified kid stays in its
    // parent's /Kids.
    if (!modified_)
        return copyOfOwn();
    IPDFFile* file = FieldFile(form_);
    // modified_ stays set on this path, so the change is still pending.
    if (!file)
        return copyOfOwn();

    WidgetAnnotation* merged = MergedWidget();
    PDFObjectDictionary* target = nullptr;
    std::shared_ptr<PDFObjectDictionary> fresh;
    if (merged) {
        // From here the field lives in the widget's object, and target points at the stored
        // dictionary itself, edited in place; fresh stays null. Remove hands the entry to the
        // caller, hence the delete here and below.
        reference_.reset(merged->GetReference()->Clone());
        target = GetDictionaryObject(reference_.get(), file);
        delete target->Remove("Parent");
    } else {
        // A rewrite starts from what the file holds, so the entries of a
        // widget merged with this field survive while the widget is not
        // loaded (its page was never opened).
        PDFObjectDictionary* stored = ResolveOwnDictionary();
        // Working on a clone leaves the stored dictionary as it was until UpdateObject replaces it
        // at the end.
        fresh.reset(stored ? static_cast<PDFObjectDictionary*>(stored->Clone()) : new PDFObjectDictionary());
        target = fresh.get();
        // True only when widgets are loaded and none of them uses the field's object. For a field
        // at 10, widgets at 12 and 13 have the widget keys stripped, widgets at 10 and 12 keep
        // them, and so does a field with no loaded widgets.
        bool widgetsApart = !widgets_.empty();
        for (const auto& widget : widgets_) {
            const PDFObjectReference* own = widget->GetReference();
            if (own && reference_ && own->GetNumber() == reference_->GetNumber())
                widgetsApart = false;
        }
        if (widgetsApart) {
            for (const char* key : kWidgetOnlyKeys)
                delete target->Remove(key);
        }
    }

    PutFieldText(*target, "T", partialName_);
    PutFieldText(*target, "TU", alternateName_);
    PutFieldText(*target, "TM", mappingName_);
    if (flags_ != 0)
        target->Put("Ff", std::make_unique<PDFObjectInt>(flags_));
    else
        delete target->Remove("Ff");
    // A dictionary shared with a widget keeps the widget's triggers in /AA.
    PDFObjectDictionary* shared = GetDictionaryObject(target->Get("AA"), file);
    // Cloned because /AA may be an object that other dictionaries refer to; the copy is stored
    // directly in target.
    std::unique_ptr<PDFObjectDictionary> actions(shared ? static_cast<PDFObjectDictionary*>(shared->Clone())
                                                        : new PDFObjectDictionary());
    // Only the four field triggers are replaced. Each is removed first, so a cleared action
    // disappears, while keys outside kFieldTriggerKeys come through from the clone.
    for (int trigger = 0; trigger < kFieldTriggerCount; ++trigger) {
        delete actions->Remove(kFieldTriggerKeys[trigger]);
        if (!actions_[trigger])
            continue;
        if (std::unique_ptr<PDFObject> saved = actions_[trigger]->Save())
            actions->Put(kFieldTriggerKeys[trigger], std::move(saved));
    }
    if (actions->GetCount() > 0)
        target->Put("AA", std::move(actions));
    else
        delete target->Remove("AA");
    if (!defaultAppearance_.empty())
        target->Put("DA", std::make_unique<PDFObjectLiteral>(defaultAppearance_));
    else
        delete target->Remove("DA");

    // Runs after the common entries, so a field kind can still adjust them, but before /Parent and
    // /Kids, which are set below whatever the kind wrote.
    SaveDictionary(*target);

    if (parent_) {
        // The parent may have no object yet when a new branch is saved; it then gets an empty one
        // now, so that this entry has a number to point to.
        if (const PDFObjectReference* parent = parent_->GetOrCreateDictionary())
            target->Set("Parent", *parent);
    } else {
        delete target->Remove("Parent");
    }

    // Kids: the kid fields, then the widgets that are objects apart from
    // this field's own (a lone widget merged with the field is not listed).
    auto kids = std::make_unique<PDFObjectArray>();
    // Saving the kids may give this field its reference_, as each modified kid asks its parent for
    // an object. The choice between updating and adding an object therefore comes after this loop.
    for (const auto& kid : kids_) {
        if (std::unique_ptr<PDFObjectReference> saved = kid->Save())
            kids->Add(*saved);
    }
    for (const auto& widget : widgets_) {
        const PDFObjectReference* own = widget->GetReference();
        if (own && !(reference_ && own->GetNumber() == reference_->GetNumber()))
            kids->Add(*own);
    }
    // A field whose only widget is merged with it lists nothing, yet widgets_ is not empty, so an
    // old /Kids is removed.
    if (kids->GetCount() > 0)
        target->Put("Kids", std::move(kids));
    else if (!kids_.empty() || !widgets_.empty())
        delete target->Remove("Kids");
    // Without kid fields or loaded widgets the /Kids read stays: it lists
    // widgets whose page was never opened.

    auto* pdfFile = dynamic_cast<PDFFile*>(file);
    if (merged) {
        // The merged dictionary was edited in place, so there is no new object to hand over; the
        // file only has to learn that this one changed.
        if (pdfFile)
            pdfFile->MarkObjectChanged(static_cast<int32_t>(reference_->GetNumber()));
    } else if (reference_) {
        file->UpdateObject(static_cast<int32_t>(reference_->GetNumber()), fresh);
    } else {
        // Reached by a new field that no kid has asked for an object; the number it receives is
        // kept so that later saves update the same object.
        std::shared_ptr<PDFObjectReference> added = file->AddObject(fresh);
        reference_.reset(added->Clone());
    }
    // Cleared last because a kid's Save can touch this field through GetOrCreateDictionary;
    // clearing it earlier would leave a field just written marked as modified.
    modified_ = false;
    return copyOfOwn();
}

} // namespace Core

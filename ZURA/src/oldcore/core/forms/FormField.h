// Core::FormField: one node of the document's field tree. It keeps the
// entries every field dictionary shares (names, flags, default appearance,
// the K, F, V and C additional actions), its kid fields and its widget
// annotations, reads itself from a field dictionary and writes itself back
// when it was modified. Used directly it is a plain field that only groups
// kids under a common partial name; the typed fields derive from it.
//
// A rewrite starts from a clone of the dictionary the field was read from
// and overwrites only the keys the model holds, so a field whose widgets
// were never loaded (its page was not opened) keeps the widget entries of a
// dictionary it shares with its widget.
//
//   std::shared_ptr<Core::FormField> field = form.GetFieldByName(u"address.city");
//   field->SetValue(u"Lyon");
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Core {

class AcroForm;
class CPDF_Root;
class PDFActionTree;
class PDFObject;
class PDFObjectDictionary;
class PDFObjectReference;
class WidgetAnnotation;

// Field kind codes; the typed field classes set theirs.
enum FormFieldKind : int32_t {
    kFieldPlain = 0,
    kFieldButton = 1,
    kFieldText = 2,
    kFieldChoice = 3,
    kFieldSignature = 4,
};

// The /Ff bits the form code tests; all others are kept as read.
enum FormFieldFlag : int32_t {
    kFieldFlagRequired = 0x2,
    kFieldFlagNoExport = 0x4,
    kFieldFlagMultiline = 0x1000,
    kFieldFlagPassword = 0x2000,
    kFieldFlagComb = 0x1000000,
};

class FormField : public std::enable_shared_from_this<FormField> {
public:
    // A field to be read with LoadDictionary.
    FormField(FormField* parent, AcroForm* form);
    // A new field with the name and flags.
    FormField(FormField* parent, const std::u16string& partialName, int32_t flags, AcroForm* form);
    virtual ~FormField();
    FormField(const FormField&) = delete;
    FormField& operator=(const FormField&) = delete;

    // Stores a value that came from a widget (source, may be null) or from
    // elsewhere; the base does nothing.
    virtual void ApplyValue(const std::u16string& value, const std::shared_ptr<WidgetAnnotation>& source);
    // The base sets the value of every kid.
    virtual void SetValue(const std::u16string& value);
    // The value as text (a button's state name); a plain field holds none.
    virtual std::u16string GetValue() const { return value_; }
    // Reads the common entries from the dictionary the reference names.
    // False when the object is no reference or names no dictionary.
    virtual bool LoadDictionary(PDFObject* object, CPDF_Root* catalog);
    // A kid field for a /Kids element, or null when the element is a widget
    // of this field (or names no field kind this model knows).
    virtual std::shared_ptr<FormField> CreateKidField(PDFObject* object, CPDF_Root* catalog);
    // Makes, links, loads and lists the widget of a widget dictionary.
    virtual std::shared_ptr<WidgetAnnotation> CreateWidget(PDFObjectDictionary* dictionary,
        const PDFObjectReference* reference, CPDF_Root* catalog);
    // The base resets every kid.
    virtual void Reset();
    // Adds the entries of the field kind; the base adds none.
    virtual void SaveDictionary(PDFObjectDictionary& dictionary);
    // The /FT name of the kind; empty for a plain field.
    virtual const char* GetFieldType() const { return ""; }
    // Makes a widget read after the value changed (its page was opened
    // later) show the value; the base leaves it as it was read.
    virtual void ShowValue(WidgetAnnotation& widget) {}

    int32_t GetKind() const { return kind_; }
    FormField* GetParent() const { return parent_; }
    AcroForm* GetForm() const { return form_; }

    const std::u16string& GetPartialName() const { return partialName_; }
    const std::u16string& GetAlternateName() const { return alternateName_; }
    const std::u16string& GetMappingName() const { return mappingName_; }
    // An empty name is ignored.
    void SetPartialName(const std::u16string& name);
    void SetAlternateName(const std::u16string& name);
    void SetMappingName(const std::u16string& name);
    int32_t GetFlags() const { return flags_; }
    void SetFlags(int32_t flags);
    // The default value (DV) the typed fields reset to.
    const std::u16string& GetDefaultValue() const { return defaultValue_; }
    // Stores the default value and touches the field.
    void SetDefaultValue(const std::u16string& value);
    // Stores the default value only; the caller touches the field.
    void StoreDefaultValue(const std::u16string& value) { defaultValue_ = value; }
    const std::string& GetDefaultAppearance() const { return defaultAppearance_; }
    void SetDefaultAppearance(const std::string& appearance);
    // The K, F, V and C actions (null when absent).
    enum FieldTrigger { kKeystroke = 0, kFormat = 1, kValidate = 2, kCalculate = 3, kFieldTriggerCount = 4 };
    std::shared_ptr<PDFActionTree> GetAction(FieldTrigger trigger) const { return actions_[trigger]; }
    void SetAction(FieldTrigger trigger, std::shared_ptr<PDFActionTree> action);

    // The parent's full name, ".", the partial name; a top-level field's
    // partial name. A field without a partial name has its parent's full
    // name: it is a node that only groups the kids or widgets of one field.
    std::u16string GetFullName() const;

    // Sets the modified flag and marks the chain above (Touch).
    void Touch();
    // Marks the ancestors modified, and the lone widget of this field and of
    // each ancestor; not this field's own flag.
    void MarkModified();
    bool IsModified() const { return modified_; }

    // The field's object, made as a new empty dictionary when it has none.
    const PDFObjectReference* GetOrCreateDictionary();
    // The object the field was read from or written as; null for a new one.
    const PDFObjectReference* GetReference() const { return reference_.get(); }

    const std::vector<std::shared_ptr<FormField>>& GetKids() const { return kids_; }
    // The first kid of that partial name; kids without a name are looked
    // through, as their kids carry this field's name.
    std::shared_ptr<FormField> FindKid(const std::u16string& partialName) const;
    // A kid with a partial name of its own: the field is not a terminal
    // one (kids without a name are parts of this field).
    bool HasNamedKids() const;
    // Hands the entries a kid does not give itself (Ff, DA and, between
    // fields of one kind, V and DV) down the tree below this field.
    void InheritIntoKids();
    std::shared_ptr<FormField> GetFirstKid() const;
    std::shared_ptr<FormField> GetNextKid(const FormField* kid) const;
    // Depth first, by object number.
    std::shared_ptr<FormField> FindKidByReference(const PDFObjectReference& reference);
    void AddKid(std::shared_ptr<FormField> field);
    std::shared_ptr<FormField> RemoveKid(const PDFObjectReference& reference);
    std::shared_ptr<FormField> RemoveKidField(FormField& kid);

    const std::vector<std::shared_ptr<WidgetAnnotation>>& GetWidgets() const { return widgets_; }
    std::shared_ptr<WidgetAnnotation> FindWidget(const PDFObjectReference& reference) const;
    void AddWidget(std::shared_ptr<WidgetAnnotation> widget);
    void RemoveWidget(const std::shared_ptr<WidgetAnnotation>& widget);

    // Writes the field when modified; its reference afterwards (null for a
    // field never written).
    std::unique_ptr<PDFObjectReference> Save();

protected:
    // Takes the parent's value when the field has no V of its own (the
    // parent is a field of the same kind); the kinds that keep more than
    // the text of the value take that too.
    virtual void InheritValue(const FormField& parent) { value_ = parent.value_; }
    // Sets the value of the kids without a name of their own: they are
    // parts of this field and show its value.
    void ApplyValueToUnnamedKids(const std::u16string& value, const std::shared_ptr<WidgetAnnotation>& source);
    // The kid a typed field makes: one of its own kind when the dictionary
    // has /Kids or /FT, else null (a widget).
    template <class Field>
    std::shared_ptr<FormField> CreateSameKindKid(PDFObject* object, CPDF_Root* catalog);
    // Links, loads and lists a widget the field kind made.
    std::shared_ptr<WidgetAnnotation> AdoptLoadedWidget(std::shared_ptr<WidgetAnnotation> widget,
        PDFObjectDictionary* dictionary, const PDFObjectReference* reference);
    // The dictionary the field was read from, resolved (null when none).
    PDFObjectDictionary* ResolveOwnDictionary() const;
    // A /Kids element resolved to a dictionary, or null.
    PDFObjectDictionary* ResolveKidDictionary(PDFObject* object) const;
    static bool HasKidsOrType(const PDFObjectDictionary& dictionary);

public:
    // A /Kids element is a kid field, not a widget of its parent.
    static bool IsKidField(const PDFObjectDictionary& dictionary) { return HasKidsOrType(dictionary); }
    static bool IsWidgetDictionary(const PDFObjectDictionary& dictionary);

protected:
    int32_t kind_ = kFieldPlain;
    FormField* parent_;
    AcroForm* form_;
    std::vector<std::shared_ptr<FormField>> kids_;
    std::u16string partialName_;
    std::u16string alternateName_;
    std::u16string mappingName_;
    int32_t flags_ = 0;
    // V and DV as text; only the typed fields read and write them.
    std::u16string value_;
    std::u16string defaultValue_;
    std::string defaultAppearance_;
    std::shared_ptr<PDFActionTree> actions_[kFieldTriggerCount];
    std::unique_ptr<PDFObjectReference> reference_;
    std::vector<std::shared_ptr<WidgetAnnotation>> widgets_;
    bool modified_ = false;
    // The inheritable entries the field's own dictionary gives.
    enum OwnEntry : uint8_t { kOwnFlags = 1, kOwnValue = 2, kOwnDefaultValue = 4, kOwnDefaultAppearance = 8 };
    uint8_t ownEntries_ = 0;

private:
    void LoadKids(PDFObject* kids, CPDF_Root* catalog);
    // Nesting depth: 0 for a top-level field.
    int Depth() const;
    // Takes from the parent the entries the field's own dictionary lacks.
    void InheritFrom(const FormField& parent);
    // The widget this field shares its dictionary with, or null.
    WidgetAnnotation* MergedWidget() const;
};

// Reads a field dictionary into a new field of the kind its /FT names (a
// plain field without /FT); null for an /FT of no known kind.
std::shared_ptr<FormField> MakeFieldForType(PDFObjectDictionary& dictionary, FormField* parent, AcroForm* form,
    bool plainWithoutKids);

template <class Field>
std::shared_ptr<FormField> FormField::CreateSameKindKid(PDFObject* object, CPDF_Root* catalog)
{
    PDFObjectDictionary* dictionary = ResolveKidDictionary(object);
    if (!dictionary || !HasKidsOrType(*dictionary))
        return nullptr;
    auto kid = std::make_shared<Field>(this, form_);
    kid->LoadDictionary(object, catalog);
    return kid;
}

} // namespace Core

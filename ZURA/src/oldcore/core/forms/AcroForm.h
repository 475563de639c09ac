// Core::AcroForm: the document's interactive form, the tree of form fields
// under the catalog's /AcroForm with the form-wide entries (NeedAppearances,
// SigFlags, CO, DR, DA, Q). It loads the fields when the document opens,
// finds a field by its fully qualified name or by the object of a field or
// of a widget, creates fields with generated names (Text1, Text2, ...),
// resets fields and writes itself back as a new /AcroForm dictionary.
//
// Loading is lenient: a field entry that cannot be read is skipped with a
// diagnostic in the file's list; the other fields load.
//
//   Core::AcroForm form(acroFormReference, repository, catalog);
//   if (auto field = form.GetFieldByName(u"name")) field->ApplyValue(u"Ann", nullptr);
//   std::unique_ptr<Core::PDFObjectReference> written = form.Save();
#pragma once

#include "cos/PDFObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Common {
class File;
}

namespace Core {

class Annotation;
class CPDF_Root;
class FDF;
class FormField;
class PageRepository;
class PDFFile;
class Repository;
class SignatureFormField;
class WidgetAnnotation;

class AcroForm {
public:
    // An entry of a reset or export list: a field by its full name, or by
    // the object number of its reference.
    struct FieldListEntry {
        std::unique_ptr<PDFObject> reference;
        std::u16string name;
        bool byName = false;
    };
    using FieldList = std::vector<FieldListEntry>;

    // The dictionary (a reference or a dictionary; null gives an empty
    // form), the document's repository and catalog (neither owned).
    AcroForm(PDFObject* dictionary, Repository* document, CPDF_Root* catalog);
    ~AcroForm();
    AcroForm(const AcroForm&) = delete;
    AcroForm& operator=(const AcroForm&) = delete;

    // A top-level field for the field dictionary the reference names, or
    // null; not yet listed (AddField lists it).
    std::shared_ptr<FormField> CreateField(PDFObject* reference);
    void AddField(std::shared_ptr<FormField> field);
    size_t GetFieldCount() const { return fields_.size(); }
    std::shared_ptr<FormField> GetField(size_t index) const { return fields_[index]; }
    std::shared_ptr<FormField> GetFirstField() const;
    std::shared_ptr<FormField> GetNextField(const FormField* field) const;
    const std::vector<std::shared_ptr<FormField>>& GetFields() const { return fields_; }
    // False when the field is not a top-level field.
    bool RemoveField(const FormField* field);
    std::vector<std::shared_ptr<FormField>> GetCalcOrder() const { return calcOrder_; }
    void SetCalcOrder(std::vector<std::shared_ptr<FormField>> order) { calcOrder_ = std::move(order); }

    const std::shared_ptr<PageRepository>& GetDefaultResources() const { return defaultResources_; }
    const std::string& GetDefaultAppearance() const { return defaultAppearance_; }
    bool GetNeedAppearances() const { return needAppearances_; }
    void SetNeedAppearances(bool need) { needAppearances_ = need; }
    int32_t GetSignatureFlags() const { return signatureFlags_; }
    int32_t GetQuadding() const { return quadding_; }
    Repository* GetDocument() const { return document_; }
    CPDF_Root* GetCatalog() const { return catalog_; }

    // The field of a field dictionary or of a widget (through /Parent).
    std::shared_ptr<FormField> FindFieldByDictionary(const PDFObjectReference& reference);
    // By fully qualified name ("a.b.c"); null when nothing matches.
    std::shared_ptr<FormField> GetFieldByName(const std::u16string& name) const;

    // New fields with generated names ("Text%d", "Choice%d", "Button%d",
    // "Signature%d"), touched; a top-level one is listed, one with a parent
    // is for the caller to add with AddKid.
    std::shared_ptr<FormField> CreateTextField(FormField* parent, int32_t flags);
    std::shared_ptr<FormField> CreateChoiceField(FormField* parent, int32_t flags);
    std::shared_ptr<FormField> CreateButtonField(FormField* parent, int32_t flags);
    std::shared_ptr<FormField> CreateSignatureField(FormField* parent);

    // Resets the fields the list selects (include) or those it does not;
    // an entry selects a field anywhere in the tree.
    void ResetFields(const FieldList& list, bool include);
    // The list's verdict on a field: named by its full name or by the
    // object number of its reference.
    static bool ListSelects(const FieldList& list, const FormField& field);

    // FDF exchange (AcroForm_FDF.cpp). ExportFDF writes the values of the
    // terminal fields under the top-level fields whose list verdict equals
    // include, skipping NoExport fields with their kids and signature
    // fields; null when a Required field is empty (its full name into
    // emptyRequired when given). ImportFDF applies each value of the FDF to
    // the field of that name, skipping names no field has; 0, or the code
    // of the open or of the name reading that failed (the values applied
    // before it stay).
    std::shared_ptr<FDF> ExportFDF(const FieldList& list, bool include, std::u16string* emptyRequired = nullptr);
    int32_t ImportFDF(const std::shared_ptr<FDF>& fdf);

    // Called by the field kinds for every widget whose text they changed.
    void NotifyWidgetChanged(const std::shared_ptr<WidgetAnnotation>& widget);
    void SetWidgetChangedCallback(std::function<void(const std::shared_ptr<WidgetAnnotation>&)> callback)
    {
        widgetChanged_ = std::move(callback);
    }

    // A field of the tree is modified: the next save writes it.
    bool IsModified() const;

    // The widget object of a /Widget annotation entry of a page: the one
    // its field already holds, else one its field makes; a widget that is a
    // field /Fields does not list becomes a top-level field; a stand-alone
    // widget when no field owns it.
    std::shared_ptr<Annotation> MakePageWidget(PDFObjectDictionary* dictionary, const PDFObjectReference* reference);

    // Forgets the resources DR has listed (before a save names them again).
    void ClearResourceCaches();

    // Signatures, over every terminal signature field of the tree. The
    // document signs after it has written the file, then verifies.
    bool HasSignedSignatures() const;
    bool HasPendingSignatures() const;
    // The pending signature the next save writes placeholders for and
    // signs: the first in tree order (one per save), or null.
    SignatureFormField* GetSignatureToSign() const;
    // Signs that one into the written file; false when it fails. The other
    // pending signatures wait for the next save.
    bool SignPendingSignatures(Common::File& file);
    void VerifySignatures(Common::File& file);
    // While suspended (a copy of the document is written) no signature is
    // pending: none is written or signed, all wait for the document's save.
    void SuspendSigning(bool suspended) { signingSuspended_ = suspended; }

    // Writes the modified fields and a new /AcroForm dictionary; its
    // reference, or null when the form has no fields and never had any.
    std::unique_ptr<PDFObjectReference> Save();

    // Object numbers of field dictionaries already read: a /Kids chain that
    // leads back to one of them ends there.
    bool EnterFieldObject(uint32_t number) { return loadedObjects_.insert(number).second; }

private:
    void Load(PDFObject* dictionary);
    std::u16string GenerateName(const char* pattern, int32_t& counter, FormField* parent) const;
    template <class Field>
    std::shared_ptr<FormField> CreateNamedField(const char* pattern, int32_t& counter, FormField* parent,
        int32_t flags);
    std::unique_ptr<PDFObject> SaveDefaultResources();

    Repository* document_;
    CPDF_Root* catalog_;
    std::vector<std::shared_ptr<FormField>> fields_;
    bool needAppearances_ = false;
    int32_t signatureFlags_ = 0;
    std::vector<std::shared_ptr<FormField>> calcOrder_;
    std::shared_ptr<PageRepository> defaultResources_;
    std::string defaultAppearance_;
    int32_t quadding_ = 0;
    // Last numbers used for generated names.
    int32_t signatureCounter_ = 0;
    int32_t textCounter_ = 0;
    int32_t choiceCounter_ = 0;
    int32_t buttonCounter_ = 0;
    // The form lists or listed fields: a save writes /Fields even when the
    // last one was removed.
    bool hadFields_ = false;
    std::set<uint32_t> loadedObjects_;
    std::function<void(const std::shared_ptr<WidgetAnnotation>&)> widgetChanged_;
    bool signingSuspended_ = false;
};

} // namespace Core

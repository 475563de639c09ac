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
    size_t GetFieldCount() const { return m_fields.size(); }
    std::shared_ptr<FormField> GetField(size_t index) const { return m_fields[index]; }
    std::shared_ptr<FormField> GetFirstField() const;
    std::shared_ptr<FormField> GetNextField(const FormField* field) const;
    const std::vector<std::shared_ptr<FormField>>& GetFields() const { return m_fields; }
    // False when the field is not a top-level field.
    bool RemoveField(const FormField* field);
    std::vector<std::shared_ptr<FormField>> GetCalcOrder() const { return m_calcOrder; }
    void SetCalcOrder(std::vector<std::shared_ptr<FormField>> order) { m_calcOrder = std::move(order); }

    const std::shared_ptr<PageRepository>& GetDefaultResources() const { return m_defaultResources; }
    const std::string& GetDefaultAppearance() const { return m_defaultAppearance; }
    bool GetNeedAppearances() const { return m_needAppearances; }
    void SetNeedAppearances(bool need) { m_needAppearances = need; }
    int32_t GetSignatureFlags() const { return m_signatureFlags; }
    int32_t GetQuadding() const { return m_quadding; }
    Repository* GetDocument() const { return m_document; }
    CPDF_Root* GetCatalog() const { return m_catalog; }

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
        m_widgetChanged = std::move(callback);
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
    void SuspendSigning(bool suspended) { m_signingSuspended = suspended; }

    // Writes the modified fields and a new /AcroForm dictionary; its
    // reference, or null when the form has no fields and never had any.
    std::unique_ptr<PDFObjectReference> Save();

    // Object numbers of field dictionaries already read: a /Kids chain that
    // leads back to one of them ends there.
    bool EnterFieldObject(uint32_t number) { return m_loadedObjects.insert(number).second; }

private:
    void Load(PDFObject* dictionary);
    std::u16string GenerateName(const char* pattern, int32_t& counter, FormField* parent) const;
    template <class Field>
    std::shared_ptr<FormField> CreateNamedField(const char* pattern, int32_t& counter, FormField* parent,
        int32_t flags);
    std::unique_ptr<PDFObject> SaveDefaultResources();

    Repository* m_document;
    CPDF_Root* m_catalog;
    std::vector<std::shared_ptr<FormField>> m_fields;
    bool m_needAppearances = false;
    int32_t m_signatureFlags = 0;
    std::vector<std::shared_ptr<FormField>> m_calcOrder;
    std::shared_ptr<PageRepository> m_defaultResources;
    std::string m_defaultAppearance;
    int32_t m_quadding = 0;
    // Last numbers used for generated names.
    int32_t m_signatureCounter = 0;
    int32_t m_textCounter = 0;
    int32_t m_choiceCounter = 0;
    int32_t m_buttonCounter = 0;
    // The form lists or listed fields: a save writes /Fields even when the
    // last one was removed.
    bool m_hadFields = false;
    std::set<uint32_t> m_loadedObjects;
    std::function<void(const std::shared_ptr<WidgetAnnotation>&)> m_widgetChanged;
    bool m_signingSuspended = false;
};

} // namespace Core

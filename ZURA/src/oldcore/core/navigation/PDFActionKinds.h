// The action kinds with members of their own. Each reads its entries when
// the factory builds it and writes them back in BuildDictionary.
#pragma once

#include "navigation/PDFAction.h"

#include <vector>

namespace Core {

class CPDF_Destination;
class PDFFileSpecification;
class PDFObjectString;

class PDFActionGoTo : public PDFAction {
public:
    PDFActionGoTo(CPDF_Root* catalog, const CPDF_Dictionary& source);
    PDFActionGoTo(CPDF_Root* catalog, std::shared_ptr<CPDF_Destination> destination);
    std::unique_ptr<PDFObjectDictionary> BuildDictionary(std::unique_ptr<PDFObject> next) override;
    const std::shared_ptr<CPDF_Destination>& GetDestination() const { return destination_; }

private:
    std::shared_ptr<CPDF_Destination> destination_;
};

class PDFActionGoToR : public PDFAction {
public:
    PDFActionGoToR(CPDF_Root* catalog, const CPDF_Dictionary& source);
    std::unique_ptr<PDFObjectDictionary> BuildDictionary(std::unique_ptr<PDFObject> next) override;
    const std::shared_ptr<CPDF_Destination>& GetDestination() const { return destination_; }
    const std::shared_ptr<PDFFileSpecification>& GetFileSpecification() const { return fileSpecification_; }

private:
    std::shared_ptr<CPDF_Destination> destination_;
    std::shared_ptr<PDFFileSpecification> fileSpecification_;
};

// Written back with the entries of its source dictionary (S, D, T, F ...).
class PDFActionGoToE : public PDFAction {
public:
    PDFActionGoToE(CPDF_Root* catalog, const CPDF_Dictionary& source);
    const std::shared_ptr<CPDF_Destination>& GetDestination() const { return destination_; }
    const PDFObjectString* GetTargetName() const { return targetName_.get(); }
    // 0 parent, 1 child, -1 unset.
    int32_t GetTargetRelation() const { return relation_; }

private:
    std::shared_ptr<CPDF_Destination> destination_;
    std::unique_ptr<PDFObjectString> targetName_;
    int32_t relation_ = -1;
};

class PDFActionLaunch : public PDFAction {
public:
    PDFActionLaunch(CPDF_Root* catalog, const CPDF_Dictionary& source);
    PDFActionLaunch(CPDF_Root* catalog, const std::u16string& fileName);
    std::unique_ptr<PDFObjectDictionary> BuildDictionary(std::unique_ptr<PDFObject> next) override;
    // Empty for an action read with a /Win dictionary.
    const std::shared_ptr<PDFFileSpecification>& GetFileSpecification() const { return fileSpecification_; }

private:
    // Declared before the /Win strings, so that destruction releases the
    // strings first and the share of the /F file entry after them.
    std::shared_ptr<PDFFileSpecification> fileSpecification_;

public:
    std::string winFile;
    std::string winDirectory;
    std::string winOperation;
    std::string winParameters;
};

class PDFActionURI : public PDFAction {
public:
    PDFActionURI(CPDF_Root* catalog, const CPDF_Dictionary& source);
    PDFActionURI(CPDF_Root* catalog, std::string uri);
    std::unique_ptr<PDFObjectDictionary> BuildDictionary(std::unique_ptr<PDFObject> next) override;
    const std::string& GetURI() const { return uri_; }

private:
    std::string uri_;
};

// /T and /H are written back as they were read.
class PDFActionHide : public PDFAction {
public:
    PDFActionHide(CPDF_Root* catalog, const CPDF_Dictionary& source);
    std::unique_ptr<PDFObjectDictionary> BuildDictionary(std::unique_ptr<PDFObject> next) override;
    bool GetHide() const { return hide_; }
    const std::vector<std::u16string>& GetTargets() const { return targets_; }

private:
    bool hide_ = true;
    std::vector<std::u16string> targets_;
};

class PDFActionNamed : public PDFAction {
public:
    PDFActionNamed(CPDF_Root* catalog, const CPDF_Dictionary& source);
    std::unique_ptr<PDFObjectDictionary> BuildDictionary(std::unique_ptr<PDFObject> next) override;
    std::string GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

private:
    std::string name_;
};

struct FormFieldEntry {
    std::shared_ptr<PDFObjectReference> reference; // by reference
    std::u16string name;                           // by name
    bool byName = false;
};

// ResetForm and SubmitForm share their field list and flags.
class PDFActionFormFields : public PDFAction {
public:
    std::unique_ptr<PDFObjectDictionary> BuildDictionary(std::unique_ptr<PDFObject> next) override;
    const std::vector<FormFieldEntry>& GetFields() const { return fields_; }
    int32_t GetFlags() const { return flags_; }

protected:
    PDFActionFormFields(CPDF_Root* catalog, const CPDF_Dictionary& source, int32_t kind);
    std::shared_ptr<PDFFileSpecification> fileSpecification_; // SubmitForm only

private:
    std::vector<FormFieldEntry> fields_;
    int32_t flags_ = 0;
};

class PDFActionResetForm : public PDFActionFormFields {
public:
    PDFActionResetForm(CPDF_Root* catalog, const CPDF_Dictionary& source);
};

class PDFActionSubmitForm : public PDFActionFormFields {
public:
    PDFActionSubmitForm(CPDF_Root* catalog, const CPDF_Dictionary& source);
    const std::shared_ptr<PDFFileSpecification>& GetFileSpecification() const { return fileSpecification_; }
};

class PDFActionImportData : public PDFAction {
public:
    PDFActionImportData(CPDF_Root* catalog, const CPDF_Dictionary& source);
    std::unique_ptr<PDFObjectDictionary> BuildDictionary(std::unique_ptr<PDFObject> next) override;
    const std::shared_ptr<PDFFileSpecification>& GetFileSpecification() const { return fileSpecification_; }

private:
    std::shared_ptr<PDFFileSpecification> fileSpecification_;
};

class PDFActionJavaScript : public PDFAction {
public:
    PDFActionJavaScript(CPDF_Root* catalog, const CPDF_Dictionary& source);
    PDFActionJavaScript(CPDF_Root* catalog, std::u16string script);
    std::unique_ptr<PDFObjectDictionary> BuildDictionary(std::unique_ptr<PDFObject> next) override;
    const std::u16string& GetScript() const { return script_; }
    void SetScript(std::u16string script) { script_ = std::move(script); }

private:
    std::u16string script_;
};

// Shared by the kinds that read a destination: D as a string (name tree), a
// name (/Dests) or an array; null when none is found.
std::shared_ptr<CPDF_Destination> ReadActionDestination(CPDF_Root* catalog, PDFObject* d);
// D of GoToR and GoToE as stored: a reference leaves no destination, which
// is not an error; otherwise as for GoTo.
std::shared_ptr<CPDF_Destination> ReadRemoteDestination(CPDF_Root* catalog, PDFObject* d);
// A new Filespec dictionary loaded from the object.
std::shared_ptr<PDFFileSpecification> LoadFileSpecification(PDFObject* object, IPDFFile* file);

} // namespace Core

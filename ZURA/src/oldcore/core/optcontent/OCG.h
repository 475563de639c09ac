// Optional content: Core::OCG, one optional-content group, and
// Core::OCMembership, the rule (an /OCMD, or a group used directly as /OC)
// that decides whether a piece of content is visible under a configuration.
#pragma once

#include "resources/Resource.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Core {

class IPDFFile;
class OCConfig;
class OCProperties;
class PDFObject;
class PDFObjectArray;
class PDFObjectDictionary;
class PDFObjectName;
class PDFObjectReference;

class OCG {
public:
    // A reference is kept as the group's identity and resolved; a dictionary
    // is read. Wrong entries raise CObjects_Exception ECE_WrongObjectType,
    // ECE_WrongObjectValue or ECE_CannotLoadObject.
    OCG(IPDFFile* file, PDFObject* object);
    ~OCG();

    void LoadDictionary(const PDFObjectDictionary& dictionary);
    void LoadIntent(PDFObject* intent);
    std::u16string GetName() const { return name; }
    // Raises CObjects_Exception ECE_CannotSaveName "Can not save /Name" for an empty name.
    std::shared_ptr<PDFObjectDictionary> SaveDictionary() const;
    // Replaces the group's object, or adds one the first time.
    std::shared_ptr<PDFObjectReference> Save();

    const PDFObjectReference* GetReference() const { return reference_.get(); }
    const std::shared_ptr<PDFObject>& GetIntent() const { return intent_; }
    const std::shared_ptr<PDFObjectDictionary>& GetUsage() const { return usage_; }

    std::u16string name;

private:
    IPDFFile* file_;
    std::unique_ptr<PDFObjectReference> reference_;
    std::shared_ptr<PDFObject> intent_;
    std::shared_ptr<PDFObjectDictionary> usage_;
};

// A marked-content property list (resource kind 6) loaded through the
// document's repository, or read directly from an /OC entry.
class OCMembership : public Resource {
public:
    OCMembership();
    ~OCMembership() override;

    // As a resource: read from the resolved object with the document's
    // optional-content properties; saved as a new or updated /OCMD.
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;

    // object: the /OC value (an /OCMD or an /OCG dictionary, or a reference
    // to one); loadedFrom: the reference it was reached through, if any.
    void DoLoad(PDFObject* object, IPDFFile* file, OCProperties* properties, const PDFObjectReference* loadedFrom);
    std::shared_ptr<PDFObjectReference> DoSave(IPDFFile* file);
    void DoUnload() override;
    void AddGroupByReference(const PDFObjectReference& reference);
    // No configuration: visible.
    bool IsVisible(const std::shared_ptr<OCConfig>& config) const;

    const std::vector<std::shared_ptr<OCG>>& GetGroups() const { return groups_; }

protected:
    void OnReferenceSet() override;

private:
    bool Evaluate(const PDFObjectArray& expression, const OCConfig& config, int depth) const;

    std::unique_ptr<PDFObjectReference> savedReference_;
    OCProperties* properties_ = nullptr;
    std::vector<std::shared_ptr<OCG>> groups_;
    // Read from an /OCG dictionary whose reference was not known yet: the
    // group is that reference, looked up once it is set.
    bool groupIsOwnReference_ = false;
    std::shared_ptr<PDFObjectName> p_;
    std::shared_ptr<PDFObjectArray> ve_;
    std::mutex lock_;
};

} // namespace Core

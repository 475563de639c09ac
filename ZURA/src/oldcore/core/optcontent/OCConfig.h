// Core::OCConfig: one optional-content configuration (names, base state,
// explicit ON/OFF states, radio-button groups, locked groups, the Order tree
// shown to the user), and the Order tree's nodes.
#pragma once

#include "cos/PDFObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Core {

class OCG;
class OCProperties;

class OCGTreeNode {
public:
    enum Kind { List = 0, Label = 1, Group = 2 };
    explicit OCGTreeNode(int32_t kind) : kind(kind) {}
    virtual ~OCGTreeNode() = default;
    [[nodiscard]] virtual std::shared_ptr<PDFObject> Save() const = 0;
    virtual void Load(IPDFFile* file, PDFObject* object, OCProperties* properties) {}

    int32_t kind;
};

class OCGCollections : public OCGTreeNode {
public:
    OCGCollections() : OCGTreeNode(List) {}
    OCGCollections(IPDFFile* file, PDFObject* object, OCProperties* properties) : OCGTreeNode(List)
    {
        Load(file, object, properties);
    }
    std::shared_ptr<PDFObject> Save() const override;
    void Load(IPDFFile* file, PDFObject* object, OCProperties* properties) override;

    std::shared_ptr<OCGTreeNode> GetChild(size_t index) const { return children.at(index); }
    void InsertChild(size_t index, std::shared_ptr<OCGTreeNode> child);
    void AppendChild(std::shared_ptr<OCGTreeNode> child) { children.push_back(std::move(child)); }

    std::vector<std::shared_ptr<OCGTreeNode>> children;

private:
    void LoadLevel(IPDFFile* file, PDFObject* object, OCProperties* properties, int depth);
};

class OCGTreeTextLeaf : public OCGTreeNode {
public:
    explicit OCGTreeTextLeaf(std::u16string text = {}) : OCGTreeNode(Label), text(std::move(text)) {}
    std::shared_ptr<PDFObject> Save() const override;
    std::u16string text;
};

class OCGTreeOCLeaf : public OCGTreeNode {
public:
    explicit OCGTreeOCLeaf(OCG* group = nullptr) : OCGTreeNode(Group), group(group) {}
    // A leaf without a group (or whose group has no reference) writes null.
    std::shared_ptr<PDFObject> Save() const override;
    OCG* group; // owned by the document's OCProperties
};

using ReferenceSet = std::set<std::shared_ptr<PDFObjectReference>, PDFObjectReferenceLess>;

class OCConfig {
public:
    // object: a configuration dictionary or a reference to one. Errors are
    // CObjects_Exception ECE_CannotLoadObject and CObjects_Exception ECE_WrongObjectType
    // "Bad object type.".
    OCConfig(IPDFFile* file, PDFObject* object, OCProperties* properties);
    ~OCConfig();

    void LoadIntent(PDFObject* intent);
    void LoadArraysOnOff(PDFObjectArray& array, int32_t state);

    bool IsOn(const OCG* group) const;
    // Turning on a member of a radio-button group turns the group's other
    // members off. True when nothing was set or a radio-button group was
    // used.
    bool SetState(const OCG* group, bool on);
    std::shared_ptr<OCGCollections> GetOrder() const { return order_; }
    std::shared_ptr<PDFObjectReference> Save();

    const PDFObjectReference* GetReference() const { return reference_.get(); }
    const std::map<std::shared_ptr<PDFObjectReference>, int32_t, PDFObjectReferenceLess>& GetStates() const
    {
        return states_;
    }
    const std::vector<ReferenceSet>& GetRBGroups() const { return rbGroups_; }
    const ReferenceSet& GetLocked() const { return locked_; }

    std::u16string name;
    std::u16string creator;
    std::string baseState;

private:
    IPDFFile* file_;
    OCProperties* properties_;
    std::unique_ptr<PDFObjectReference> reference_;
    std::shared_ptr<OCGCollections> order_;
    std::map<std::shared_ptr<PDFObjectReference>, int32_t, PDFObjectReferenceLess> states_;
    std::vector<ReferenceSet> rbGroups_;
    ReferenceSet locked_;
    std::shared_ptr<PDFObject> intent_;
    std::shared_ptr<PDFObjectArray> as_;
    std::shared_ptr<PDFObjectName> listMode_;
};

} // namespace Core

// Core::PDFAction: one action dictionary (GoTo, URI, JavaScript ...) read
// into the class of its kind, and Core::PDFActionTree: the ordered list of
// actions a trigger runs (the action and everything its /Next entries reach).
//
// Saving writes every action as a new indirect object. Entries the classes
// do not model are carried over from the dictionary an action was loaded
// from, so that a save loses nothing it did not understand.
#pragma once

#include "base/Tree.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace Core {

class CPDF_Dictionary;
class CPDF_Root;
class IPDFFile;
class PDFObject;
class PDFObjectDictionary;
class PDFObjectReference;

class PDFAction {
public:
    enum Kind {
        None = 0,
        GoTo = 1,
        GoToR = 2,
        GoToE = 3,
        Launch = 4,
        Thread = 5,
        URI = 6,
        Sound = 7,
        Movie = 8,
        Hide = 9,
        Named = 10,
        ResetForm = 11,
        SubmitForm = 12,
        ImportData = 13,
        JavaScript = 14,
        SetOCGState = 15,
        Rendition = 16,
        Trans = 17,
        GoTo3DView = 18,
    };

    // source may be null (an action made in memory).
    PDFAction(CPDF_Root* catalog, const CPDF_Dictionary* source, int32_t kind);
    virtual ~PDFAction();
    PDFAction(const PDFAction&) = delete;
    PDFAction& operator=(const PDFAction&) = delete;

    // The factory: the class is picked from /S.
    static std::shared_ptr<PDFAction> Create(CPDF_Root* catalog, const CPDF_Dictionary& source);

    // Writes the dictionary as a new indirect object; next (may be null)
    // becomes its /Next. Returns the new object's reference.
    std::unique_ptr<PDFObjectReference> Save(std::unique_ptr<PDFObject> next);
    virtual bool IsValid() const { return true; }
    // A place where the file's /Next leads back to an action already in the
    // chain: it runs nothing and a save leaves it out.
    virtual bool IsRepeat() const { return false; }
    // Type Action, the carried entries of the source dictionary, and Next.
    // Overrides add /S and their own entries.
    [[nodiscard]] virtual std::unique_ptr<PDFObjectDictionary> BuildDictionary(std::unique_ptr<PDFObject> next);

    int32_t GetKind() const { return kind_; }
    const CPDF_Dictionary* GetSourceDictionary() const { return source_.get(); }
    CPDF_Root* GetCatalog() const { return catalog_; }
    // The S name of a kind; null for kind 0 and numbers outside the table.
    static const char* KindName(int32_t kind);

protected:
    IPDFFile* File() const;
    // The source dictionary resolved; null for an action made in memory.
    PDFObjectDictionary* Source() const;
    // The entry under key of the source dictionary (unresolved). A missing
    // entry or dictionary raises COutline_Hierarchy_Exception ECE_BadAction with the
    // message, naming function.
    PDFObject* RequiredEntry(const char* key, const char* function, const char* message) const;

    int32_t kind_;
    std::unique_ptr<CPDF_Dictionary> source_;
    CPDF_Root* catalog_;
};

// Where a /Next leads back into its chain: kept in the tree so that whoever
// runs the chain sees the repeat, of no kind, never written.
class PDFActionRepeat : public PDFAction {
public:
    explicit PDFActionRepeat(CPDF_Root* catalog) : PDFAction(catalog, nullptr, None) {}
    bool IsRepeat() const override { return true; }
};

// The kinds without a class of their own keep their number and dictionary.
class PDFActionStub : public PDFAction {
public:
    using PDFAction::PDFAction;
    std::unique_ptr<PDFObjectDictionary> BuildDictionary(std::unique_ptr<PDFObject> next) override;
};

class PDFActionTree {
public:
    using ActionTree = Tree<std::shared_ptr<PDFAction>>;
    using Node = ActionTree::Node;

    explicit PDFActionTree(CPDF_Root* catalog) : catalog_(catalog) {}

    // The chain that starts at the dictionary. A /Next element of a wrong
    // kind, and a /Next that leads back to an action of the chain, raise
    // CDocument_Exception ECE_BadAction. Read leniently, a /Next that leads
    // back ends its branch with a PDFActionRepeat node.
    static std::shared_ptr<PDFActionTree> Load(CPDF_Root* catalog, const CPDF_Dictionary& source);
    void LoadNode(const CPDF_Dictionary& source, int depth = 0);
    // Links a new node holding the action as the parent's last child.
    Node* AddNode(Node& parent, std::shared_ptr<PDFAction> action);
    // The root's children written as one linear /Next chain; the reference
    // of the first action, or null for an empty tree.
    [[nodiscard]] std::unique_ptr<PDFObject> Save() const;

    ActionTree& GetTree() { return tree_; }
    const ActionTree& GetTree() const { return tree_; }
    CPDF_Root* GetCatalog() const { return catalog_; }

private:
    CPDF_Root* catalog_;
    ActionTree tree_;
    // Object numbers of the dictionaries already in the chain.
    std::set<uint32_t> visited_;
};

} // namespace Core

// Core::PDFOutlineHierarchy: the document outline (bookmarks). Only the
// structure is held in memory, as a tree of item references; attributes are
// read from the item dictionaries when asked for, and every edit is built as
// an undoable action that the caller applies by Redo. Edits of the outline
// of an open PDF file hold the document's writer lock while they are applied.
//
// Edits hold item references, not loaded dictionaries: one kept across a
// save (which releases every loaded object) still undoes and redoes, on the
// objects read again. An edit whose outline is gone, or whose item no
// longer exists, is refused with COutline_Hierarchy_Exception ECE_BadOutline.
#pragma once

#include "navigation/RollableAction.h"
#include "base/Tree.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace Core {

class CPDF_Destination;
class CPDF_Root;
class FileWriterLock;
class IPDFFile;
class PDFActionTree;
class PDFObject;
class PDFObjectDictionary;
class PDFObjectReference;

using OutlineTree = Tree<std::shared_ptr<PDFObjectReference>>;
using OutlineNode = OutlineTree::Node;
// Alive while the tree an action's nodes belong to is: an edit kept after
// its outline was dropped is refused rather than applied to freed nodes.
using OutlineLifetime = std::weak_ptr<const void>;

// Adds (insertion) or removes a node; an unlinked node is owned by the action.
class TreeNodeAction : public RollableAction {
public:
    TreeNodeAction(bool insertion, OutlineNode* parent, OutlineNode* previous, OutlineNode* node, bool ownsNode,
        OutlineLifetime tree);
    ~TreeNodeAction() override;
    void Redo() override;
    void Undo() override;
    ActionPosition GetPositionBefore() const override { return {}; }
    ActionPosition GetPositionAfter() const override { return {}; }
    void CheckApplicable() const override;

private:
    void Link();
    void Unlink();

    OutlineLifetime tree_;
    bool insertion_;
    OutlineNode* parent_;
    OutlineNode* previous_;
    OutlineNode* node_;
    bool ownsNode_;
};

// Moves a node to a stored place and remembers the old one: Redo and Undo
// are the same swap.
class MoveTreeNodeAction : public RollableAction {
public:
    MoveTreeNodeAction(OutlineNode* parent, OutlineNode* previous, OutlineNode* node, OutlineLifetime tree)
        : tree_(std::move(tree)), parent_(parent), previous_(previous), node_(node)
    {
    }
    void Redo() override { Swap(); }
    void Undo() override { Swap(); }
    ActionPosition GetPositionBefore() const override { return {}; }
    ActionPosition GetPositionAfter() const override { return {}; }
    void CheckApplicable() const override;

private:
    void Swap();

    OutlineLifetime tree_;
    OutlineNode* parent_;
    OutlineNode* previous_;
    OutlineNode* node_;
};

class PDFOutlineHierarchy {
public:
    using Change = std::unique_ptr<ChangeDictionaryEntryAction>;

    // Validates /Outlines and loads the items. Structural faults (and an
    // item reached twice, through /Next or /First) raise
    // COutline_Hierarchy_Exception ECE_BadOutline or ECE_BadOutlineLink.
    PDFOutlineHierarchy(IPDFFile* file, CPDF_Root* catalog, const PDFObjectReference& root);
    ~PDFOutlineHierarchy();

    void LoadNodes(OutlineNode& node);
    static std::unique_ptr<PDFObjectReference> GetPrevReference(const PDFObjectDictionary& item);
    static std::unique_ptr<PDFObjectReference> GetNextReference(const PDFObjectDictionary& item);

    OutlineNode& GetRoot() { return tree_.GetRoot(); }
    // The node's parent; null when it is the root or node is null.
    OutlineNode* GetParent(OutlineNode* node);

    std::u16string GetTitle(OutlineNode* node);
    Change SetTitle(OutlineNode* node, const std::u16string& title);
    uint32_t GetColor(OutlineNode* node);
    Change SetColor(OutlineNode* node, uint32_t rgb);
    int32_t GetFlags(OutlineNode* node);
    Change SetFlags(OutlineNode* node, int32_t flags);
    int32_t GetCount(OutlineNode* node);
    Change SetCount(OutlineNode* node, int32_t count);
    std::shared_ptr<CPDF_Destination> GetDestination(OutlineNode* node);
    Change SetDestination(OutlineNode* node, const std::shared_ptr<CPDF_Destination>& destination);
    std::shared_ptr<PDFActionTree> GetAction(OutlineNode* node);
    Change SetAction(OutlineNode* node, const std::shared_ptr<PDFActionTree>& actions);
    // node null: the root. target null removes the key.
    Change SetLink(OutlineNode* node, const char* key, OutlineNode* target);

    // The walk goes up through open items to the root; the root's /Count
    // becomes the number of visible items it counts.
    std::unique_ptr<MultipleAction> AdjustCounts(OutlineNode* node, int32_t delta);
    // parent null: the root; previous null: first child.
    std::unique_ptr<MultipleAction> AddItem(OutlineNode* parent, OutlineNode* previous);
    std::unique_ptr<MultipleAction> RemoveItem(OutlineNode* node);
    // Refuses (null) a move of the root, after the node itself, or under
    // the node or one of its descendants.
    std::unique_ptr<MultipleAction> MoveItem(OutlineNode* parent, OutlineNode* previous, OutlineNode* node);
    void Expand(OutlineNode* node);
    void Collapse(OutlineNode* node);

    // Marks every item dictionary (and /Outlines) changed in the file so that
    // the next save writes the edited entries.
    void CommitChanges();

private:
    PDFObjectDictionary* Dictionary(OutlineNode* node);
    // Items shown with every open item expanded: the root's /Count.
    int32_t CountVisibleItems();
    Change MakeChange(OutlineNode* node, const char* key, std::unique_ptr<PDFObject> value);
    // An empty edit that is applied under the document's writer lock.
    std::unique_ptr<MultipleAction> NewEdit() const;
    // The links that close the gap a node leaves among its siblings.
    std::unique_ptr<MultipleAction> Unlink(OutlineNode* node);
    // The lines a node takes in its parent's count: itself, and its items
    // when it is open.
    int32_t VisibleLines(OutlineNode* node);
    OutlineNode* OrRoot(OutlineNode* node) { return node ? node : &tree_.GetRoot(); }
    void LoadChildren(OutlineNode& node, int depth);
    // Expand (open) and Collapse: applied at once, not undoable.
    void SetOpen(OutlineNode* node, bool open);
    // Counts already changed by earlier parts of the same edit are taken
    // from pending, so that two walks over shared ancestors compose.
    std::unique_ptr<MultipleAction> AdjustCountsOver(OutlineNode* node, int32_t delta,
        std::map<OutlineNode*, int32_t>& pending);

    IPDFFile* file_;
    // The document's writer lock; null for a file of no document.
    FileWriterLock* writerLock_ = nullptr;
    CPDF_Root* catalog_;
    OutlineTree tree_;
    std::set<uint32_t> visited_;
    std::shared_ptr<const void> lifetime_;
};

} // namespace Core

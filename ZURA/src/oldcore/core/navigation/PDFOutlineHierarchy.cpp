/*
 * Turns a file's linked outline items into a tree of item references, answers questions about an
 * item by loading its dictionary at that moment, and builds edits as actions. The constructor
 * walks the /First and /Next chains once; later queries go through Dictionary and entry changes
 * through MakeChange. A structural edit combines changes of dictionary entries with one action on
 * the tree, so that file links and nodes move together when it is applied. Links and counts are
 * worked out from the state at build time, so an edit should be applied before the next one is
 * built. Actions hold a weak copy of lifetime_ and check it before they touch a node.
 */
#include "navigation/PDFOutlineHierarchy.h"

#include "base/Lenient.h"
#include "base/Limits.h"
#include "cos/PDFObjectWrapper.h"
#include "base/Core_Exception.h"
#include "navigation/PDFAction.h"
#include "navigation/PDF_Destination.h"
#include "file/PDFFile.h"
#include "navigation/PDF_Named_Destinations.h"
#include "cos/PDFObject.h"
#include "navigation/PDF_Root.h"

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace Core {

namespace {

// A clone, because the dictionary entry that receives it takes ownership. A null node gives null,
// which SetLink passes on to drop a key.
std::unique_ptr<PDFObject> ReferenceOf(OutlineNode* node)
{
    if (!node || !node->value)
        return nullptr;
    return std::unique_ptr<PDFObject>(node->value->Clone());
}

// Runs before a node pointer or the file pointer is used, since both are raw and may dangle once
// the outline has been dropped.
void RequireTree(const OutlineLifetime& tree)
{
    if (tree.expired())
        CORE_THROW(COutline_Hierarchy_Exception, ECE_BadOutline, "The outline this edit belongs to is gone");
}

// An item's dictionary as the file holds it now; refused once the outline
// is gone, or when the item is (a full save writes no item that nothing
// links any more).
PDFObjectDictionary* FindItem(const OutlineLifetime& tree, IPDFFile* file, const PDFObjectReference& item)
{
    RequireTree(tree);
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(file->LoadObjByRef(item));
    if (!dictionary)
        CORE_THROW(COutline_Hierarchy_Exception, ECE_BadOutline, "The outline item this edit changes is gone");
    return dictionary;
}

// The part of a removal that puts items back when undone: they must still
// be there to be linked again. Applying it changes nothing.
class RequireItems : public RollableAction {
public:
    RequireItems(OutlineLifetime tree, IPDFFile* file, std::vector<std::shared_ptr<PDFObjectReference>> items)
        : tree_(std::move(tree)), file_(file), items_(std::move(items))
    {
    }
    void Redo() override {}
    void Undo() override {}
    void CheckApplicable() const override
    {
        // Loads each item again by its reference and lets FindItem raise for one that has
        // vanished. The dictionaries found are not kept.
        for (const auto& item : items_) {
            if (item)
                FindItem(tree_, file_, *item);
        }
    }

private:
    OutlineLifetime tree_;
    IPDFFile* file_;
    std::vector<std::shared_ptr<PDFObjectReference>> items_;
};

// The node and every node below it, depth first.
std::vector<OutlineNode*> Subtree(OutlineNode* top)
{
    std::vector<OutlineNode*> nodes;
    // An explicit stack instead of recursion. A node comes before its descendants, but siblings
    // come out last to first: a top with children A and B gives top, B, A.
    for (std::vector<OutlineNode*> stack{top}; !stack.empty();) {
        OutlineNode* node = stack.back();
        stack.pop_back();
        nodes.push_back(node);
        for (OutlineNode* child = node->firstChild; child; child = child->next)
            stack.push_back(child);
    }
    return nodes;
}

// A copy of the item's link under key; null when absent or null. Any other
// object than a reference raises COutline_Hierarchy_Exception ECE_BadOutlineLink.
std::unique_ptr<PDFObjectReference> LinkOf(const PDFObjectDictionary& item, const char* key, const char* function,
    const char* message)
{
    PDFObject* link = item.Get(key);
    // An explicit null object counts the same as a missing key.
    if (!link || link->Is(EPOT_Null))
        return nullptr;
    auto* reference = PDFObjectCast<PDFObjectReference>(link);
    if (!reference)
        CORE_THROW(COutline_Hierarchy_Exception, ECE_BadOutlineLink, message);
    return std::unique_ptr<PDFObjectReference>(reference->Clone());
}

bool IsInside(const OutlineNode* node, const OutlineNode* ancestor)
{
    // The walk starts at the node itself, so a node is inside itself. MoveItem relies on this to
    // refuse a move of an item under itself. A null node is inside nothing.
    for (; node; node = node->parent) {
        if (node == ancestor)
            return true;
    }
    return false;
}

} // namespace

// ownsNode tells whether the node is outside the tree at the start: true for the fresh node of
// AddItem, false for RemoveItem, whose node is still linked.
TreeNodeAction::TreeNodeAction(bool insertion, OutlineNode* parent, OutlineNode* previous, OutlineNode* node,
    bool ownsNode, OutlineLifetime tree)
    : tree_(std::move(tree)),
      insertion_(insertion),
      parent_(parent),
      previous_(previous),
      node_(node),
      ownsNode_(ownsNode)
{
}

TreeNodeAction::~TreeNodeAction()
{
    // The action holds the node while it is out of the tree: after an insertion that was not
    // applied or was undone, or after a removal that was applied. A linked node belongs to the
    // tree and must not be deleted here.
    if (ownsNode_)
        delete node_;
}

void TreeNodeAction::Link()
{
    // With a previous sibling, the parent is taken from that sibling as it stands now; parent_
    // counts only for a first child.
    node_->LinkUnder(previous_ ? previous_->parent : parent_, previous_);
    ownsNode_ = false;
}

void TreeNodeAction::Unlink()
{
    // The place must be read before the node is unlinked, which clears it. Link later puts the
    // node back exactly there.
    parent_ = node_->parent;
    previous_ = node_->previous;
    node_->Unlink();
    ownsNode_ = true;
}

void TreeNodeAction::Redo()
{
    CheckApplicable();
    // An insertion links on Redo and unlinks on Undo; a removal does the reverse.
    insertion_ ? Link() : Unlink();
}

void TreeNodeAction::Undo()
{
    CheckApplicable();
    insertion_ ? Unlink() : Link();
}

void TreeNodeAction::CheckApplicable() const
{
    RequireTree(tree_);
}

void MoveTreeNodeAction::CheckApplicable() const
{
    RequireTree(tree_);
}

void MoveTreeNodeAction::Swap()
{
    CheckApplicable();
    // The current place is saved before unlinking and stored afterwards, so the next call moves
    // the node back. With siblings A, B, C and C to go after A, the first call gives A, C, B and
    // stores B as previous; the second puts C after B again.
    OutlineNode* parent = node_->parent;
    OutlineNode* previous = node_->previous;
    node_->Unlink();
    node_->LinkUnder(previous_ ? previous_->parent : parent_, previous_);
    parent_ = parent;
    previous_ = previous;
}

PDFOutlineHierarchy::PDFOutlineHierarchy(IPDFFile* file, CPDF_Root* catalog, const PDFObjectReference& root)
    : file_(file),
      catalog_(catalog),
      tree_(std::shared_ptr<PDFObjectReference>(root.Clone())),
      lifetime_(std::make_shared<int>(0))
{
    // Edits of a document's outline change the items it has loaded: they
    // are made under its writer lock.
    if (auto* pdf = dynamic_cast<PDFFile*>(file))
        writerLock_ = &pdf->GetWriterLock();
    // The root reference is resolved once here to validate /Outlines. The dictionary is not kept,
    // because later calls load it again.
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(tree_.GetRoot().value.get(), file));
    if (!dictionary)
        CORE_THROW(COutline_Hierarchy_Exception, ECE_BadOutline, "Outlines not dictionary");
    // A missing /Type is accepted; one that is present must be the name Outlines.
    if (PDFObject* type = dictionary->Get("Type")) {
        auto* name = PDFObjectCast<PDFObjectName>(type);
        if (!name)
            CORE_THROW(COutline_Hierarchy_Exception, ECE_BadOutline, "Outline key /Type isn't name object");
        if (name->GetValue() != "Outlines")
            CORE_THROW(COutline_Hierarchy_Exception, ECE_BadOutline, "Outline key /Type doesn't have /Outlines value");
    }
    // The root's own number goes in first, so an item that links back to /Outlines is caught as a
    // loop.
    visited_.insert(root.GetNumber());
    LoadNodes(tree_.GetRoot());
}

// lifetime_ is declared after tree_ and is therefore destroyed before it: the weak copies held by
// edits expire before the nodes are freed.
PDFOutlineHierarchy::~PDFOutlineHierarchy() = default;

void PDFOutlineHierarchy::LoadNodes(OutlineNode& node)
{
    // visited_ keeps its numbers after loading, so a node's items can be loaded only once; a
    // second walk over them raises the loop error.
    LoadChildren(node, 0);
}

void PDFOutlineHierarchy::LoadChildren(OutlineNode& node, int depth)
{
    // visited_ stops loops, but a long chain of distinct nested items would still recurse without
    // bound. The root is depth 0, and a depth equal to the limit is still allowed.
    if (depth > Limits::kMaxOutlineDepth)
        CORE_THROW(COutline_Hierarchy_Exception, ECE_BadOutline, "Outline items nested too deeply");
    PDFObjectDictionary* dictionary = Dictionary(&node);
    if (!dictionary)
        return;
    PDFObject* first = dictionary->Get("First");
    PDFObject* last = dictionary->Get("Last");
    if (first && first->Is(EPOT_Null))
        first = nullptr;
    if (last && last->Is(EPOT_Null))
        last = nullptr;
    // /First and /Last must come as a pair. Neither means a leaf. /Last is checked for presence
    // and type only; the walk itself ends where /Next is missing.
    if (first && !last)
        CORE_THROW(COutline_Hierarchy_Exception, ECE_BadOutline, "First without Last");
    if (last && !first)
        CORE_THROW(COutline_Hierarchy_Exception, ECE_BadOutline, "Last without First");
    if (!first)
        return;
    if (!first->Is(EPOT_Reference))
        CORE_THROW(COutline_Hierarchy_Exception, ECE_BadOutline, "Outline key /First isn't reference");
    if (!last->Is(EPOT_Reference))
        CORE_THROW(COutline_Hierarchy_Exception, ECE_BadOutline, "Outline key /Last isn't reference");

    // The cast relies on the reference check just above. The clone belongs to the walk and does
    // not depend on the dictionary it came from.
    std::unique_ptr<PDFObjectReference> current(static_cast<PDFObjectReference*>(first->Clone()));
    std::unique_ptr<PDFObjectReference> previous;
    while (current) {
        PDFObject* object = file_->LoadObjByRef(*current);
        // A link to a null object ends the sibling list quietly and keeps the items read so far.
        if (object->Is(EPOT_Null))
            return;
        auto* item = PDFObjectCast<PDFObjectDictionary>(object);
        if (!item)
            CORE_THROW(COutline_Hierarchy_Exception, ECE_BadOutline, "Outlines not dictionary");
        // The first item must have no /Prev, and each later one must name the item just read, by
        // number and generation. If item 5 0 has /Next 7 0, item 7 must have /Prev 5 0.
        std::unique_ptr<PDFObjectReference> prev = GetPrevReference(*item);
        const bool prevMatches = previous
            ? prev && prev->GetNumber() == previous->GetNumber() && prev->GetGeneration() == previous->GetGeneration()
            : !prev;
        if (!prevMatches)
            CORE_THROW(COutline_Hierarchy_Exception, ECE_BadOutline,
                "Outline /First key dictionary has invalid /Prev key");
        // An item reached a second time (a /Next or /First that leads back)
        // would make the walk endless.
        if (!visited_.insert(current->GetNumber()).second)
            CORE_THROW(COutline_Hierarchy_Exception, ECE_BadOutline, "Outline items loop back to an earlier item");
        auto* child = new OutlineNode(std::shared_ptr<PDFObjectReference>(current->Clone()));
        // Appending after the last child keeps the file's order. The child is linked before its
        // own items load, so the tree already holds it if the recursion raises.
        child->LinkUnder(&node, node.lastChild);
        LoadChildren(*child, depth + 1);
        // The item's dictionary is read again after the recursion, so loaded objects must stay
        // alive during the whole walk.
        std::unique_ptr<PDFObjectReference> next = GetNextReference(*item);
        previous = std::move(current);
        current = std::move(next);
    }
}

std::unique_ptr<PDFObjectReference> PDFOutlineHierarchy::GetPrevReference(const PDFObjectDictionary& item)
{
    return LinkOf(item, "Prev", "Core::PDFOutlineHierarchy::GetPrevReference", "Prev not EPOT_Reference");
}

std::unique_ptr<PDFObjectReference> PDFOutlineHierarchy::GetNextReference(const PDFObjectDictionary& item)
{
    return LinkOf(item, "Next", "Core::PDFOutlineHierarchy::GetNextReference", "Next not EPOT_Reference");
}

OutlineNode* PDFOutlineHierarchy::GetParent(OutlineNode* node)
{
    if (!node || node->parent == &tree_.GetRoot())
        return nullptr;
    return node->parent;
}

// The pointer is good only until a save releases the loaded objects, so callers fetch it anew for
// each operation and do not store it.
PDFObjectDictionary* PDFOutlineHierarchy::Dictionary(OutlineNode* node)
{
    if (!node || !node->value)
        return nullptr;
    return PDFObjectCast<PDFObjectDictionary>(file_->LoadObjByRef(*node->value));
}

PDFOutlineHierarchy::Change PDFOutlineHierarchy::MakeChange(OutlineNode* node, const char* key,
    std::unique_ptr<PDFObject> value)
{
    // The item is found through its reference whenever the change is
    // applied: the dictionary loaded now is released by the next save.
    OutlineLifetime tree = lifetime_;
    // The lambda captures the file, the item's reference and the weak lifetime, but not this
    // object. The change can thus outlive the outline and is then refused by FindItem before the
    // file is used.
    IPDFFile* file = file_;
    std::shared_ptr<PDFObjectReference> item = node ? node->value : nullptr;
    // A change of no item (a null node) stays a change of nothing.
    auto find = [tree, file, item]() -> PDFObjectDictionary* { return item ? FindItem(tree, file, *item) : nullptr; };
    auto change = std::make_unique<ChangeDictionaryEntryAction>(std::move(find), key, std::move(value));
    change->SetWriterLock(writerLock_);
    return change;
}

std::unique_ptr<MultipleAction> PDFOutlineHierarchy::NewEdit() const
{
    auto actions = std::make_unique<MultipleAction>();
    actions->SetWriterLock(writerLock_);
    return actions;
}

std::u16string PDFOutlineHierarchy::GetTitle(OutlineNode* node)
{
    PDFObjectDictionary* item = Dictionary(node);
    const PDFObjectString* title = item ? AsString(ResolveObject(item->Get("Title"), file_)) : nullptr;
    if (!title)
        return {};
    std::u16string text = title->GetTextString();
    // Control characters from 1 to 31 become spaces, so a line feed (10) in the title shows as a
    // blank; code 0 is left alone.
    for (char16_t& c : text) {
        if (c >= 1 && c <= 31)
            c = u' ';
    }
    return text;
}

PDFOutlineHierarchy::Change PDFOutlineHierarchy::SetTitle(OutlineNode* node, const std::u16string& title)
{
    return MakeChange(node, "Title", PDFObjectLiteral::FromText(title));
}

uint32_t PDFOutlineHierarchy::GetColor(OutlineNode* node)
{
    PDFObjectDictionary* item = Dictionary(node);
    auto* c = item ? PDFObjectCast<PDFObjectArray>(item->Get("C")) : nullptr;
    // Anything but an array of three components reads as opaque black.
    if (!c || c->GetCount() != 3)
        return 0xFF000000u;
    uint32_t color = 0xFF000000u;
    for (size_t i = 0; i < 3; ++i) {
        // Fractions are cut off, not rounded, and red lands in bits 16 to 23: [1 0.5 0] gives 255,
        // 127 and 0, which is 0xFFFF7F00.
        const auto component = static_cast<int64_t>(GetNumberValue(c->Get(i)) * 255.0f);
        color |= (static_cast<uint32_t>(component) & 0xFFu) << (8 * (2 - i));
    }
    return color;
}

PDFOutlineHierarchy::Change PDFOutlineHierarchy::SetColor(OutlineNode* node, uint32_t rgb)
{
    auto c = std::make_unique<PDFObjectArray>();
    // Red goes first and the top byte of rgb is ignored: 0xFF8000 becomes 1, about 0.502 and 0.
    for (int shift : {16, 8, 0})
        c->Adopt(new PDFObjectReal(static_cast<float>((rgb >> shift) & 0xFFu) / 255.0f));
    return MakeChange(node, "C", std::move(c));
}

int32_t PDFOutlineHierarchy::GetFlags(OutlineNode* node)
{
    PDFObjectDictionary* item = Dictionary(node);
    PDFObject* f = item ? item->Get("F") : nullptr;
    return f && f->IsNumber() ? static_cast<int32_t>(GetIntegerValue(f)) : 0;
}

PDFOutlineHierarchy::Change PDFOutlineHierarchy::SetFlags(OutlineNode* node, int32_t flags)
{
    return MakeChange(node, "F", std::make_unique<PDFObjectInt>(flags));
}

int32_t PDFOutlineHierarchy::GetCount(OutlineNode* node)
{
    PDFObjectDictionary* item = Dictionary(node);
    if (!item)
        return 0;
    // A stored count other than 0 is returned with its sign: positive for an open item, negative
    // for a closed one. Missing, 0 or not an integer falls through to counting the direct
    // children, so an item without /Count but with three children gives 3 and reads as open.
    if (auto* count = PDFObjectCast<PDFObjectInt>(item->Get("Count")); count && count->GetIntValue() != 0)
        return static_cast<int32_t>(count->GetIntValue());
    int32_t children = 0;
    // This walk follows the file's links, not the tree, so it needs its own guard: a repeated
    // number or the child limit ends it with the count so far.
    std::set<uint32_t> seen;
    for (auto child = std::unique_ptr<PDFObject>(item->Get("First") ? item->Get("First")->Clone() : nullptr);
         child && children < Limits::kMaxOutlineCountedChildren;) {
        auto* reference = PDFObjectCast<PDFObjectReference>(child.get());
        if (!reference || !seen.insert(reference->GetNumber()).second)
            break;
        auto* next = PDFObjectCast<PDFObjectDictionary>(file_->LoadObjByRef(*reference));
        if (!next)
            break;
        ++children;
        child.reset(next->Get("Next") ? next->Get("Next")->Clone() : nullptr);
    }
    return children;
}

PDFOutlineHierarchy::Change PDFOutlineHierarchy::SetCount(OutlineNode* node, int32_t count)
{
    return MakeChange(node, "Count", std::make_unique<PDFObjectInt>(count));
}

std::shared_ptr<CPDF_Destination> PDFOutlineHierarchy::GetDestination(OutlineNode* node)
{
    PDFObjectDictionary* item = Dictionary(node);
    PDFObject* dest = item ? item->Get("Dest") : nullptr;
    // Without a catalog no destination is read, not even an explicit array.
    if (!dest || !catalog_)
        return nullptr;
    // The forms are told apart by type: an array holds the destination itself, while a name and a
    // string each go through a lookup of their own. Only COutline_Hierarchy_Exception is recorded
    // and turned into no destination; other exceptions reach the caller.
    try {
        if (dest->Is(EPOT_Array))
            return ReadDestinationValue(file_, dest, ECE_BadDestination, "Bad Destination");
        if (auto* name = PDFObjectCast<PDFObjectName>(dest))
            return FindNamedDestination(*catalog_, name->GetValue());
        if (const PDFObjectString* text = AsString(dest))
            return FindTreeDestination(*catalog_, text->GetBytes(), ECE_BadOutline, "Wrong Destination");
    } catch (const COutline_Hierarchy_Exception& error) {
        RecordSkippedError({.sink = file_,
                               .what = "an outline item's destination cannot be read",
                               .outcome = "the item has none"},
            error);
    }
    return nullptr;
}

PDFOutlineHierarchy::Change PDFOutlineHierarchy::SetDestination(OutlineNode* node,
    const std::shared_ptr<CPDF_Destination>& destination)
{
    return MakeChange(node, "Dest", destination ? destination->Save() : nullptr);
}

std::shared_ptr<PDFActionTree> PDFOutlineHierarchy::GetAction(OutlineNode* node)
{
    PDFObjectDictionary* item = Dictionary(node);
    PDFObject* a = item ? item->Get("A") : nullptr;
    // An item without /A gets a new, empty tree. It is not attached to the item; SetAction has to
    // store it.
    if (!a)
        return std::make_shared<PDFActionTree>(catalog_);
    return PDFActionTree::Load(catalog_, CPDF_Dictionary(a, ECE_BadOutline, "Wrong Action"));
}

PDFOutlineHierarchy::Change PDFOutlineHierarchy::SetAction(OutlineNode* node,
    const std::shared_ptr<PDFActionTree>& actions)
{
    return MakeChange(node, "A", actions ? actions->Save() : nullptr);
}

PDFOutlineHierarchy::Change PDFOutlineHierarchy::SetLink(OutlineNode* node, const char* key, OutlineNode* target)
{
    return MakeChange(OrRoot(node), key, ReferenceOf(target));
}

std::unique_ptr<MultipleAction> PDFOutlineHierarchy::AdjustCounts(OutlineNode* node, int32_t delta)
{
    // A single walk has no earlier part to take into account, so it starts with nothing pending.
    std::map<OutlineNode*, int32_t> pending;
    return AdjustCountsOver(node, delta, pending);
}

std::unique_ptr<MultipleAction> PDFOutlineHierarchy::AdjustCountsOver(OutlineNode* node, int32_t delta,
    std::map<OutlineNode*, int32_t>& pending)
{
    std::unique_ptr<MultipleAction> actions = NewEdit();
    OutlineNode* root = &tree_.GetRoot();
    for (OutlineNode* item = node; item;) {
        // A count set by an earlier walk of the same edit is not in the file yet, so it has to
        // come from pending.
        auto known = pending.find(item);
        // The root's count is what its items show, whatever the file said;
        // edits are built before any part is applied, so this is the count
        // before the edit.
        const int32_t b = known != pending.end() ? known->second : item == root ? CountVisibleItems() : GetCount(item);
        // A closed item holds its count as a negative number, so a gain makes it more negative: -3
        // with a delta of +1 becomes -4. Its items are not shown, so nothing above it changes and
        // the walk stops.
        if (b < 0 && item != root) {
            pending[item] = b - delta;
            actions->Add(SetCount(item, b - delta));
            break;
        }
        // An open item shows the change and passes it up. A leaf that gets its first child goes
        // from 0 to 1 and so becomes open.
        pending[item] = b + delta;
        actions->Add(SetCount(item, b + delta));
        if (item == root)
            break;
        item = item->parent;
    }
    return actions;
}

int32_t PDFOutlineHierarchy::CountVisibleItems()
{
    int64_t visible = 0;
    std::vector<OutlineNode*> open{&tree_.GetRoot()};
    while (!open.empty()) {
        OutlineNode* node = open.back();
        open.pop_back();
        for (OutlineNode* child = node->firstChild; child; child = child->next) {
            ++visible;
            // Only an open child's items are visited. Under a root with A, open with two leaves,
            // and B, closed with five items, the result is 4: A, B and the two leaves.
            if (child->firstChild && GetCount(child) > 0)
                open.push_back(child);
        }
    }
    return static_cast<int32_t>(std::min<int64_t>(visible, std::numeric_limits<int32_t>::max()));
}

// previous, when given, has to be a child of parent: the node is linked under previous's own
// parent, while /Parent, /Last and the counts are written for parent.
std::unique_ptr<MultipleAction> PDFOutlineHierarchy::AddItem(OutlineNode* parent, OutlineNode* previous)
{
    parent = OrRoot(parent);
    // The new object enters the file while the edit is being built, not on Redo, because the links
    // need its reference.
    std::shared_ptr<PDFObjectReference> reference = file_->AddObject(std::make_shared<PDFObjectDictionary>());
    auto* node = new OutlineNode(std::shared_ptr<PDFObjectReference>(reference->Clone()));
    std::unique_ptr<MultipleAction> actions = NewEdit();
    // The action owns the new node until it is applied, so an edit that is dropped unused frees
    // it.
    actions->Add(std::make_unique<TreeNodeAction>(true, parent, previous, node, true, lifetime_));
    actions->Add(SetTitle(node, u""));
    actions->Add(MakeChange(node, "Parent", ReferenceOf(parent)));
    OutlineNode* following = nullptr;
    if (previous) {
        actions->Add(SetLink(node, "Prev", previous));
        actions->Add(SetLink(previous, "Next", node));
        // The neighbour is read from the tree, which does not contain the new node yet. Inserting
        // N after A in A, B sets N's /Prev to A, A's /Next to N, N's /Next to B and B's /Prev to
        // N.
        following = previous->next;
    } else {
        actions->Add(SetLink(parent, "First", node));
        following = parent->firstChild;
    }
    if (following) {
        actions->Add(SetLink(node, "Next", following));
        actions->Add(SetLink(following, "Prev", node));
    } else {
        // Nothing follows, so the new item is the last. Under an empty parent it becomes both
        // /First and /Last.
        actions->Add(SetLink(parent, "Last", node));
    }
    actions->Add(AdjustCounts(parent, +1));
    return actions;
}

std::unique_ptr<MultipleAction> PDFOutlineHierarchy::Unlink(OutlineNode* node)
{
    OutlineNode* parent = node->parent;
    OutlineNode* previous = node->previous;
    OutlineNode* next = node->next;
    std::unique_ptr<MultipleAction> actions = NewEdit();
    // A missing neighbour is replaced by the parent's /First or /Last. For an only child both of
    // these are dropped. The node's own links and the tree are left as they are.
    actions->Add(previous ? SetLink(previous, "Next", next) : SetLink(parent, "First", next));
    actions->Add(next ? SetLink(next, "Prev", previous) : SetLink(parent, "Last", previous));
    return actions;
}

int32_t PDFOutlineHierarchy::VisibleLines(OutlineNode* node)
{
    const int32_t count = GetCount(node);
    // A leaf takes 1 line, an open item with a count of 3 takes 4, and a closed one with -3 takes
    // 1.
    return count < 0 ? 1 : count + 1;
}

std::unique_ptr<MultipleAction> PDFOutlineHierarchy::RemoveItem(OutlineNode* node)
{
    if (!node || node == &tree_.GetRoot() || !node->parent)
        return nullptr;
    OutlineNode* parent = node->parent;
    OutlineNode* previous = node->previous;
    std::unique_ptr<MultipleAction> actions = NewEdit();
    actions->Add(Unlink(node));
    actions->Add(AdjustCounts(parent, -VisibleLines(node)));
    std::vector<std::shared_ptr<PDFObjectReference>> items;
    // The references are collected now, while the subtree still hangs in the tree, and are shared
    // with the nodes.
    for (OutlineNode* item : Subtree(node))
        items.push_back(item->value);
    actions->Add(std::make_unique<RequireItems>(lifetime_, file_, std::move(items)));
    // The tree still owns the node until Redo unlinks it, hence false for ownership.
    actions->Add(std::make_unique<TreeNodeAction>(false, parent, previous, node, false, lifetime_));
    return actions;
}

std::unique_ptr<MultipleAction> PDFOutlineHierarchy::MoveItem(OutlineNode* parent, OutlineNode* previous,
    OutlineNode* node)
{
    parent = OrRoot(parent);
    if (!node || !node->parent || node == previous || IsInside(parent, node))
        return nullptr;
    // The new previous sibling must be a direct child of the new parent, or the links written
    // below would join two different lists.
    if (previous && previous->parent != parent)
        return nullptr;
    OutlineNode* oldParent = node->parent;
    std::unique_ptr<MultipleAction> actions = NewEdit();
    // The gap is closed first, because the links that follow may write the same keys again and
    // must win. Moving C after A in A, B, C first makes B the last item, then puts C between A and
    // B.
    actions->Add(Unlink(node));
    const int32_t e = VisibleLines(node);
    // Both walks share pending because they can meet in common ancestors. Moving an item of 3
    // lines under a root that shows 10 writes 7 and then 10; without pending the second walk would
    // start from 10 and write 13.
    std::map<OutlineNode*, int32_t> pending;
    actions->Add(AdjustCountsOver(oldParent, -e, pending));
    actions->Add(AdjustCountsOver(parent, +e, pending));
    actions->Add(MakeChange(node, "Parent", ReferenceOf(parent)));
    OutlineNode* following = nullptr;
    if (previous) {
        actions->Add(SetLink(previous, "Next", node));
        // When the node already stands right after previous, its own successor is what follows.
        // Moving B after A in A, B, C thus links A, B, C again, instead of linking B to itself.
        following = previous->next == node ? node->next : previous->next;
    } else {
        actions->Add(SetLink(parent, "First", node));
        following = parent->firstChild == node ? node->next : parent->firstChild;
    }
    // The node's own /Prev and /Next are untouched by Unlink, so they are written only where the
    // neighbour differs.
    if (previous != node->previous)
        actions->Add(SetLink(node, "Prev", previous));
    actions->Add(following ? SetLink(following, "Prev", node) : SetLink(parent, "Last", node));
    if (node->next != following)
        actions->Add(SetLink(node, "Next", following));
    actions->Add(std::make_unique<MoveTreeNodeAction>(parent, previous, node, lifetime_));
    return actions;
}

void PDFOutlineHierarchy::Expand(OutlineNode* node)
{
    SetOpen(node, true);
}

void PDFOutlineHierarchy::Collapse(OutlineNode* node)
{
    SetOpen(node, false);
}

void PDFOutlineHierarchy::SetOpen(OutlineNode* node, bool open)
{
    if (!node)
        return;
    // Read, built and applied under one hold of the lock: no other edit
    // changes the counts in between.
    OptionalWriteLockGuard writer(writerLock_);
    const int32_t b = GetCount(node);
    // An item already in the wanted state is left alone; flipping its sign would reverse it.
    if (open ? b > 0 : b < 0)
        return;
    // Both parts are built before either applies: the root's count is taken
    // from what is visible before the item opens or closes.
    Change count = SetCount(node, -b);
    std::unique_ptr<MultipleAction> ancestors = node->parent ? AdjustCounts(node->parent, -b) : nullptr;
    count->Redo();
    if (ancestors)
        ancestors->Redo();
}

void PDFOutlineHierarchy::CommitChanges()
{
    // Only a PDFFile can mark objects, so for another kind of file this does nothing.
    auto* file = dynamic_cast<PDFFile*>(file_);
    if (!file)
        return;
    // The whole tree, the root included.
    for (OutlineNode* node : Subtree(&tree_.GetRoot())) {
        // Marks nodes by their presence in the tree, whether edited or not. A removed item is no
        // longer reached here.
        if (node->value)
            file->MarkObjectChanged(static_cast<int32_t>(node->value->GetNumber()));
    }
}

} // namespace Core

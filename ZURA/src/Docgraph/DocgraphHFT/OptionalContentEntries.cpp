// The optional-content entries of DocgraphHFT: group names, the default
// configuration with each group's state, its Order tree, and whether
// content of a membership is visible under a configuration.
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/NavigationRecords.h"
#include "Common/StringOut.h"

#include "optcontent/OCConfig.h"
#include "optcontent/OCG.h"
#include "optcontent/OCProperties.h"

namespace Docgraph {

namespace {

// Gives callers handles on a document's optional-content groups, its default configuration and the
// Order tree, and lets them read and edit what lies behind. A caller goes from the document to the
// configuration, from there to the root of the Order tree, and then down by child index. Tree
// handles share the node they stand for, so an edit through one handle shows through the others on
// that node. A node's kind decides which entries accept it; the rest answer PD_WRONG_KIND. Nodes
// can also be created apart from a tree and inserted later.
std::u16string Text(const char16_t* text, int32_t length)
{
    // The length is tested before the cast, since a negative one would become a huge size_t.
    return text != nullptr && length > 0 ? std::u16string(text, static_cast<size_t>(length)) : std::u16string();
}

// The kind number is the only proof for the static_cast, so class and kind must be passed as a
// matching pair: OCGCollections with List, OCGTreeTextLeaf with Label, OCGTreeOCLeaf with Group.
// The result is a bare pointer into the node that the handle holds, and null for a node of another
// kind.
template <class Kind>
Kind* NodeAs(PDOCOrderNode node, int32_t kind)
{
    return node->node->kind == kind ? static_cast<Kind*>(node->node.get()) : nullptr;
}

} // namespace

// Null with length 0 gives the group an empty name. The name is set on the group object itself,
// not on the handle, so other handles on that group see it too.
int32_t ZURA_STDCALL PDOCGSetName(PDOCG group, const char16_t* name, int32_t length)
{
    if (group == nullptr || (name == nullptr && length != 0) || length < 0) {
        return PD_BAD_ARGUMENT;
    }
    return Guarded("PDOCGSetName", [&]() -> int32_t {
        group->group->name = Text(name, length);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDOCGGetName(PDOCG group, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    if (group == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return Guarded("PDOCGGetName",
        [&]() -> int32_t { return WriteStringOut<char16_t>(group->group->name, buffer, capacity, count); });
}

// A document without optional-content properties or without a default configuration is no error:
// the code is PD_OK and *out is null. Callers have to test the handle before they use it.
int32_t ZURA_STDCALL PDDocGetOCConfig(PDDoc doc, PDOCConfig* out)
{
    return Guarded("PDDocGetOCConfig", [&]() -> int32_t {
        if (doc == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<Core::OCProperties> properties = doc->GetOCProperties();
        const std::shared_ptr<Core::OCConfig> config = properties != nullptr ? properties->GetDefaultConfig() : nullptr;
        *out = config != nullptr ? new _PDOCConfigRec(doc, config) : nullptr;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDOCConfigGetOrder(PDOCConfig config, PDOCOrderNode* out)
{
    if (config == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return Guarded("PDOCConfigGetOrder", [&]() -> int32_t {
        const std::shared_ptr<Core::OCGCollections> order = config->config->GetOrder();
        *out = order != nullptr ? new _PDOCOrderNodeRec(config->doc.get(), order) : nullptr;
        return PD_OK;
    });
}

// The whole number is tested here, not just its low byte, so 0x100 turns the group on.
int32_t ZURA_STDCALL PDOCConfigSetOCGState(PDOCConfig config, PDOCG group, int32_t state)
{
    if (config == nullptr || group == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return Guarded("PDOCConfigSetOCGState", [&]() -> int32_t {
        // A member of a radio-button set turned on turns the set's others off.
        config->config->SetState(group->group.get(), state != 0);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDOCConfigGetOCGState(PDOCConfig config, PDOCG group, PDBool* out)
{
    if (config == nullptr || group == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return Guarded("PDOCConfigGetOCGState", [&]() -> int32_t {
        *out = config->config->IsOn(group->group.get()) ? 1 : 0;
        return PD_OK;
    });
}

// Tells the caller which of the typed entries will accept the node. The number is the core's own
// kind value, passed on unchanged.
int32_t ZURA_STDCALL PDOCOrderNodeGetType(PDOCOrderNode node, int32_t* out)
{
    if (node == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = node->node->kind;
    return PD_OK;
}

// The return value is the handle, so there is no room for a PD_ code: a failure is logged and
// comes back as null. The new list's record has no document. Children fetched through it have none
// either, and PDOCOrderNodeGetOCG finds no group for them.
PDOCOrderNode ZURA_STDCALL PDOCOrderNodeCreate()
{
    try {
        return new _PDOCOrderNodeRec(nullptr, std::make_shared<Core::OCGCollections>());
    } catch (...) {
        LogCaughtFailure("PDOCOrderNodeCreate");
        return nullptr;
    }
}

int32_t ZURA_STDCALL PDOCOrderNodeGetChildCount(PDOCOrderNode node, int32_t* out)
{
    if (node == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    auto* list = NodeAs<Core::OCGCollections>(node, Core::OCGTreeNode::List);
    if (list == nullptr) {
        return PD_WRONG_KIND;
    }
    *out = static_cast<int32_t>(list->children.size());
    return PD_OK;
}

// The child handle takes over the document of the list's handle and shares the child node, so
// changes made through it appear in the tree. With three children, indexes 0 to 2 are valid; on an
// error *out is not written.
int32_t ZURA_STDCALL PDOCOrderNodeGetChild(PDOCOrderNode node, int32_t index, PDOCOrderNode* out)
{
    if (node == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return Guarded("PDOCOrderNodeGetChild", [&]() -> int32_t {
        auto* list = NodeAs<Core::OCGCollections>(node, Core::OCGTreeNode::List);
        if (list == nullptr) {
            return PD_WRONG_KIND;
        }
        if (index < 0 || static_cast<size_t>(index) >= list->children.size()) {
            return PD_OUT_OF_RANGE;
        }
        *out = new _PDOCOrderNodeRec(node->doc.get(), list->children[static_cast<size_t>(index)]);
        return PD_OK;
    });
}

namespace {

// True when the candidate is the list itself or holds it somewhere below:
// inserting it would make the Order tree a ring.
bool Contains(const std::shared_ptr<Core::OCGTreeNode>& candidate, const Core::OCGTreeNode* list, int depth = 0)
{
    if (candidate.get() == list) {
        return true;
    }
    // Past depth 64 the answer is true without further search, which makes
    // PDOCOrderNodeInsertChild refuse a subtree nested that deep. It also bounds the recursion. A
    // leaf within the limit has nothing below it and answers false.
    if (candidate->kind != Core::OCGTreeNode::List || depth > 64) {
        return depth > 64;
    }
    for (const auto& child : static_cast<const Core::OCGCollections&>(*candidate).children) {
        if (Contains(child, list, depth + 1)) {
            return true;
        }
    }
    return false;
}

} // namespace

// The node itself goes into the list, not a copy, so the child's handle can still be used to edit
// it there.
int32_t ZURA_STDCALL PDOCOrderNodeInsertChild(PDOCOrderNode list, int32_t index, PDOCOrderNode child)
{
    if (list == nullptr || child == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return Guarded("PDOCOrderNodeInsertChild", [&]() -> int32_t {
        auto* target = NodeAs<Core::OCGCollections>(list, Core::OCGTreeNode::List);
        if (target == nullptr) {
            return PD_WRONG_KIND;
        }
        // Must come before the insert. If A holds B, putting A into B finds B below A and is
        // refused; a ring of shared pointers would never be freed.
        if (Contains(child->node, target)) {
            return PD_BAD_ARGUMENT;
        }
        // An index outside the list appends instead of failing. With three children, 1 inserts
        // before the second, while 3, 9 and -1 all add at the end.
        const size_t at = index >= 0 && static_cast<size_t>(index) < target->children.size()
            ? static_cast<size_t>(index)
            : target->children.size();
        target->children.insert(target->children.begin() + static_cast<std::ptrdiff_t>(at), child->node);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDOCOrderNodeAppendChild(PDOCOrderNode list, PDOCOrderNode child)
{
    return PDOCOrderNodeInsertChild(list, -1, child);
}

// Reads the label up to its terminating zero, unlike PDOCOrderNodeSetLabel, which takes a length.
// Null gives an empty label.
PDOCOrderNode ZURA_STDCALL PDOCOrderNodeCreateLabel(const char16_t* label)
{
    try {
        return new _PDOCOrderNodeRec(nullptr,
            std::make_shared<Core::OCGTreeTextLeaf>(label != nullptr ? std::u16string(label) : std::u16string()));
    } catch (...) {
        LogCaughtFailure("PDOCOrderNodeCreateLabel");
        return nullptr;
    }
}

int32_t ZURA_STDCALL PDOCOrderNodeSetLabel(PDOCOrderNode node, const char16_t* label, int32_t length)
{
    if (node == nullptr || (label == nullptr && length != 0) || length < 0) {
        return PD_BAD_ARGUMENT;
    }
    return Guarded("PDOCOrderNodeSetLabel", [&]() -> int32_t {
        auto* leaf = NodeAs<Core::OCGTreeTextLeaf>(node, Core::OCGTreeNode::Label);
        if (leaf == nullptr) {
            return PD_WRONG_KIND;
        }
        leaf->text = Text(label, length);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDOCOrderNodeGetLabel(PDOCOrderNode node, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    if (node == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return Guarded("PDOCOrderNodeGetLabel", [&]() -> int32_t {
        // Checked before the kind, so bad buffer arguments give PD_BAD_ARGUMENT even on a node
        // that is no label.
        if (!StringOutArgumentsValid(buffer, capacity, count)) {
            return PD_BAD_ARGUMENT;
        }
        auto* leaf = NodeAs<Core::OCGTreeTextLeaf>(node, Core::OCGTreeNode::Label);
        if (leaf == nullptr) {
            return PD_WRONG_KIND;
        }
        return WriteStringOut<char16_t>(leaf->text, buffer, capacity, count);
    });
}

// The leaf stores a bare pointer to the group and does not keep it alive. The record takes the
// group's document, which PDOCOrderNodeGetOCG needs to find the group again.
PDOCOrderNode ZURA_STDCALL PDOCOrderNodeCreateForOCG(PDOCG group)
{
    // Without a group there is nothing to name: no node.
    if (group == nullptr) {
        return nullptr;
    }
    try {
        return new _PDOCOrderNodeRec(group->doc.get(), std::make_shared<Core::OCGTreeOCLeaf>(group->group.get()));
    } catch (...) {
        LogCaughtFailure("PDOCOrderNodeCreateForOCG");
        return nullptr;
    }
}

int32_t ZURA_STDCALL PDOCOrderNodeSetOCG(PDOCOrderNode node, PDOCG group)
{
    if (node == nullptr || group == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    auto* leaf = NodeAs<Core::OCGTreeOCLeaf>(node, Core::OCGTreeNode::Group);
    if (leaf == nullptr) {
        return PD_WRONG_KIND;
    }
    // A leaf names groups of one document only: its record keeps that one.
    if (node->doc.get() != nullptr && node->doc.get() != group->doc.get()) {
        return PD_BAD_ARGUMENT;
    }
    // Only the leaf changes. A record without a document accepts any group here but stays without
    // a document.
    leaf->group = group->group.get();
    return PD_OK;
}

int32_t ZURA_STDCALL PDOCOrderNodeGetOCG(PDOCOrderNode node, PDOCG* out)
{
    if (node == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return Guarded("PDOCOrderNodeGetOCG", [&]() -> int32_t {
        auto* leaf = NodeAs<Core::OCGTreeOCLeaf>(node, Core::OCGTreeNode::Group);
        if (leaf == nullptr) {
            return PD_WRONG_KIND;
        }
        *out = nullptr;
        const std::shared_ptr<Core::OCProperties> properties =
            node->doc.get() != nullptr ? node->doc->GetOCProperties() : nullptr;
        if (leaf->group == nullptr || properties == nullptr) {
            return PD_OK;
        }
        // The leaf has only an address, while a handle needs the shared pointer that owns the
        // group, so the document's groups are searched for it. The stored address is compared and
        // never followed; a group no longer listed gives PD_OK with a null *out.
        for (const auto& [reference, group] : properties->GetGroups()) {
            if (group.get() == leaf->group) {
                *out = new _PDOCGRec(node->doc.get(), group);
                break;
            }
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDOCMDIsVisible(PDOCMD membership, PDOCConfig config, PDBool* out)
{
    if (membership == nullptr || config == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return Guarded("PDOCMDIsVisible", [&]() -> int32_t {
        *out = membership->membership->IsVisible(config->config) ? 1 : 0;
        return PD_OK;
    });
}

} // namespace Docgraph

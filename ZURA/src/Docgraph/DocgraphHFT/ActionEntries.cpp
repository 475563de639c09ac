// The action entries of DocgraphHFT: actions made by type through a
// registry of creators, the tree of actions one trigger runs, and the
// properties of the action kinds the tables expose.
//
// A handle stands on one node of a shared tree. A removed node is not
// freed while its tree lives: it is kept detached, so that a handle still
// on it (or on a node below it) finds a node that no longer leads to its
// tree's root and is refused with 3 instead of reading freed storage.
#include "DocgraphHFT/AtomRegistry.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/NavigationRecords.h"

#include "cos/PDFObject.h"
#include "navigation/PDFActionKinds.h"
#include "navigation/PDF_Destination.h"

#include <atom/atom.h>

#include <map>
#include <mutex>
#include <vector>

namespace Docgraph {

namespace {

using Node = Core::PDFActionTree::Node;
using ActionCreator = int32_t (*)(PDDoc doc, PDAction* out, const void* params);

// Detached nodes, by the tree they were removed from, until that tree goes.
// A tree that adopted a node of another keeps that tree alive too, since
// handles of the other tree may stand on the adopted nodes.
struct KeptNodes {
    // Weak, so that this entry does not keep the tree alive itself; its expiry tells KeptFor that
    // the removed nodes can go.
    std::weak_ptr<Core::PDFActionTree> tree;
    // Each pointer owns one detached node, from which the nodes that were below it still hang.
    std::vector<std::unique_ptr<Node>> removed;
    // Held strongly until the entry is erased, which happens only after this tree has expired.
    std::vector<std::shared_ptr<Core::PDFActionTree>> adopters;
};

// Guards g_kept. KeptFor does not take it, so each caller locks first and keeps the lock while it
// uses the returned reference.
std::mutex g_keptLock;
// The key is the tree's bare address, which a later tree may get again once the first is freed.
// The weak pointer in the entry tells the two apart.
std::map<const Core::PDFActionTree*, KeptNodes> g_kept;

// Finds or makes the tree's entry, after first sweeping out those of expired trees. Without the
// sweep a new tree at a reused address would inherit a dead tree's nodes, and nothing else here
// would free them.
KeptNodes& KeptFor(const std::shared_ptr<Core::PDFActionTree>& tree)
{
    for (auto it = g_kept.begin(); it != g_kept.end();) {
        // Erasing an entry deletes its removed nodes and releases its adopters. If that ends an
        // adopter whose entry was already passed, the next call sweeps it.
        it = it->second.tree.expired() ? g_kept.erase(it) : std::next(it);
    }
    KeptNodes& kept = g_kept[tree.get()];
    kept.tree = tree;
    return kept;
}

// Climbs the parent links and compares the top with the root of the handle's own tree. With root >
// A > B and A removed, a handle on B climbs B, A, null and is refused. A node moved into another
// tree reaches that tree's root instead, so handles made for the old tree are refused too. The
// root itself counts as in the tree.
bool InTree(const _PDActionRec& action)
{
    const Node* root = &action.tree->GetTree().GetRoot();
    for (const Node* node = action.node; node != nullptr; node = node->parent) {
        if (node == root) {
            return true;
        }
    }
    return false;
}

// The gate of the entries that work on an existing node: the body runs only with a node still
// linked to its tree, so it can follow links without checking again. The check is made on each
// call because another handle may have removed the node in between.
template <class Body>
int32_t OnAction(const char* entry, PDAction action, Body&& body)
{
    return Guarded(entry, [&]() -> int32_t {
        if (action == nullptr || action->tree == nullptr || action->node == nullptr || !InTree(*action)) {
            return PD_BAD_ARGUMENT;
        }
        return body(*action);
    });
}

// The node's action as the kind's class: 3 for the root, another kind or
// a missing out pointer.
template <class Kind, class Body>
int32_t OnKind(const char* entry, PDAction action, int32_t kind, Body&& body)
{
    return OnAction(entry, action, [&](_PDActionRec& record) -> int32_t {
        Core::PDFAction* value = record.node->value.get();
        // A node without a value stops here before GetKind is called. The kind number is compared
        // first, then the cast confirms the class, so the body never gets an object of another
        // type.
        auto* typed = value != nullptr && value->GetKind() == kind ? dynamic_cast<Kind*>(value) : nullptr;
        return typed != nullptr ? body(*typed) : PD_BAD_ARGUMENT;
    });
}

// A new tree of the document holding the action as its one top-level node.
int32_t NewTree(PDDoc doc, std::shared_ptr<Core::PDFAction> action, PDAction* out)
{
    // The tree is built on the document's root object but is not attached to any page or outline
    // here. The new handle's record holds the tree, so the tree outlives this function.
    auto tree = std::make_shared<Core::PDFActionTree>(doc->GetRoot());
    Node* node = tree->AddNode(tree->GetTree().GetRoot(), std::move(action));
    *out = NewActionHandle(doc, tree, node);
    return PD_OK;
}

int32_t CreateUri(PDDoc doc, PDAction* out, const void* params)
{
    const auto* uri = static_cast<const PDURIActionParamsRec*>(params);
    // Empty text answers PD_NOT_SUPPORTED, not PD_BAD_ARGUMENT. Past this test exactly `length`
    // bytes are copied, so the text needs no terminating zero.
    if (uri->uri == nullptr || uri->uri[0] == 0 || uri->length == 0) {
        return PD_NOT_SUPPORTED;
    }
    return NewTree(doc, std::make_shared<Core::PDFActionURI>(doc->GetRoot(), std::string(uri->uri, uri->length)), out);
}

// Follows the same rules as CreateUri, with the length counted in UTF-16 units.
int32_t CreateLaunch(PDDoc doc, PDAction* out, const void* params)
{
    const auto* launch = static_cast<const PDLaunchActionParamsRec*>(params);
    if (launch->fileName == nullptr || launch->fileName[0] == 0 || launch->length == 0) {
        return PD_NOT_SUPPORTED;
    }
    return NewTree(doc,
        std::make_shared<Core::PDFActionLaunch>(doc->GetRoot(), std::u16string(launch->fileName, launch->length)), out);
}

int32_t CreateGoTo(PDDoc doc, PDAction* out, const void* params)
{
    // `params` is the address of a PDDest variable, not the handle itself, hence the extra
    // dereference.
    const PDDest dest = *static_cast<const PDDest*>(params);
    if (dest == nullptr || dest->destination == nullptr) {
        return PD_NOT_SUPPORTED;
    }
    // The action shares the destination with the handle.
    return NewTree(doc, std::make_shared<Core::PDFActionGoTo>(doc->GetRoot(), dest->destination), out);
}

// Here `params` is the script itself. No length comes with it, so the text must end with a zero;
// unlike a URI or a file name, it may be empty.
int32_t CreateJavaScript(PDDoc doc, PDAction* out, const void* params)
{
    return NewTree(doc,
        std::make_shared<Core::PDFActionJavaScript>(doc->GetRoot(), static_cast<const char16_t*>(params)), out);
}

// Keyed by atom because the numbers come from the atom service at run time and cannot be case
// labels. The map is built on the first call, which the language makes thread-safe, and is only
// read afterwards. A new type needs a creator of the same signature and a pair in this list.
const std::map<int32_t, ActionCreator>& ActionCreatorRegistry()
{
    static const std::map<int32_t, ActionCreator> registry = RegistryByAtom<ActionCreator>({{"URI", CreateUri},
        {"GoTo", CreateGoTo}, {"Launch", CreateLaunch}, {"JavaScript", CreateJavaScript}});
    return registry;
}

// Shared by the five walking entries. When `pick` finds no node, the output becomes null and the
// result is still PD_OK, so callers end a walk on the null handle, not on an error. Each handle
// given out is a new record that the caller releases.
template <class Pick>
int32_t Neighbour(const char* entry, PDAction action, PDAction* out, Pick&& pick)
{
    return OnAction(entry, action, [&](_PDActionRec& record) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = NewActionHandle(record.doc.get(), record.tree, pick(*record.node));
        return PD_OK;
    });
}

} // namespace

void RemoveAllActions(const std::shared_ptr<Core::PDFActionTree>& tree)
{
    // The tree must not be null: it is used without a test.
    Node& root = tree->GetTree().GetRoot();
    std::lock_guard<std::mutex> lock(g_keptLock);
    KeptNodes& kept = KeptFor(tree);
    // Unlink moves root.firstChild on to the next node, which is what ends the loop. Each node is
    // unlinked before the list takes it over, so it never has two owners. Deeper nodes stay below
    // their removed parent.
    while (Node* child = root.firstChild) {
        child->Unlink();
        kept.removed.emplace_back(child);
    }
}

PDAction NewActionHandle(_PDDocRec* doc, const std::shared_ptr<Core::PDFActionTree>& tree, Node* node)
{
    // Null for no node is what lets Neighbour pass on the end of a list unchanged.
    return tree != nullptr && node != nullptr ? (new _PDActionRec(doc, tree, node))->AsHandle() : nullptr;
}

int32_t ZURA_STDCALL PDDocCreateAction(PDDoc doc, int32_t typeAtom, PDAction* out, const void* params)
{
    return Guarded("PDDocCreateAction", [&]() -> int32_t {
        // The type is looked up before the pointers are checked, so an unregistered type answers
        // PD_NOT_FOUND even with a null document. "Named", for example, has no creator here.
        const auto& registry = ActionCreatorRegistry();
        const auto found = registry.find(typeAtom);
        if (found == registry.end()) {
            return PD_NOT_FOUND;
        }
        if (doc == nullptr || out == nullptr || params == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        return found->second(doc, out, params);
    });
}

int32_t ZURA_STDCALL PDActionDuplicate(PDAction action, PDAction* out)
{
    return OnAction("PDActionDuplicate", action, [&](_PDActionRec& record) -> int32_t {
        // A node without an action cannot be duplicated.
        if (out == nullptr || record.node->value == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // Only this node's action goes into the new tree; its children and siblings are left
        // behind. The new tree uses the same catalog and document as the old one.
        auto tree = std::make_shared<Core::PDFActionTree>(record.tree->GetCatalog());
        *out = NewActionHandle(record.doc.get(), tree, tree->AddNode(tree->GetTree().GetRoot(), record.node->value));
        return PD_OK;
    });
}

// Inserts the source node's action and those of the siblings after it behind this node, in the
// same order; children are not taken. With A, X here and P, Q at the source, the list becomes A,
// P, Q, X.
int32_t ZURA_STDCALL PDActionCopyValues(PDAction action, PDAction source)
{
    return OnAction("PDActionCopyValues", action, [&](_PDActionRec& record) -> int32_t {
        // The root has no parent under which siblings could be linked, so it is refused as the
        // target. A source without a node fails in InTree.
        if (source == nullptr || source->tree == nullptr || !InTree(*source) || record.node->parent == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // The actions are taken first, so a chain that holds this node
        // still ends.
        std::vector<std::shared_ptr<Core::PDFAction>> actions;
        // If the source is this very node in a list A, B, both values are collected first and the
        // result is A, A, B, B. Copying while walking would keep meeting the nodes just inserted.
        for (Node* node = source->node; node != nullptr; node = node->next) {
            actions.push_back(node->value);
        }
        Node* after = record.node;
        for (std::shared_ptr<Core::PDFAction>& value : actions) {
            auto* copy = new Node(std::move(value));
            copy->LinkUnder(after->parent, after);
            // Moving on to the new node keeps the order; always linking behind the first node
            // would reverse it.
            after = copy;
        }
        return PD_OK;
    });
}

// Moves the child with everything below it to the end of this node's children; nothing is copied.
int32_t ZURA_STDCALL PDActionAppendChild(PDAction action, PDAction child)
{
    return OnAction("PDActionAppendChild", action, [&](_PDActionRec& record) -> int32_t {
        if (child == nullptr || child->tree == nullptr || child->node == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // A root cannot be moved, since its tree owns it, nor can a node that was already removed.
        if (!InTree(*child) || child->node->parent == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // The child may not be this node or one above it: the tree would
        // close into a ring.
        for (const Node* node = record.node; node != nullptr; node = node->parent) {
            // With root > A > B, appending A to B climbs from B to A, finds the child and is
            // refused.
            if (node == child->node) {
                return PD_BAD_ARGUMENT;
            }
        }
        // The child's handles still name the old tree, and InTree climbs from their nodes into
        // this one, so this tree must live as long as the old one. Those handles are refused from
        // now on, the one passed in included; PDActionGetLastChild on this node gives a usable
        // one.
        if (child->tree != record.tree) {
            std::lock_guard<std::mutex> lock(g_keptLock);
            KeptFor(child->tree).adopters.push_back(record.tree);
        }
        // Unlinking comes first because the next line reads lastChild. If the child is already the
        // last one, lastChild would otherwise be the child itself and it would be linked behind
        // itself.
        child->node->Unlink();
        child->node->LinkUnder(record.node, record.node->lastChild);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDActionRemoveNode(PDAction action)
{
    return OnAction("PDActionRemoveNode", action, [&](_PDActionRec& record) -> int32_t {
        // The tree owns its root: it is not removed.
        if (record.node->parent == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // Once unlinked, the node has no owner until the kept list takes it below. Its children go
        // with it, and handles on any of them, this one included, fail InTree from here on.
        record.node->Unlink();
        std::lock_guard<std::mutex> lock(g_keptLock);
        KeptFor(record.tree).removed.emplace_back(record.node);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDActionGetType(PDAction action, int32_t* out)
{
    return OnAction("PDActionGetType", action, [&](_PDActionRec& record) -> int32_t {
        if (out == nullptr || record.node->value == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // Where the file's chain leads back to an action it already holds.
        if (record.node->value->IsRepeat()) {
            *out = -1;
            return PD_ALREADY_PRESENT;
        }
        const int32_t kind = record.node->value->GetKind();
        *out = -1;
        // A kind outside 1 to 18 leaves -1 in the output and still answers PD_OK, so callers need
        // to test the atom as well as the result.
        if (kind >= 1 && kind <= 18) {
            SLGetAtomFromString(Core::PDFAction::KindName(kind), out);
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDActionGetFirstChild(PDAction action, PDAction* out)
{
    // On the root this gives the first top-level action.
    return Neighbour("PDActionGetFirstChild", action, out, [](Node& node) { return node.firstChild; });
}

int32_t ZURA_STDCALL PDActionGetLastChild(PDAction action, PDAction* out)
{
    return Neighbour("PDActionGetLastChild", action, out, [](Node& node) { return node.lastChild; });
}

int32_t ZURA_STDCALL PDActionGetNext(PDAction action, PDAction* out)
{
    return Neighbour("PDActionGetNext", action, out, [](Node& node) { return node.next; });
}

int32_t ZURA_STDCALL PDActionGetPrev(PDAction action, PDAction* out)
{
    return Neighbour("PDActionGetPrev", action, out, [](Node& node) { return node.previous; });
}

// For a top-level action this gives the root, and for the root a null handle.
int32_t ZURA_STDCALL PDActionGetParent(PDAction action, PDAction* out)
{
    return Neighbour("PDActionGetParent", action, out, [](Node& node) { return node.parent; });
}

// A removed node has no parent either, but OnAction refuses it first, so it is never taken for a
// root.
int32_t ZURA_STDCALL PDActionIsRoot(PDAction action, PDBool* out)
{
    return OnAction("PDActionIsRoot", action, [&](_PDActionRec& record) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = record.node == &record.tree->GetTree().GetRoot() ? 1 : 0;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDActionGetDest(PDAction action, PDDest* out)
{
    return OnKind<Core::PDFActionGoTo>("PDActionGetDest", action, Core::PDFAction::GoTo,
        [&](Core::PDFActionGoTo& goTo) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // A GoTo action may have no destination; that is told apart from a bad argument.
            if (goTo.GetDestination() == nullptr) {
                return PD_NOT_SUPPORTED;
            }
            // A copy: later changes of the action do not reach it.
            *out = NewDestHandle(action->doc.get(), std::make_shared<Core::CPDF_Destination>(*goTo.GetDestination()));
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDActionSetDest(PDAction action, PDDest dest)
{
    return OnKind<Core::PDFActionGoTo>("PDActionSetDest", action, Core::PDFAction::GoTo,
        [&](Core::PDFActionGoTo& goTo) -> int32_t {
            if (dest == nullptr || dest->destination == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // The new value is written into the existing destination object, so an action without
            // one cannot be given one here.
            if (goTo.GetDestination() == nullptr) {
                return PD_NOT_SUPPORTED;
            }
            // Compares the objects, not their values: an action made by CreateGoTo may already
            // share this handle's destination, and then there is nothing to assign. Otherwise the
            // assignment also shows through other handles that share the action's destination.
            if (goTo.GetDestination() != dest->destination) {
                *goTo.GetDestination() = *dest->destination;
            }
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDActionGetFileSpec(PDAction action, PDFileSpec* out)
{
    return OnKind<Core::PDFActionLaunch>("PDActionGetFileSpec", action, Core::PDFAction::Launch,
        [&](Core::PDFActionLaunch& launch) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            const auto& spec = launch.GetFileSpecification();
            *out = spec != nullptr ? new _PDFileSpecRec(spec) : nullptr;
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDActionGetURI(PDAction action, char* buffer, uint32_t capacity, uint32_t* count)
{
    return OnKind<Core::PDFActionURI>("PDActionGetURI", action, Core::PDFAction::URI,
        [&](Core::PDFActionURI& uri) -> int32_t {
            if (count == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            const std::string& value = uri.GetURI();
            *count = static_cast<uint32_t>(value.size());
            // The count is set before this test, so a call with capacity 0 asks for the size: a
            // 20-byte URI answers count 20 and PD_BUFFER_TOO_SMALL, and a second call with
            // capacity 20 gets the bytes without a terminating zero.
            if (capacity < value.size()) {
                return PD_BUFFER_TOO_SMALL;
            }
            // A null buffer with enough capacity is accepted here and only the count is given;
            // PDActionGetJavaScript refuses it.
            if (buffer != nullptr && capacity != 0) {
                std::copy(value.begin(), value.end(), buffer);
            }
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDActionGetNamedAction(PDAction action, int32_t* out)
{
    return OnKind<Core::PDFActionNamed>("PDActionGetNamedAction", action, Core::PDFAction::Named,
        [&](Core::PDFActionNamed& named) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // A local value, so that the caller's output stays untouched when the atom service
            // fails; its error is returned as it is.
            int32_t atom = -1;
            if (const int32_t result = SLGetAtomFromString(named.GetName().c_str(), &atom); result != 0) {
                return result;
            }
            *out = atom;
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDActionSetNamedAction(PDAction action, int32_t atom)
{
    return OnKind<Core::PDFActionNamed>("PDActionSetNamedAction", action, Core::PDFAction::Named,
        [&](Core::PDFActionNamed& named) -> int32_t {
            const char* text = nullptr;
            // -1 is the value a failed atom holds, so it is refused before the service is asked.
            if (atom == -1 || SLGetStringFromAtom(atom, &text) != 0 || text == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            named.SetName(text);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDActionGetJavaScript(PDAction action, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return OnKind<Core::PDFActionJavaScript>("PDActionGetJavaScript", action, Core::PDFAction::JavaScript,
        [&](Core::PDFActionJavaScript& script) -> int32_t {
            if (count == nullptr || (buffer == nullptr && capacity != 0)) {
                return PD_BAD_ARGUMENT;
            }
            const std::u16string& value = script.GetScript();
            *count = static_cast<uint32_t>(value.size());
            // Lengths are in UTF-16 units. A null buffer gets past this test only with capacity 0
            // and an empty script, so the copy below then moves nothing.
            if (capacity < value.size()) {
                return PD_BUFFER_TOO_SMALL;
            }
            std::copy(value.begin(), value.end(), buffer);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDActionSetJavaScript(PDAction action, const char16_t* script, uint32_t length)
{
    return OnKind<Core::PDFActionJavaScript>("PDActionSetJavaScript", action, Core::PDFAction::JavaScript,
        [&](Core::PDFActionJavaScript& value) -> int32_t {
            if (script == nullptr && length != 0) {
                return PD_BAD_ARGUMENT;
            }
            // A null script with length 0 clears the text. Otherwise exactly `length` units are
            // taken, embedded zeros included.
            value.SetScript(script != nullptr ? std::u16string(script, length) : std::u16string());
            return PD_OK;
        });
}

} // namespace Docgraph

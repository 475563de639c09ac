// The bookmark entries of DocgraphHFT: the document's outline walked, read
// and edited. Every edit is built as an undoable change of the outline's
// dictionaries and applied at once. A bookmark handle answers 3 once its
// item has left the outline (removed, or the outline dropped): removed
// items are kept by the document, detached, until it closes.
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/NavigationRecords.h"

#include "navigation/PDFAction.h"
#include "navigation/PDF_Destination.h"

namespace Docgraph {

namespace {

using Core::OutlineNode;

// Makes a handle on another item of the same outline. A null node gives a null handle, which is
// how the walking entries say there is no such item. Handles are allocated anew each time, so two
// on one item differ as pointers; PDBookmarkEqual compares what they stand for.
PDBookmark NewBookmark(const PDBookmark from, OutlineNode* node)
{
    return node != nullptr ? new _PDBookmarkRec(from->doc.get(), from->outline, node) : nullptr;
}

// The item is still in the document's outline: its parents lead to the root.
bool InOutline(const _PDBookmarkRec& bookmark)
{
    // The stored outline is only compared here, not followed, so a handle whose outline was
    // dropped is turned away before anything behind that pointer is read.
    if (bookmark.outline == nullptr || bookmark.doc->GetOutlines() != bookmark.outline) {
        return false;
    }
    const OutlineNode* root = &bookmark.outline->GetRoot();
    // A removed item, or any item below it, has a parent chain that ends in null without meeting
    // the root. The climb costs one step per level: an item on the third level below the root
    // finds it at the fourth node looked at.
    for (const OutlineNode* node = bookmark.node; node != nullptr; node = node->parent) {
        if (node == root) {
            return true;
        }
    }
    return false;
}

// Follows the outline pointer, so it may be asked only after InOutline has said yes.
bool IsRoot(const _PDBookmarkRec& bookmark)
{
    return bookmark.node == &bookmark.outline->GetRoot();
}

// The check is repeated at each entry because a handle can outlive its item's place in the
// outline. The body can therefore rely on the outline and node being current when it starts.
template <class Body>
int32_t OnBookmark(const char* entry, PDBookmark bookmark, Body&& body)
{
    return Guarded(entry, [&]() -> int32_t {
        if (bookmark == nullptr || !InOutline(*bookmark)) {
            return PD_BAD_ARGUMENT;
        }
        return body(*bookmark->outline, *bookmark);
    });
}

// A setter: 3 on the root, which has none of the item entries.
template <class Body>
int32_t OnItem(const char* entry, PDBookmark bookmark, Body&& body)
{
    // The root passes InOutline, being its own end of the climb, so it has to be refused
    // separately.
    return OnBookmark(entry, bookmark, [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& item) -> int32_t {
        return IsRoot(item) ? PD_BAD_ARGUMENT : body(outline, item);
    });
}

// Serves the five entries that step to a neighbour. The link function picks a node or null, and
// null is a success with a null handle, so a caller's loop ends on the handle and not on an error
// code.
template <class Link>
int32_t Walk(const char* entry, PDBookmark bookmark, PDBookmark* out, Link&& link)
{
    return OnBookmark(entry, bookmark, [&](Core::PDFOutlineHierarchy&, _PDBookmarkRec& item) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = NewBookmark(bookmark, link(item));
        return PD_OK;
    });
}

void Apply(std::unique_ptr<Core::RollableAction> change)
{
    // A null change means there is nothing to carry out and is passed over quietly. Redo is what
    // first performs a change; the object is then destroyed on return, so no undo step is kept
    // here.
    if (change != nullptr) {
        change->Redo();
    }
}

} // namespace

int32_t ZURA_STDCALL PDDocGetBookmarkRoot(PDDoc doc, PDBookmark* out)
{
    return Guarded("PDDocGetBookmarkRoot", [&]() -> int32_t {
        if (doc == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // A document without an outline answers PD_OK with a null handle.
        Core::PDFOutlineHierarchy* outline = doc->GetOutlines();
        *out = outline != nullptr ? new _PDBookmarkRec(doc, outline, &outline->GetRoot()) : nullptr;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDBookmarkGetParent(PDBookmark bookmark, PDBookmark* out)
{
    return Walk("PDBookmarkGetParent", bookmark, out, [](_PDBookmarkRec& item) -> OutlineNode* {
        // The root is never given out as a parent. In a chain of root, chapter and section, the
        // section answers the chapter, and the chapter answers null just as the root does.
        return IsRoot(item) || item.node->parent == &item.outline->GetRoot() ? nullptr : item.node->parent;
    });
}

int32_t ZURA_STDCALL PDBookmarkGetPrev(PDBookmark bookmark, PDBookmark* out)
{
    return Walk("PDBookmarkGetPrev", bookmark, out,
        [](_PDBookmarkRec& item) { return IsRoot(item) ? nullptr : item.node->previous; });
}

int32_t ZURA_STDCALL PDBookmarkGetNext(PDBookmark bookmark, PDBookmark* out)
{
    return Walk("PDBookmarkGetNext", bookmark, out,
        [](_PDBookmarkRec& item) { return IsRoot(item) ? nullptr : item.node->next; });
}

int32_t ZURA_STDCALL PDBookmarkGetFirstChild(PDBookmark bookmark, PDBookmark* out)
{
    // The root is allowed here, unlike in the two sibling steps, where it answers null. This is
    // the way from PDDocGetBookmarkRoot down to the top-level items.
    return Walk("PDBookmarkGetFirstChild", bookmark, out, [](_PDBookmarkRec& item) { return item.node->firstChild; });
}

int32_t ZURA_STDCALL PDBookmarkGetLastChild(PDBookmark bookmark, PDBookmark* out)
{
    return Walk("PDBookmarkGetLastChild", bookmark, out, [](_PDBookmarkRec& item) { return item.node->lastChild; });
}

int32_t ZURA_STDCALL PDBookmarkGetChildCount(PDBookmark bookmark, int32_t* out)
{
    return OnBookmark("PDBookmarkGetChildCount", bookmark,
        [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& item) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = outline.GetCount(item.node);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDBookmarkExpand(PDBookmark bookmark)
{
    return OnBookmark("PDBookmarkExpand", bookmark, [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& item) {
        outline.Expand(item.node);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDBookmarkCollapse(PDBookmark bookmark)
{
    return OnBookmark("PDBookmarkCollapse", bookmark, [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& item) {
        outline.Collapse(item.node);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDBookmarkHasChildren(PDBookmark bookmark, PDBool* out)
{
    return OnBookmark("PDBookmarkHasChildren", bookmark,
        [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& item) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = outline.GetCount(item.node) > 0 ? 1 : 0;
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDBookmarkSetTitle(PDBookmark bookmark, const char16_t* title, uint32_t length)
{
    return OnItem("PDBookmarkSetTitle", bookmark,
        [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& item) -> int32_t {
            // A null title is refused even with length 0. A title that is not null but has length
            // 0 passes and is set as an empty text, which AddItem would not accept for a new item.
            if (title == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            Apply(outline.SetTitle(item.node, std::u16string(title, length)));
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDBookmarkGetTitle(PDBookmark bookmark, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return OnBookmark("PDBookmarkGetTitle", bookmark,
        [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& item) -> int32_t {
            if (count == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // The model already shows control characters as spaces.
            const std::u16string title = IsRoot(item) ? std::u16string() : outline.GetTitle(item.node);
            *count = static_cast<uint32_t>(title.size());
            // The count is already written, so a first call with a null buffer tells the size to
            // allocate. A five-character title with capacity 4 gives count 5, PD_BUFFER_TOO_SMALL
            // and an untouched buffer. An empty title succeeds even without a buffer.
            if (buffer == nullptr || capacity < title.size()) {
                return title.empty() ? PD_OK : PD_BUFFER_TOO_SMALL;
            }
            // No closing zero is added; the count is the only mark of where the text ends.
            std::copy(title.begin(), title.end(), buffer);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDBookmarkSetColor(PDBookmark bookmark, uint32_t color)
{
    return OnItem("PDBookmarkSetColor", bookmark, [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& item) {
        // Only the low 24 bits are kept, so 0xFF102030 is stored as 0x102030 and a value with a
        // filled top byte can be passed in unchanged.
        Apply(outline.SetColor(item.node, color & 0xFFFFFF));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDBookmarkGetColor(PDBookmark bookmark, uint32_t* out)
{
    // The getters accept the root, which the setters refuse, and answer a fixed value for it:
    // 0xFF000000 here, 0 for the flags, an empty title, and null for the action and destination.
    return OnBookmark("PDBookmarkGetColor", bookmark,
        [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& item) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = IsRoot(item) ? 0xFF000000u : outline.GetColor(item.node);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDBookmarkSetFlags(PDBookmark bookmark, int32_t flags)
{
    return OnItem("PDBookmarkSetFlags", bookmark, [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& item) {
        Apply(outline.SetFlags(item.node, flags));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDBookmarkGetFlags(PDBookmark bookmark, int32_t* out)
{
    return OnBookmark("PDBookmarkGetFlags", bookmark,
        [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& item) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = IsRoot(item) ? 0 : outline.GetFlags(item.node);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDBookmarkRemove(PDBookmark bookmark)
{
    return OnItem("PDBookmarkRemove", bookmark,
        [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& item) -> int32_t {
            // This only builds the edit; the outline is still whole until Redo, so a null result
            // leaves nothing to reverse.
            std::unique_ptr<Core::MultipleAction> edit = outline.RemoveItem(item.node);
            if (edit == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // Must come before the edit is moved into the document's list, as the local pointer is
            // empty afterwards.
            edit->Redo();
            // The edit owns the detached item; kept, it keeps every handle
            // on the item or its subtree pointing at a live, detached node.
            item.doc->removedOutlineItems.push_back(std::move(edit));
            return PD_OK;
        });
}

namespace {

// Works out the new parent and the item to stand behind, where null means first place. The target
// may be the root, the moved item may not.
int32_t Move(const char* entry, PDBookmark target, PDBookmark moved, bool under)
{
    return OnBookmark(entry, target, [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& to) -> int32_t {
        // OnBookmark has checked only the target, so the moved handle gets the same test here. It
        // must also share the target's outline, and IsRoot comes last because it needs a handle
        // already known to be current.
        if (moved == nullptr || !InOutline(*moved) || moved->outline != to.outline || IsRoot(*moved)) {
            return PD_BAD_ARGUMENT;
        }
        OutlineNode* node = moved->node;
        OutlineNode* parent = nullptr;
        OutlineNode* previous = nullptr;
        if (under) {
            // The item goes behind the present first child, not before it: moving X under a parent
            // with children A and B gives A, X, B. With no children the previous item is null and
            // X becomes the only child.
            parent = to.node;
            previous = parent->firstChild;
            if (previous == node) {
                // Already first under the target: it takes second place.
                previous = node->next;
            }
        } else if (IsRoot(to)) {
            // The root has no siblings, so moving behind it means first place among the top-level
            // items.
            parent = to.node;
        } else {
            parent = to.node->parent;
            previous = to.node;
        }
        // Can be true only when an item is to be moved behind itself, since the branch above has
        // already replaced that case for a move under the target.
        if (previous == node) {
            return PD_BAD_ARGUMENT;
        }
        // The outline takes null as the parent for the top level, while the nodes there point to
        // the root node, so the root is translated before the call.
        std::unique_ptr<Core::MultipleAction> edit =
            outline.MoveItem(parent == &outline.GetRoot() ? nullptr : parent, previous, node);
        if (edit == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        edit->Redo();
        return PD_OK;
    });
}

int32_t AddItem(const char* entry, PDBookmark bookmark, const char16_t* title, uint32_t length, PDBookmark* out,
    bool sibling)
{
    return OnBookmark(entry, bookmark, [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& item) -> int32_t {
        // An empty title is refused for a new item. The root can take a child but not a sibling.
        if (title == nullptr || length == 0 || out == nullptr || (sibling && IsRoot(item))) {
            return PD_BAD_ARGUMENT;
        }
        // A sibling goes directly behind the given item; a child gets no previous item and so
        // becomes the first one. On the root, a new child is a new first top-level item.
        OutlineNode* parent = sibling ? item.node->parent : item.node;
        OutlineNode* previous = sibling ? item.node : nullptr;
        std::unique_ptr<Core::MultipleAction> edit =
            outline.AddItem(parent == &outline.GetRoot() ? nullptr : parent, previous);
        if (edit == nullptr) {
            return PD_FAILED;
        }
        edit->Redo();
        // The edit does not hand back the item it made, so the item is found by its place, which
        // is right only after Redo. The local parent is used, not the null passed for the top
        // level, so it can be followed here.
        OutlineNode* made = sibling ? item.node->next : parent->firstChild;
        if (made == nullptr) {
            return PD_FAILED;
        }
        // The title is a second change on top of the insertion, because AddItem takes none; it
        // needs the node that Redo has just linked in.
        Apply(outline.SetTitle(made, std::u16string(title, length)));
        *out = NewBookmark(bookmark, made);
        return PD_OK;
    });
}

} // namespace

int32_t ZURA_STDCALL PDBookmarkMoveAfter(PDBookmark target, PDBookmark moved)
{
    return Move("PDBookmarkMoveAfter", target, moved, false);
}

int32_t ZURA_STDCALL PDBookmarkMoveUnder(PDBookmark target, PDBookmark moved)
{
    return Move("PDBookmarkMoveUnder", target, moved, true);
}

int32_t ZURA_STDCALL PDBookmarkAddNewSibling(PDBookmark bookmark, const char16_t* title, uint32_t length,
    PDBookmark* out)
{
    return AddItem("PDBookmarkAddNewSibling", bookmark, title, length, out, true);
}

int32_t ZURA_STDCALL PDBookmarkAddNewChild(PDBookmark bookmark, const char16_t* title, uint32_t length, PDBookmark* out)
{
    return AddItem("PDBookmarkAddNewChild", bookmark, title, length, out, false);
}

int32_t ZURA_STDCALL PDBookmarkSetAction(PDBookmark bookmark, PDAction action)
{
    return OnItem("PDBookmarkSetAction", bookmark, [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& item) {
        // A null action is not refused; it goes on to the outline as a null tree.
        Apply(outline.SetAction(item.node, action != nullptr ? action->tree : nullptr));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDBookmarkGetAction(PDBookmark bookmark, PDAction* out)
{
    return OnBookmark("PDBookmarkGetAction", bookmark,
        [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& item) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = nullptr;
            // The result was set to null first, so the root and an item without an action both
            // answer PD_OK with no handle. Otherwise the handle starts at the first node below the
            // tree's root.
            if (!IsRoot(item)) {
                const std::shared_ptr<Core::PDFActionTree> tree = outline.GetAction(item.node);
                if (tree != nullptr) {
                    *out = NewActionHandle(item.doc.get(), tree, tree->GetTree().GetRoot().firstChild);
                }
            }
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDBookmarkSetDest(PDBookmark bookmark, PDDest dest)
{
    return OnItem("PDBookmarkSetDest", bookmark, [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& item) {
        // No destination removes /Dest.
        Apply(outline.SetDestination(item.node, dest != nullptr ? dest->destination : nullptr));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDBookmarkGetDest(PDBookmark bookmark, PDDest* out)
{
    return OnBookmark("PDBookmarkGetDest", bookmark,
        [&](Core::PDFOutlineHierarchy& outline, _PDBookmarkRec& item) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = IsRoot(item) ? nullptr : NewDestHandle(item.doc.get(), outline.GetDestination(item.node));
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDBookmarkEqual(PDBookmark a, PDBookmark b, PDBool* out)
{
    // Neither handle is tested against the outline, and only the stored pointers are compared, so
    // handles on removed items can still be matched with each other.
    if (a == nullptr || b == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = a->outline == b->outline && a->node == b->node ? 1 : 0;
    return PD_OK;
}

} // namespace Docgraph

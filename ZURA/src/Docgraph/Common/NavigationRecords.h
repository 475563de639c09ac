// The handle records of the navigation entries: Filespec dictionaries,
// destinations, action-tree nodes, bookmarks and optional content. Records
// that point into a document's own objects hold a counted reference to the
// document, so the document outlives them; a record whose object the
// document has since dropped answers an error instead of reaching it.
#pragma once

#include "Common/HandleRecord.h"
#include "Common/PDDocRec.h"

#include <ZURA/DocgraphNavigationHFT.h>

#include "base/Tree.h"
#include "cos/PDFObject.h"
#include "navigation/PDFAction.h"
#include "navigation/PDFOutlineHierarchy.h"

#include <memory>

namespace Core {
class CPDF_Destination;
class OCConfig;
class OCG;
class OCGTreeNode;
class OCMembership;
class PDFFileSpecification;
} // namespace Core

struct _PDFileSpecRec final : public Docgraph::RefCounted<_PDFileSpecRec> {
    explicit _PDFileSpecRec(std::shared_ptr<Core::PDFFileSpecification> core)
        : RefCounted(core.get()), spec(std::move(core))
    {
    }
    std::shared_ptr<Core::PDFFileSpecification> spec;
};

// An action handle names one node of a shared action tree; action and
// destination handles hold a counted reference to their document, so that
// a handle that outlives the caller's document handle never reaches a freed
// document. A removed node is not freed while its tree lives: it is kept
// detached, so that a handle still on it (or on a node below it) is refused
// instead of reading freed storage.
struct _PDActionRec final : public Docgraph::RefCounted<_PDActionRec> {
    _PDActionRec(_PDDocRec* document, std::shared_ptr<Core::PDFActionTree> actions,
        Core::PDFActionTree::Node* at) noexcept
        : RefCounted(actions.get()), doc(document), tree(std::move(actions)), node(at)
    {
    }

    // Declared first, released last.
    Docgraph::DocRef doc;
    std::shared_ptr<Core::PDFActionTree> tree;
    Core::PDFActionTree::Node* node;

    PDAction AsHandle() noexcept { return this; }
};

struct _PDDestRec final : public Docgraph::RefCounted<_PDDestRec> {
    _PDDestRec(_PDDocRec* document, std::shared_ptr<Core::CPDF_Destination> made) noexcept
        : RefCounted(made.get()), doc(document), destination(std::move(made))
    {
    }

    Docgraph::DocRef doc;
    std::shared_ptr<Core::CPDF_Destination> destination;

    PDDest AsHandle() noexcept { return this; }
};

struct _PDBookmarkRec final : public Docgraph::RefCounted<_PDBookmarkRec> {
    _PDBookmarkRec(_PDDocRec* document, Core::PDFOutlineHierarchy* outline, Core::OutlineNode* at)
        : RefCounted(outline), doc(document), outline(outline), node(at)
    {
    }
    Docgraph::DocRef doc;
    Core::PDFOutlineHierarchy* outline;
    Core::OutlineNode* node; // the root node for the root bookmark
};

struct _PDOCGRec final : public Docgraph::RefCounted<_PDOCGRec> {
    _PDOCGRec(_PDDocRec* document, std::shared_ptr<Core::OCG> core)
        : RefCounted(core.get()), doc(document), group(std::move(core))
    {
    }
    Docgraph::DocRef doc;
    std::shared_ptr<Core::OCG> group;
};

struct _PDOCConfigRec final : public Docgraph::RefCounted<_PDOCConfigRec> {
    _PDOCConfigRec(_PDDocRec* document, std::shared_ptr<Core::OCConfig> core)
        : RefCounted(core.get()), doc(document), config(std::move(core))
    {
    }
    Docgraph::DocRef doc;
    std::shared_ptr<Core::OCConfig> config;
};

// An Order node keeps the document whose groups its leaves name (none for a
// new node that names no group yet).
struct _PDOCOrderNodeRec final : public Docgraph::RefCounted<_PDOCOrderNodeRec> {
    _PDOCOrderNodeRec(_PDDocRec* document, std::shared_ptr<Core::OCGTreeNode> core)
        : RefCounted(core.get()), doc(document), node(std::move(core))
    {
    }
    Docgraph::DocRef doc;
    std::shared_ptr<Core::OCGTreeNode> node;
};

struct _PDOCMDRec final : public Docgraph::RefCounted<_PDOCMDRec> {
    explicit _PDOCMDRec(std::shared_ptr<Core::OCMembership> core) : RefCounted(core.get()), membership(std::move(core))
    {
    }
    std::shared_ptr<Core::OCMembership> membership;
};

namespace Docgraph {

// New handles (count 1); null for a null object.
PDDest NewDestHandle(_PDDocRec* doc, const std::shared_ptr<Core::CPDF_Destination>& dest);
// Takes every action off the tree's top level; the removed nodes stay
// alive for the handles that stand on them until the tree goes.
void RemoveAllActions(const std::shared_ptr<Core::PDFActionTree>& tree);
PDAction NewActionHandle(_PDDocRec* doc, const std::shared_ptr<Core::PDFActionTree>& tree,
    Core::PDFActionTree::Node* node);

} // namespace Docgraph

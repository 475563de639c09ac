// The action and destination handles. An action handle names one node of a
// shared action tree; both hold a counted reference to their document, so
// that a handle that outlives the caller's document handle never reaches a
// freed document.
#pragma once

#include "HandleRecord.h"

#include "navigation/PDFAction.h"

#include <memory>

namespace Core {
class CPDF_Destination;
}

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

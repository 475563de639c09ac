// The handle records of a document's text: character iterators and text
// blocks.
#pragma once

#include "Common/HandleRecord.h"
#include "Common/PDDocRec.h"

#include <ZURA/PDEContentHFT.h>

#include "text/CharIterator.h"
#include "text/TextBlock.h"

#include <memory>

// An iterator keeps its document alive: it points into the document's pages.
struct _PDECharIteratorRec final : public Docgraph::RefCounted<_PDECharIteratorRec> {
    _PDECharIteratorRec(_PDDocRec* document, const Core::CharIterator& at) : RefCounted(this), doc(document), it(at) {}

    // Declared first, released last.
    Docgraph::DocRef doc;
    Core::CharIterator it;
};

// A text block shared with its page's (or form's) list.
struct _PDETextBlockRec final : public Docgraph::RefCounted<_PDETextBlockRec> {
    explicit _PDETextBlockRec(std::shared_ptr<Core::TextBlock> core) : RefCounted(core.get()), block(std::move(core)) {}
    std::shared_ptr<Core::TextBlock> block;
};

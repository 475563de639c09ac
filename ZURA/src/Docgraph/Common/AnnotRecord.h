// The annotation handle: a counted record over one core annotation. It also
// holds a counted reference to the document the annotation belongs to, so
// that the annotation's document (which it reaches through a plain pointer)
// outlives every handle on it.
#pragma once

#include "Common/HandleRecord.h"

#include <ZURA/HFTTypes.h>

#include <memory>

namespace Core {
class Annotation;
}

struct _PDAnnotRec final : public Docgraph::RefCounted<_PDAnnotRec> {
    _PDAnnotRec(_PDDocRec* document, std::shared_ptr<Core::Annotation> core);
    ~_PDAnnotRec() override;

    // Declared first, released last: the annotation goes before its document may.
    Docgraph::DocRef doc;
    std::shared_ptr<Core::Annotation> annot;

    PDAnnot AsHandle() noexcept { return this; }
};

namespace Docgraph {

// A new handle (count 1) on the annotation; null for a null annotation.
PDAnnot NewAnnotHandle(_PDDocRec* document, const std::shared_ptr<Core::Annotation>& annotation);

} // namespace Docgraph

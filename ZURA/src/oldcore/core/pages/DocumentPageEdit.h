// What the page edits of Core::PageList and Core::Document (insertion,
// removal, moving and copying pages between documents) share with their
// callers.
#pragma once

#include "base/Rectangle.h"
#include "cos/PDFObject.h"

#include <map>
#include <memory>

namespace Core {

class CPDF_Dictionary;

// One copy between two documents: a reference of the source document to the
// reference of this document that stands for it. Shared objects are copied
// once and cycles end here, because an object is mapped before its insides
// are copied.
class ReferenceMap : public std::map<std::shared_ptr<PDFObjectReference>, std::shared_ptr<PDFObjectReference>,
                         PDFObjectReferenceLess> {};

// The attributes a copied page had in its source document, its inherited
// ones included. All-zero boxes and rotation -1 mean none.
struct InsertPageSettings {
    std::shared_ptr<PDFObjectDictionary> resources;
    Math::Rectangle mediaBox{0, 0, 0, 0};
    Math::Rectangle cropBox{0, 0, 0, 0};
    int32_t rotation = -1;
};

// Progress of a multi-page copy: progress in percent, grown by step for
// every page copied; finished once the copy is complete.
class InsertPageContext {
public:
    int32_t GetProgress() const;
    bool IsFinished() const { return finished; }

    float progress = 0;
    float step = 0;
    bool finished = false;
};

} // namespace Core

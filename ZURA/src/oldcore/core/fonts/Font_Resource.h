// Core::FontResource: a font that page content selects with "Tf" (resource
// kind 5), made from its font dictionary by Create. The font is written back
// as the object it was read from.
#pragma once

#include "graphics/Resource.h"

#include <memory>

namespace Core {

class CFree_Type;

class FontResource : public Resource {
public:
    FontResource() : Resource(ResourceKind::Font) {}

    // A new, not yet loaded font for a font dictionary (a reference is
    // resolved); empty for anything else. A dictionary without /Subtype
    // raises std::runtime_error "Dictionary have not entry: Subtype".
    static std::shared_ptr<FontResource> Create(Repository& repository, CFree_Type* freeType, PDFObject* object);

protected:
    void DoLoad(PDFObject*, Repository&, const std::shared_ptr<PageRepository>&) override {}
    std::unique_ptr<PDFObject> DoSave(Repository&) override { return CopyReference(); }
    void DoUnload() override {}
};

} // namespace Core

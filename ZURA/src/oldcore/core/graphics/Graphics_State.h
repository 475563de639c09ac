// Core::CGraphics_State: a graphics-state parameter dictionary named by "gs"
// (resource kind 0). It is written back as the object it was read from.
#pragma once

#include "graphics/Resource.h"

namespace Core {

class CGraphics_State : public Resource {
public:
    CGraphics_State() : Resource(ResourceKind::ExtGState) {}

protected:
    void DoLoad(PDFObject*, Repository&, const std::shared_ptr<PageRepository>&) override {}
    std::unique_ptr<PDFObject> DoSave(Repository&) override { return CopyReference(); }
    void DoUnload() override {}
};

} // namespace Core

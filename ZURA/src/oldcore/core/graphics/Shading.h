// Shadings (resource kind 3), one class per /ShadingType: 1 to 3 are
// dictionaries, 4 to 7 streams (meshes). A shading is never written anew:
// it saves as the reference it was loaded from.
#pragma once

#include "graphics/Resource.h"

#include <cstdint>

namespace Core {

class Shading : public Resource {
public:
    int32_t GetShadingType() const { return m_type; }

protected:
    explicit Shading(int32_t type) : Resource(ResourceKind::Shading), m_type(type) {}

    void DoLoad(PDFObject*, Repository&, const std::shared_ptr<PageRepository>&) override {}
    std::unique_ptr<PDFObject> DoSave(Repository&) override { return CopyReference(); }
    void DoUnload() override {}

private:
    int32_t m_type;
};

class ShadingFunction : public Shading {
public:
    ShadingFunction() : Shading(1) {}
};
class ShadingAxial : public Shading {
public:
    ShadingAxial() : Shading(2) {}
};
class ShadingRadial : public Shading {
public:
    ShadingRadial() : Shading(3) {}
};
class ShadingFreeGouraud : public Shading {
public:
    ShadingFreeGouraud() : Shading(4) {}
};
class ShadingLatticeGouraud : public Shading {
public:
    ShadingLatticeGouraud() : Shading(5) {}
};
class ShadingCoonsPatch : public Shading {
public:
    ShadingCoonsPatch() : Shading(6) {}
};
class ShadingTensorPatch : public Shading {
public:
    ShadingTensorPatch() : Shading(7) {}
};

} // namespace Core

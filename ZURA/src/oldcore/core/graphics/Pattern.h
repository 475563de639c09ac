// Patterns (resource kind 2): /PatternType 1 tiling patterns (streams) and
// 2 shading patterns (dictionaries). A pattern is never written anew: it
// saves as the reference it was loaded from.
#pragma once

#include "graphics/Resource.h"

#include <cstdint>

namespace Core {

class Pattern : public Resource {
public:
    virtual int32_t GetPatternType() const = 0;

protected:
    Pattern() : Resource(ResourceKind::Pattern) {}

    void DoLoad(PDFObject*, Repository&, const std::shared_ptr<PageRepository>&) override {}
    std::unique_ptr<PDFObject> DoSave(Repository&) override { return CopyReference(); }
    void DoUnload() override {}
};

class PatternTiling : public Pattern {
public:
    int32_t GetPatternType() const override { return 1; }
};

class PatternShading : public Pattern {
public:
    int32_t GetPatternType() const override { return 2; }
};

} // namespace Core

// Patterns (resource kind 2): /PatternType 1 tiling patterns (streams whose
// content is a cell repeated at fixed steps, parsed with the pattern's own
// resources) and 2 shading patterns (dictionaries naming a shading).
//
// A pattern is never written anew: it saves as the reference it was loaded
// from. A shading pattern read from a direct object keeps a copy of it and
// writes that back. Once its fields were changed in memory they are written
// over the object (the referenced one, or the copy).
#pragma once

#include "base/Matrix.h"
#include "base/Rectangle.h"
#include "base/Core_Exception.h"
#include "cos/PDFObjectWrapper.h"
#include "resources/Resource.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Core {

class CGraphics_State;
class PageElementSequence;
class PDFObjectDictionary;
class Shading;

class Pattern : public Resource {
public:
    ~Pattern() override;

    virtual int32_t GetPatternType() const = 0;

    // Says that fields of the pattern were changed in memory, so that saving
    // writes them instead of the object as it was read.
    void SetChanged() { changed_ = true; }

    Math::Matrix matrix;

protected:
    Pattern() : Resource(ResourceKind::Pattern) {}

    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;
    // The fields written over a copy of the pattern's dictionary.
    virtual void WriteFields(PDFObjectDictionary& dictionary, Repository& repository) const;
    // Saves what the pattern shares with others before the pattern itself.
    virtual void SaveParts(Repository&) {}
    // The Matrix entry of the (resolved) pattern object; identity when it
    // is not an array.
    void LoadMatrix(PDFObject* entry, IPDFFile* file);
    void KeepSource(const PDFObjectDictionary& dictionary) { direct_.emplace(&dictionary, ECE_WrongObjectType, ""); }

private:
    // The dictionary as read, when the pattern was a direct object.
    std::optional<CPDF_Dictionary> direct_;
    bool changed_ = false;
};

class PatternTiling : public Pattern {
public:
    int32_t GetPatternType() const override { return 1; }

    int32_t paintType = 0;
    int32_t tilingType = 0;
    Math::Rectangle bbox{0, 0, 0, 0};
    float xStep = 0;
    float yStep = 0;
    // Built over a copy of the pattern's /Resources (empty when it has
    // none): the cell's content looks its names up there, not in the
    // resources of the page that uses the pattern.
    std::shared_ptr<PageRepository> resources;
    std::shared_ptr<PageElementSequence> content;

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    void DoUnload() override;
    void WriteFields(PDFObjectDictionary& dictionary, Repository& repository) const override;
};

class PatternShading : public Pattern {
public:
    int32_t GetPatternType() const override { return 2; }

    std::shared_ptr<Shading> shading;
    std::shared_ptr<CGraphics_State> graphicsState;

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    void DoUnload() override;
    void SaveParts(Repository& repository) override;
    void WriteFields(PDFObjectDictionary& dictionary, Repository& repository) const override;
};

} // namespace Core

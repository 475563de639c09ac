// Core::DocumentRepository: the document's own Core::Repository. It owns the
// seven per-kind resource repositories (resource-cache/ResourceRepository.h)
// and the font families, and answers every request for a resource of the
// document under one recursive lock. It lies above the fonts, the graphics
// resources and the content, which it makes, loads and reads for the
// resources that hold content.
//
// The document builds it while loading and holds it as its Repository.
#pragma once

#include "resources/Repository.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace Core {

class FontFamilyIndex;
class FontRepository;
template <class T>
class KindRepository;

class DocumentRepository final : public Repository {
public:
    DocumentRepository(PDFFile& file, OCPropertiesSource ocProperties, TextBlockBuilder textBlocks);
    // Unloads every live resource, then the repositories go.
    ~DocumentRepository() override;

    std::shared_ptr<CGraphics_State> GetGraphicsState(PDFObject* object,
        const std::shared_ptr<PageRepository>& context) override;
    std::shared_ptr<ColorSpace> GetColorSpace(PDFObject* object,
        const std::shared_ptr<PageRepository>& context) override;
    std::shared_ptr<Pattern> GetPattern(PDFObject* object, const std::shared_ptr<PageRepository>& context) override;
    std::shared_ptr<Shading> GetShading(PDFObject* object, const std::shared_ptr<PageRepository>& context) override;
    std::shared_ptr<XObject> GetXObject(PDFObject* object, const std::shared_ptr<PageRepository>& context) override;
    std::shared_ptr<FontResource> GetFont(PDFObject* object, const std::shared_ptr<PageRepository>& context) override;
    std::shared_ptr<OCMembership> GetProperty(PDFObject* object,
        const std::shared_ptr<PageRepository>& context) override;
    std::shared_ptr<Resource> GetResource(PDFObject* object, ResourceKind kind,
        const std::shared_ptr<PageRepository>& context) override;

    std::shared_ptr<FontResource> GetDefaultFont() override;
    bool AddResource(uint32_t number, const std::shared_ptr<Resource>& resource) override;

    std::shared_ptr<FontResource> CreateFont(const FontKey& key, int style, bool modified) override;
    std::shared_ptr<FontResource> FindFont(const FontKey& key, int style) override;
    std::shared_ptr<FontResource> FindFontByNames(const std::set<std::u16string>& names, int format,
        int style) override;
    std::shared_ptr<FontResource> FindFontForCharacter(char16_t character, int& kind,
        const std::shared_ptr<FontResource>& current) override;
    void RegisterFont(const std::shared_ptr<FontResource>& font) override;
    std::shared_ptr<FontResource> FindSystemFontByPath(const std::string& path, int faceIndex) override;
    void RememberSystemFont(const std::string& path, int faceIndex, const std::shared_ptr<FontResource>& font) override;
    std::shared_ptr<FontResource> GetDefaultSystemFont() override;
    std::shared_ptr<FontResource> GetZapfDingbatsFont() override;

    std::shared_ptr<PageElementSequence> LoadContent(PDFObject* contents,
        const std::shared_ptr<PageRepository>& resources, bool* cmapMissing, bool* incomplete) override;
    std::shared_ptr<PageElementSequence> MakeEmptyContent() override;
    void SaveContent(PageElementSequence& content, OutputBuffer& out,
        const std::shared_ptr<PageRepository>& resources) override;

    // A font of the document made from one face of a font file that is not
    // installed (one a book carries, say), registered in the families like
    // an installed one; empty for a face that is not TrueType or
    // OpenType-CFF, and a file that cannot be read raises CFont_Exception.
    std::shared_ptr<FontResource> CreateFromFontFile(const std::string& path, int faceIndex);

    // The document's font-family table (read under no lock: callers keep
    // font changes of the document to one thread).
    const FontFamilyIndex& GetFontFamilies() const { return *fontFamilies_; }

private:
    std::shared_ptr<FontResource> MakeSystemFont(const std::string& path, int faceIndex);

    std::recursive_mutex lock_;
    // Built in this order, destroyed in the reverse one.
    std::unique_ptr<KindRepository<XObject>> xobjects_;
    std::unique_ptr<KindRepository<CGraphics_State>> graphicsStates_;
    std::unique_ptr<KindRepository<Shading>> shadings_;
    std::unique_ptr<KindRepository<Pattern>> patterns_;
    std::unique_ptr<FontRepository> fonts_;
    std::unique_ptr<KindRepository<ColorSpace>> colorSpaces_;
    std::unique_ptr<KindRepository<OCMembership>> properties_;
    // Released before the repositories.
    std::shared_ptr<FontResource> defaultFont_;
    // Freed before the repositories, after their resources are unloaded.
    std::unique_ptr<FontFamilyIndex> fontFamilies_;
    std::shared_ptr<FontResource> zapfDingbatsFont_;
};

} // namespace Core

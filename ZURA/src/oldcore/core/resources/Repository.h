// Core::Repository: the resources of one document as the resources, the
// resource dictionaries (Core::PageRepository) and the content see them.
// Every request for a resource of the document goes through it, so that one
// resource stands for each indirect object however many pages, forms and
// elements name it.
//
// This is the interface the resources load and save against: it sits below
// the fonts, the graphics resources and the content, which all reach the
// document's resources through it. The document's own repository
// (Core::DocumentRepository, resource-cache/DocumentRepository.h) owns the
// per-kind caches and implements it above them.
//
// The document builds its repository while loading, after the catalog and
// the page tree and before the pages, over its file, a way to reach its
// optional content properties and its text extraction, and holds it by
// shared pointer. While the
// document saves, the repository carries the save's options to the
// resources that write themselves.
#pragma once

#include "base/Rectangle.h"
#include "resources/Resource.h"
#include "resources/SaveOptions.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Core {

class CGraphics_State;
class ColorSpace;
class FontResource;
struct FontKey;
class OCMembership;
class OCProperties;
class OutputBuffer;
class PageElementSequence;
class PageRepository;
class Pattern;
class PDFFile;
class PDFObject;
class Shading;
class TextBlock;
class XObject;

class Repository {
public:
    // Gives the document's optional content properties (empty when it has
    // none) to the property lists that load.
    using OCPropertiesSource = std::function<std::shared_ptr<OCProperties>()>;
    // Appends the text blocks of a loaded content (a page's or a form
    // XObject's) to the list; with a visible box (a page's), only the text
    // inside it. The text extraction lies above the pages and the resources
    // that load content, so the document hands it over here.
    using TextBlockBuilder = std::function<void(const PageElementSequence& content,
        std::vector<std::shared_ptr<TextBlock>>& blocks, const Math::Rectangle* visible)>;

    virtual ~Repository();
    Repository(const Repository&) = delete;
    Repository& operator=(const Repository&) = delete;

    PDFFile& GetFile() const { return file_; }
    std::shared_ptr<OCProperties> GetOCProperties() const;
    // Runs the document's text extraction on the content; the list stays as
    // it is when the repository was given none.
    void BuildTextBlocks(const PageElementSequence& content, std::vector<std::shared_ptr<TextBlock>>& blocks,
        const Math::Rectangle* visible = nullptr) const;

    // The options of the save under way, which the resources read as they
    // write themselves; all off outside a save.
    const SaveOptions& GetSaveOptions() const { return saveOptions_; }
    void SetSaveOptions(const SaveOptions& options) { saveOptions_ = options; }

    // The resource of the object (a reference or a direct object) for the
    // requesting resource dictionary (may be empty); empty for a null
    // object, an object that is not of the kind, or an object whose loading
    // is already under way on this thread. Errors of loading pass.
    virtual std::shared_ptr<CGraphics_State> GetGraphicsState(PDFObject* object,
        const std::shared_ptr<PageRepository>& context) = 0;
    virtual std::shared_ptr<ColorSpace> GetColorSpace(PDFObject* object,
        const std::shared_ptr<PageRepository>& context) = 0;
    virtual std::shared_ptr<Pattern> GetPattern(PDFObject* object, const std::shared_ptr<PageRepository>& context) = 0;
    virtual std::shared_ptr<Shading> GetShading(PDFObject* object, const std::shared_ptr<PageRepository>& context) = 0;
    virtual std::shared_ptr<XObject> GetXObject(PDFObject* object, const std::shared_ptr<PageRepository>& context) = 0;
    virtual std::shared_ptr<FontResource> GetFont(PDFObject* object,
        const std::shared_ptr<PageRepository>& context) = 0;
    virtual std::shared_ptr<OCMembership> GetProperty(PDFObject* object,
        const std::shared_ptr<PageRepository>& context) = 0;
    // The same for the kind named, as the resource it is.
    virtual std::shared_ptr<Resource> GetResource(PDFObject* object, ResourceKind kind,
        const std::shared_ptr<PageRepository>& context) = 0;

    // The font for text shown before any font is selected: a standard
    // Times-Roman Type 1 font added to the document's file on first use and
    // shared while that object exists. Errors of adding or loading it pass.
    virtual std::shared_ptr<FontResource> GetDefaultFont() = 0;

    // Caches an existing resource under the object number in the
    // repository of its kind; false for an empty resource or an unknown kind.
    virtual bool AddResource(uint32_t number, const std::shared_ptr<Resource>& resource) = 0;

    // Font families for new text: the installed families and the fonts of
    // the document, by family name, format and style (0 regular, 1 bold,
    // 2 italic, 3 bold italic; the nearest style stands in for a missing
    // one). CreateFont makes the installed family's font; FindFont prefers a
    // font of the document; FindFontByNames tries the names in order;
    // FindFontForCharacter finds a font that shows a character the current
    // font lacks (kind 1 the current font, 2 the same font installed, 3 a
    // font for the character's script). Empty when there is none.
    virtual std::shared_ptr<FontResource> CreateFont(const FontKey& key, int style, bool modified) = 0;
    virtual std::shared_ptr<FontResource> FindFont(const FontKey& key, int style) = 0;
    virtual std::shared_ptr<FontResource> FindFontByNames(const std::set<std::u16string>& names, int format,
        int style) = 0;
    virtual std::shared_ptr<FontResource> FindFontForCharacter(char16_t character, int& kind,
        const std::shared_ptr<FontResource>& current) = 0;
    // Adds a font of the document to the families (GetFont does so).
    virtual void RegisterFont(const std::shared_ptr<FontResource>& font) = 0;
    // The font made from an installed face for this document, and recording
    // one; a face of a collection is told apart by its index.
    virtual std::shared_ptr<FontResource> FindSystemFontByPath(const std::string& path, int faceIndex) = 0;
    virtual void RememberSystemFont(const std::string& path, int faceIndex,
        const std::shared_ptr<FontResource>& font) = 0;
    // The installed "Times New Roman" for new form fields and text.
    virtual std::shared_ptr<FontResource> GetDefaultSystemFont() = 0;
    // A ZapfDingbats font for check boxes and radio buttons: one font
    // dictionary added to the document, made again only when its object is
    // gone.
    virtual std::shared_ptr<FontResource> GetZapfDingbatsFont() = 0;

    // The content streams of the resources that hold content (form
    // XObjects, tiling patterns, Type 3 glyph procedures) are read into
    // elements and written back by the content area, which lies above
    // those resources; they reach it here.
    // LoadContent reads a content stream (or an array of them) as
    // PageElementSequence::LoadFromContents does; cmapMissing and incomplete
    // may be null.
    virtual std::shared_ptr<PageElementSequence> LoadContent(PDFObject* contents,
        const std::shared_ptr<PageRepository>& resources, bool* cmapMissing, bool* incomplete) = 0;
    // A sequence without elements.
    virtual std::shared_ptr<PageElementSequence> MakeEmptyContent() = 0;
    // The operators of the content, naming its resources through resources,
    // with every state the content leaves open closed at the end.
    virtual void SaveContent(PageElementSequence& content, OutputBuffer& out,
        const std::shared_ptr<PageRepository>& resources) = 0;

    // The object (number > 0) is being loaded on the calling thread.
    bool IsLoading(uint32_t number);

    // Marks the loading of one resource on the calling thread for as long as
    // it lives. Entered is false when that object (number > 0) is already
    // being loaded on this thread, a resource that names itself, or when
    // loads nest deeper than the bound; the request then gets no resource.
    // Number 0 stands for a direct object and only counts towards the depth.
    class LoadingGuard {
    public:
        LoadingGuard(Repository& repository, uint32_t number);
        ~LoadingGuard();
        LoadingGuard(const LoadingGuard&) = delete;
        LoadingGuard& operator=(const LoadingGuard&) = delete;
        bool Entered() const { return entered_; }

    private:
        Repository& repository_;
        uint32_t number_;
        bool entered_ = false;
    };

protected:
    Repository(PDFFile& file, OCPropertiesSource ocProperties, TextBlockBuilder textBlocks);

private:
    struct ThreadLoads {
        std::set<uint32_t> numbers;
        int32_t depth = 0;
        // The nesting limit was met (and reported) in this chain of loads.
        bool limitReported = false;
    };

    PDFFile& file_;
    OCPropertiesSource ocProperties_;
    TextBlockBuilder textBlocks_;
    SaveOptions saveOptions_;
    // The loads under way, per thread. Guarded by its own mutex, which is
    // never held while a resource loads.
    std::mutex loadingLock_;
    std::map<std::thread::id, ThreadLoads> loading_;
};

} // namespace Core

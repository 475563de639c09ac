/*
 * Answers a document's requests for resources and fonts by taking one recursive lock and handing
 * the work to the repository of the right kind. A plain lookup goes through GetLocked to a kind's
 * Get; a font is also entered in the family index on the way out. Requests for installed faces go
 * to the family index with a callback into the font repository, which calls back here to find,
 * register and remember the face, so the same thread enters the lock again. Content is loaded and
 * saved without taking that lock here.
 */
#include "resource-cache/DocumentRepository.h"

#include "content/PageElementSequence.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "fonts/FontFamilyIndex.h"
#include "fonts/FontResource.h"
#include "fonts/SystemFonts.h"
#include "graphics/ColorSpace.h"
#include "graphics/Graphics_State.h"
#include "graphics/Pattern.h"
#include "graphics/Shading.h"
#include "graphics/WrittenState.h"
#include "graphics/XObject.h"
#include "optcontent/OCG.h"
#include "resource-cache/ResourceRepository.h"

namespace Core {

namespace {

// T appears only in the return type, so callers name it, while the repository type is deduced.
// That lets the font repository and the other kinds share this helper.
template <class T, class Repositories>
std::shared_ptr<T> GetLocked(std::recursive_mutex& lock, Repositories& repository, PDFObject* object,
    const std::shared_ptr<PageRepository>& context)
{
    // A missing object and a PDF null object both end here, before the lock is taken, so Get is
    // handed neither.
    if (!object || object->Is(EPOT_Null))
        return nullptr;
    // The mutex has to be recursive: GetFont already holds it on arrival, and a resource being
    // loaded is given this object as its owner, through which it can ask for further resources on
    // the same thread.
    std::lock_guard<std::recursive_mutex> guard(lock);
    return repository.Get(object, context);
}

// The caller picks the repository from the resource's kind; the cast checks that its class really
// agrees. On a mismatch nothing is inserted and the result is false.
template <class T, class Repositories>
bool InsertAs(Repositories& repository, uint32_t number, const std::shared_ptr<Resource>& resource)
{
    std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(resource);
    if (!typed)
        return false;
    repository.Insert(number, typed);
    return true;
}

// A standard-14 font (it needs no program in the file nor an installed
// one): the cached font while its object is still in the document's file,
// otherwise a new font dictionary added to the file and cached.
std::shared_ptr<FontResource> CachedStandardFont(Repository& repository, std::shared_ptr<FontResource>& cache,
    const char* baseFont)
{
    // An empty cache leaves the reference null and goes straight on to making a font. A cached
    // font whose object has left the file is replaced too, so its reference is not handed out any
    // more.
    const PDFObjectReference* reference = cache ? cache->GetReference() : nullptr;
    if (reference && repository.GetFile().ObjectExists(*reference))
        return cache;
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    dictionary->Set("Type", PDFObjectName("Font"));
    dictionary->Set("Subtype", PDFObjectName("Type1"));
    dictionary->Set("BaseFont", PDFObjectName(baseFont));
    // The dictionary goes into the file first because GetFont reads the font through its
    // reference. That call also registers the font in the families. If adding fails, the cache
    // becomes null and the next request tries again.
    const std::shared_ptr<PDFObjectReference> added = repository.GetFile().AddObject(dictionary);
    cache = added ? repository.GetFont(added.get(), nullptr) : nullptr;
    return cache;
}

// The fonts kept alive after the last page using them lets them go: a
// document's pages mostly share a few fonts, read once for all of them.
constexpr std::size_t kRecentFonts = 16;

} // namespace

// The kind repositories receive this object as their owner, so that creating a resource can reach
// the file and the other kinds through it.
DocumentRepository::DocumentRepository(PDFFile& file, OCPropertiesSource ocProperties, TextBlockBuilder textBlocks)
    : Repository(file, std::move(ocProperties), std::move(textBlocks)),
      xobjects_(std::make_unique<KindRepository<XObject>>(*this)),
      graphicsStates_(std::make_unique<KindRepository<CGraphics_State>>(*this)),
      shadings_(std::make_unique<KindRepository<Shading>>(*this)),
      patterns_(std::make_unique<KindRepository<Pattern>>(*this)),
      fonts_(std::make_unique<FontRepository>(*this)),
      colorSpaces_(std::make_unique<KindRepository<ColorSpace>>(*this)),
      properties_(std::make_unique<KindRepository<OCMembership>>(*this)),
      fontFamilies_(std::make_unique<FontFamilyIndex>())
{
    fonts_->KeepRecent(kRecentFonts);
    // The installed families are indexed when a lookup first needs them:
    // opening a document reads no font list.
    fontFamilies_->DeferSystemIndex(GetSystemFonts());
}

// Unloading is done in the body because all the repository members still exist there. Left to the
// member destructors, a resource of one kind would be unloaded after repositories of other kinds
// had already gone.
DocumentRepository::~DocumentRepository()
{
    fonts_->ReleaseRecent();
    fonts_->UnloadAll();
    colorSpaces_->UnloadAll();
    graphicsStates_->UnloadAll();
    xobjects_->UnloadAll();
    shadings_->UnloadAll();
    patterns_->UnloadAll();
    properties_->UnloadAll();
    // These two pointers share ownership of their fonts, so the font objects can outlast
    // UnloadAll. They are let go before the family index and the repositories.
    defaultFont_.reset();
    zapfDingbatsFont_.reset();
    fontFamilies_.reset();
}

std::shared_ptr<CGraphics_State> DocumentRepository::GetGraphicsState(PDFObject* object,
    const std::shared_ptr<PageRepository>& context)
{
    return GetLocked<CGraphics_State>(lock_, *graphicsStates_, object, context);
}

std::shared_ptr<ColorSpace> DocumentRepository::GetColorSpace(PDFObject* object,
    const std::shared_ptr<PageRepository>& context)
{
    return GetLocked<ColorSpace>(lock_, *colorSpaces_, object, context);
}

std::shared_ptr<Pattern> DocumentRepository::GetPattern(PDFObject* object,
    const std::shared_ptr<PageRepository>& context)
{
    return GetLocked<Pattern>(lock_, *patterns_, object, context);
}

std::shared_ptr<Shading> DocumentRepository::GetShading(PDFObject* object,
    const std::shared_ptr<PageRepository>& context)
{
    return GetLocked<Shading>(lock_, *shadings_, object, context);
}

std::shared_ptr<XObject> DocumentRepository::GetXObject(PDFObject* object,
    const std::shared_ptr<PageRepository>& context)
{
    return GetLocked<XObject>(lock_, *xobjects_, object, context);
}

std::shared_ptr<FontResource> DocumentRepository::GetFont(PDFObject* object,
    const std::shared_ptr<PageRepository>& context)
{
    // Held over both the lookup and the registration, so no other thread can take this lock
    // between them and search the families before this font is entered.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto font = GetLocked<FontResource>(lock_, *fonts_, object, context);
    // Later lookups of its family and style find it.
    RegisterFont(font);
    return font;
}

std::shared_ptr<OCMembership> DocumentRepository::GetProperty(PDFObject* object,
    const std::shared_ptr<PageRepository>& context)
{
    return GetLocked<OCMembership>(lock_, *properties_, object, context);
}

std::shared_ptr<FontResource> DocumentRepository::GetDefaultFont()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // A standard-14 font: it needs no program in the file nor an installed
    // one.
    return CachedStandardFont(*this, defaultFont_, "Times-Roman");
}

// The resource's kind selects the repository and the number is the key it is stored under. The
// result is false for a null resource, a kind outside the switch, or a class that does not match
// its kind.
bool DocumentRepository::AddResource(uint32_t number, const std::shared_ptr<Resource>& resource)
{
    if (!resource)
        return false;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // There is no default case, so a compiler can warn when a new kind is added to the enumeration
    // but not handled here.
    switch (resource->GetKind()) {
    case ResourceKind::ExtGState: return InsertAs<CGraphics_State>(*graphicsStates_, number, resource);
    case ResourceKind::ColorSpace: return InsertAs<ColorSpace>(*colorSpaces_, number, resource);
    case ResourceKind::Pattern: return InsertAs<Pattern>(*patterns_, number, resource);
    case ResourceKind::Shading: return InsertAs<Shading>(*shadings_, number, resource);
    case ResourceKind::XObject: return InsertAs<XObject>(*xobjects_, number, resource);
    case ResourceKind::Font: return InsertAs<FontResource>(*fonts_, number, resource);
    case ResourceKind::Properties: return InsertAs<OCMembership>(*properties_, number, resource);
    }
    return false;
}

// Takes no lock itself: the functions that call it, or pass it on in a callback, take lock_ first.
// Keep that so, because making a face is a check followed by an insertion.
std::shared_ptr<FontResource> DocumentRepository::MakeSystemFont(const std::string& path, int faceIndex)
{
    // Installed faces become fonts of the document through the font
    // repository, which records each one it makes (RememberSystemFont).
    return fonts_->CreateFromSystemFont(path, faceIndex);
}

std::shared_ptr<FontResource> DocumentRepository::CreateFromFontFile(const std::string& path, int faceIndex)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return MakeSystemFont(path, faceIndex);
}

// The index chooses the face and the callback turns it into a font of the document. This keeps
// file access in the font repository; the two lookups below work the same way.
std::shared_ptr<FontResource> DocumentRepository::CreateFont(const FontKey& key, int style, bool modified)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return fontFamilies_->CreateFont(key, style, modified,
        [this](const std::string& path, int faceIndex) { return MakeSystemFont(path, faceIndex); });
}

std::shared_ptr<FontResource> DocumentRepository::FindFont(const FontKey& key, int style)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return fontFamilies_->FindFont(key, style,
        [this](const std::string& path, int faceIndex) { return MakeSystemFont(path, faceIndex); });
}

std::shared_ptr<FontResource> DocumentRepository::FindFontByNames(const std::set<std::u16string>& names, int format,
    int style)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return fontFamilies_->FindFontByNames(names, format, style,
        [this](const std::string& path, int faceIndex) { return MakeSystemFont(path, faceIndex); });
}

std::shared_ptr<FontResource> DocumentRepository::FindFontForCharacter(char16_t character, int& kind,
    const std::shared_ptr<FontResource>& current)
{
    // Lock order: the repository's lock, then the catalogue's.
    auto fonts = GetSystemFonts();
    // The catalogue is fetched before this lock is taken, and the local keeps hold of it for the
    // whole call because only its raw pointer is passed down.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return fontFamilies_->FindFontForCharacter(character, kind, current, fonts.get(),
        [this](const std::string& path, int faceIndex) { return MakeSystemFont(path, faceIndex); });
}

void DocumentRepository::RegisterFont(const std::shared_ptr<FontResource>& font)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    fontFamilies_->RegisterFont(font);
}

// Paired with RememberSystemFont: the font repository asks here before making a face and records
// it there afterwards. Its callers hold lock_ across both steps, so two threads cannot make the
// same face twice.
std::shared_ptr<FontResource> DocumentRepository::FindSystemFontByPath(const std::string& path, int faceIndex)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return fontFamilies_->FindSystemFontByPath(path, faceIndex);
}

void DocumentRepository::RememberSystemFont(const std::string& path, int faceIndex,
    const std::shared_ptr<FontResource>& font)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    fontFamilies_->RememberSystemFont(path, faceIndex, font);
}

std::shared_ptr<FontResource> DocumentRepository::GetDefaultSystemFont()
{
    // No lock is needed here, since CreateFont takes it.
    return CreateFont(FontKey{u"Times New Roman", 1}, 0, true);
}

std::shared_ptr<FontResource> DocumentRepository::GetZapfDingbatsFont()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return CachedStandardFont(*this, zapfDingbatsFont_, "ZapfDingbats");
}

// Goes through the typed getters rather than the repositories, so a font asked for by kind is
// registered in the families just as with GetFont.
std::shared_ptr<Resource> DocumentRepository::GetResource(PDFObject* object, ResourceKind kind,
    const std::shared_ptr<PageRepository>& context)
{
    switch (kind) {
    case ResourceKind::ExtGState: return GetGraphicsState(object, context);
    case ResourceKind::ColorSpace: return GetColorSpace(object, context);
    case ResourceKind::Pattern: return GetPattern(object, context);
    case ResourceKind::Shading: return GetShading(object, context);
    case ResourceKind::XObject: return GetXObject(object, context);
    case ResourceKind::Font: return GetFont(object, context);
    case ResourceKind::Properties: return GetProperty(object, context);
    }
    return nullptr;
}

std::shared_ptr<PageElementSequence> DocumentRepository::LoadContent(PDFObject* contents,
    const std::shared_ptr<PageRepository>& resources, bool* cmapMissing, bool* incomplete)
{
    return PageElementSequence::LoadFromContents(contents, resources, cmapMissing, incomplete);
}

std::shared_ptr<PageElementSequence> DocumentRepository::MakeEmptyContent()
{
    return std::make_shared<PageElementSequence>();
}

void DocumentRepository::SaveContent(PageElementSequence& content, OutputBuffer& out,
    const std::shared_ptr<PageRepository>& resources)
{
    // A new stack for each call, so no written state carries over from one content to the next.
    // CloseOpenStates comes last because it needs the stack as Save left it, and it writes to the
    // same buffer.
    WrittenStateStack stack;
    content.Save(out, resources, stack, &GetFile());
    CloseOpenStates(out, stack);
}

} // namespace Core

/*
 * Hands out the resources of one document, with a sub-repository for each kind and an index of
 * font families beside them. The typed getters go through GetLocked, which takes the recursive
 * m_lock and asks the sub-repository for the object. Fonts are also registered in the family
 * index, so that later searches by key, name or character can find them. LoadingGuard keeps a
 * record per thread of the objects being loaded, under the separate m_loadingLock, which stops
 * resources that contain themselves or nest too deeply.
 */
#include "graphics/Repository.h"

#include "base/Limits.h"
#include "cos/PDF_Objects.h"
#include "file/PDF_File.h"
#include "fonts/Font_Family_Index.h"
#include "fonts/Font_Resource.h"
#include "fonts/System_Fonts.h"
#include "graphics/ColorSpace.h"
#include "graphics/Graphics_State.h"
#include "graphics/Pattern.h"
#include "graphics/Resource_Repository.h"
#include "graphics/Shading.h"
#include "graphics/XObject.h"
#include "optcontent/OCG.h"

namespace Core {

namespace {

// The common body of the getters. A missing object or a PDF null gives null without taking the
// lock. The mutex has to be recursive, as GetFont already holds it when it calls this, and loading
// one resource can ask for another: a shading pattern fetches its shading through GetShading.
template <class T, class Repositories>
std::shared_ptr<T> GetLocked(std::recursive_mutex& lock, Repositories& repository, PDFObject* object,
    const std::shared_ptr<PageRepository>& context)
{
    if (!object || object->Is(EPOT_Null))
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(lock);
    return repository.Get(object, context);
}

// Files the resource under its object number if it really is a T. A resource whose kind and class
// disagree is refused with false, and the sub-repository stays unchanged.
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
    // A cached font without a reference, or one whose object has left the file, does not count; a
    // new dictionary is then added.
    const PDFObjectReference* reference = cache ? cache->GetReference() : nullptr;
    if (reference && repository.GetFile().ObjectExists(*reference))
        return cache;
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    dictionary->Set("Type", PDFObjectName("Font"));
    dictionary->Set("Subtype", PDFObjectName("Type1"));
    dictionary->Set("BaseFont", PDFObjectName(baseFont));
    const std::shared_ptr<PDFObjectReference> added = repository.GetFile().AddObject(dictionary);
    // If the file does not take the object, the cache becomes null and so does the result. The
    // next call then tries again from the start.
    cache = added ? repository.GetFont(added.get(), nullptr) : nullptr;
    return cache;
}

} // namespace

Repository::Repository(PDFFile& file, OCPropertiesSource ocProperties)
    : m_file(file),
      m_ocProperties(std::move(ocProperties)),
      m_xobjects(std::make_unique<KindRepository<XObject>>(*this)),
      m_graphicsStates(std::make_unique<KindRepository<CGraphics_State>>(*this)),
      m_shadings(std::make_unique<KindRepository<Shading>>(*this)),
      m_patterns(std::make_unique<KindRepository<Pattern>>(*this)),
      m_fonts(std::make_unique<FontRepository>(*this)),
      m_colorSpaces(std::make_unique<KindRepository<ColorSpace>>(*this)),
      m_properties(std::make_unique<KindRepository<OCMembership>>(*this)),
      m_fontFamilies(std::make_unique<FontFamilyIndex>())
{
    // Waits for the installed-font scan when it is still running.
    m_fontFamilies->BuildSystemIndex(GetSystemFonts().get());
}

// Unloads the kinds while every sub-repository still exists, since a resource of one kind can hold
// one of another, as a pattern holds its shading. The cached fonts and the family index go after
// that.
Repository::~Repository()
{
    m_fonts->UnloadAll();
    m_colorSpaces->UnloadAll();
    m_graphicsStates->UnloadAll();
    m_xobjects->UnloadAll();
    m_shadings->UnloadAll();
    m_patterns->UnloadAll();
    m_properties->UnloadAll();
    m_defaultFont.reset();
    m_zapfDingbatsFont.reset();
    m_fontFamilies.reset();
}

// Asks the source anew on each call and keeps no result. Without a source the answer is null.
std::shared_ptr<OCProperties> Repository::GetOCProperties() const
{
    return m_ocProperties ? m_ocProperties() : nullptr;
}

std::shared_ptr<CGraphics_State> Repository::GetGraphicsState(PDFObject* object,
    const std::shared_ptr<PageRepository>& context)
{
    return GetLocked<CGraphics_State>(m_lock, *m_graphicsStates, object, context);
}

std::shared_ptr<ColorSpace> Repository::GetColorSpace(PDFObject* object, const std::shared_ptr<PageRepository>& context)
{
    return GetLocked<ColorSpace>(m_lock, *m_colorSpaces, object, context);
}

std::shared_ptr<Pattern> Repository::GetPattern(PDFObject* object, const std::shared_ptr<PageRepository>& context)
{
    return GetLocked<Pattern>(m_lock, *m_patterns, object, context);
}

std::shared_ptr<Shading> Repository::GetShading(PDFObject* object, const std::shared_ptr<PageRepository>& context)
{
    return GetLocked<Shading>(m_lock, *m_shadings, object, context);
}

std::shared_ptr<XObject> Repository::GetXObject(PDFObject* object, const std::shared_ptr<PageRepository>& context)
{
    return GetLocked<XObject>(m_lock, *m_xobjects, object, context);
}

std::shared_ptr<FontResource> Repository::GetFont(PDFObject* object, const std::shared_ptr<PageRepository>& context)
{
    // Held over both steps, so that no other thread can use the repository between the font's
    // lookup and its registration.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto font = GetLocked<FontResource>(m_lock, *m_fonts, object, context);
    // Later lookups of its family and style find it.
    RegisterFont(font);
    return font;
}

std::shared_ptr<OCMembership> Repository::GetProperty(PDFObject* object, const std::shared_ptr<PageRepository>& context)
{
    return GetLocked<OCMembership>(m_lock, *m_properties, object, context);
}

std::shared_ptr<FontResource> Repository::GetDefaultFont()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // A standard-14 font: it needs no program in the file nor an installed
    // one.
    return CachedStandardFont(*this, m_defaultFont, "Times-Roman");
}

bool Repository::AddResource(uint32_t number, const std::shared_ptr<Resource>& resource)
{
    if (!resource)
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The kind picks the sub-repository, and InsertAs then checks the class. A value outside the
    // listed kinds falls through to false.
    switch (resource->GetKind()) {
    case ResourceKind::ExtGState: return InsertAs<CGraphics_State>(*m_graphicsStates, number, resource);
    case ResourceKind::ColorSpace: return InsertAs<ColorSpace>(*m_colorSpaces, number, resource);
    case ResourceKind::Pattern: return InsertAs<Pattern>(*m_patterns, number, resource);
    case ResourceKind::Shading: return InsertAs<Shading>(*m_shadings, number, resource);
    case ResourceKind::XObject: return InsertAs<XObject>(*m_xobjects, number, resource);
    case ResourceKind::Font: return InsertAs<FontResource>(*m_fonts, number, resource);
    case ResourceKind::Properties: return InsertAs<OCMembership>(*m_properties, number, resource);
    }
    return false;
}

// Tells only about the calling thread: an object another thread is loading gives false. Number 0
// stands for an object without a number and also gives false.
bool Repository::IsLoading(uint32_t number)
{
    std::lock_guard<std::mutex> lock(m_loadingLock);
    auto it = m_loading.find(std::this_thread::get_id());
    return number && it != m_loading.end() && it->second.numbers.count(number);
}

// Enters a load for the calling thread, or leaves m_entered unset when it is refused. Suppose
// object 5 loads object 7, which names 5 again: the third guard finds 5 in the set and is refused,
// while the depth stays at 2.
Repository::LoadingGuard::LoadingGuard(Repository& repository, uint32_t number)
    : m_repository(repository), m_number(number)
{
    bool report = false;
    {
        std::lock_guard<std::mutex> lock(repository.m_loadingLock);
        ThreadLoads& loads = repository.m_loading[std::this_thread::get_id()];
        const bool tooDeep = loads.depth >= Limits::kMaxResourceLoadingDepth;
        // The depth test comes first, so a load that is too deep never adds its number. Loads
        // without a number cannot be recognised as repeats, and only the depth limit bounds them.
        if (!tooDeep && (!number || loads.numbers.insert(number).second)) {
            ++loads.depth;
            m_entered = true;
            return;
        }
        // A resource that names itself is simply not loaded again; a chain
        // that reaches the limit loses what lies below it, which the reader
        // is told once.
        report = tooDeep && !loads.limitReported;
        if (tooDeep)
            loads.limitReported = true;
        // An entry in m_loading exists only while its thread has loads open, so one just created
        // for a refused load is taken out again.
        if (loads.depth == 0)
            repository.m_loading.erase(std::this_thread::get_id());
    }
    // Reported after m_loadingLock is released, so the file's diagnostic code does not run under
    // it.
    if (report) {
        repository.GetFile().ReportDiagnostic(EDK_Damaged, number ? int64_t(number) : -1, -1,
            "resources nest more than " + std::to_string(Limits::kMaxResourceLoadingDepth)
                + " levels deep (forms drawing forms, or the like): the nesting limit is reached and the inner one is "
                  "left out");
    }
}

Repository::LoadingGuard::~LoadingGuard()
{
    // A refused guard must not touch the record: the number in the set belongs to the outer guard
    // that is still loading it.
    if (!m_entered)
        return;
    std::lock_guard<std::mutex> lock(m_repository.m_loadingLock);
    // Looked up by thread and used without a check, so a guard has to end on the thread that made
    // it.
    auto it = m_repository.m_loading.find(std::this_thread::get_id());
    if (m_number)
        it->second.numbers.erase(m_number);
    // Dropping the entry at depth 0 also forgets limitReported, so the thread's next outermost
    // load can report the limit again.
    if (--it->second.depth == 0)
        m_repository.m_loading.erase(it);
}

// Takes no lock itself; the callbacks that lead here run inside font searches that already hold
// m_lock.
std::shared_ptr<FontResource> Repository::MakeSystemFont(const std::string& path, int faceIndex)
{
    // Installed faces become fonts of the document through the font
    // repository, which records each one it makes (RememberSystemFont).
    return m_fonts->CreateFromSystemFont(path, faceIndex);
}

std::shared_ptr<FontResource> Repository::CreateFont(const FontKey& key, int style, bool modified)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_fontFamilies->CreateFont(key, style, modified,
        [this](const std::string& path, int faceIndex) { return MakeSystemFont(path, faceIndex); });
}

std::shared_ptr<FontResource> Repository::FindFont(const FontKey& key, int style)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_fontFamilies->FindFont(key, style,
        [this](const std::string& path, int faceIndex) { return MakeSystemFont(path, faceIndex); });
}

std::shared_ptr<FontResource> Repository::FindFontByNames(const std::set<std::u16string>& names, int format, int style)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_fontFamilies->FindFontByNames(names, format, style,
        [this](const std::string& path, int faceIndex) { return MakeSystemFont(path, faceIndex); });
}

std::shared_ptr<FontResource> Repository::FindFontForCharacter(char16_t character, int& kind,
    const std::shared_ptr<FontResource>& current)
{
    // Lock order: the repository's lock, then the catalogue's.
    auto fonts = GetSystemFonts();
    // fonts is declared before this guard, so it is let go only after m_lock has been released.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_fontFamilies->FindFontForCharacter(character, kind, current, fonts.get(),
        [this](const std::string& path, int faceIndex) { return MakeSystemFont(path, faceIndex); });
}

void Repository::RegisterFont(const std::shared_ptr<FontResource>& font)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_fontFamilies->RegisterFont(font);
}

std::shared_ptr<FontResource> Repository::FindSystemFontByPath(const std::string& path, int faceIndex)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_fontFamilies->FindSystemFontByPath(path, faceIndex);
}

void Repository::RememberSystemFont(const std::string& path, int faceIndex, const std::shared_ptr<FontResource>& font)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_fontFamilies->RememberSystemFont(path, faceIndex, font);
}

std::shared_ptr<FontResource> Repository::GetDefaultSystemFont()
{
    // Looks for an installed face by family, unlike GetDefaultFont, which adds a standard-14 font
    // dictionary to the file.
    return CreateFont(FontKey{u"Times New Roman", 1}, 0, true);
}

std::shared_ptr<FontResource> Repository::GetZapfDingbatsFont()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return CachedStandardFont(*this, m_zapfDingbatsFont, "ZapfDingbats");
}

} // namespace Core

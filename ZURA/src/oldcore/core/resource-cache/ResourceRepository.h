// The per-kind caches of a document's resources. Each repository makes the
// resource of the right class from a PDF object (Create), loads it, and
// caches it under the object number of its indirect object, so that every
// page and form naming the object shares one resource. The cache holds weak
// references only: a resource nothing uses is freed and read again on the
// next request. Direct objects are never cached.
//
// Loading re-enters the repositories on the same thread (an image loads its
// masks, a colour space its base, a form the resources its content names),
// so the lock is recursive; the document repository refuses a request for
// an object whose loading is already under way on the thread, which is how
// a resource that names itself loads once instead of recursing for ever.
//
// A repository may also keep the few resources it handed out last alive
// (KeepRecent): the fonts of a document, so that pages read one after the
// other, each letting its own resources go, share the fonts they have in
// common rather than reading them again for every page.
#pragma once

#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "resources/Repository.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Core {

class CGraphics_State;
class ColorSpace;
class CFree_Type;
class FontResource;
class FreeTypeFace;
class OCMembership;
class PageRepository;
class Pattern;
class Shading;
class XObject;

template <class T>
class ResourceRepository {
public:
    explicit ResourceRepository(Repository& owner) : owner_(owner) {}
    virtual ~ResourceRepository() = default;
    ResourceRepository(const ResourceRepository&) = delete;
    ResourceRepository& operator=(const ResourceRepository&) = delete;

    // A reference: the resource cached for its object number (the
    // generation is not part of the key), created and loaded on first use.
    // A direct object: a new resource every time. Empty for an object
    // being loaded on this thread, cached or not (a resource being loaded
    // again that names itself).
    std::shared_ptr<T> Get(PDFObject* object, const std::shared_ptr<PageRepository>& context)
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        if (auto* reference = PDFObjectCast<PDFObjectReference>(object))
            return Find(reference->GetNumber(), context);
        Repository::LoadingGuard guard(owner_, 0);
        return guard.Entered() ? Create(object, context) : nullptr;
    }

    std::shared_ptr<T> Find(uint32_t number, const std::shared_ptr<PageRepository>& context)
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        if (auto it = cache_.find(number); it != cache_.end()) {
            if (std::shared_ptr<T> cached = it->second.lock()) {
                if (owner_.IsLoading(number))
                    return nullptr;
                Touch(cached);
                return cached;
            }
        }
        return GetByObjectNumber(number, context);
    }

    std::shared_ptr<T> GetByObjectNumber(uint32_t number, const std::shared_ptr<PageRepository>& context)
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        const PDFObjectReference reference(number, 0);
        PDFObject* object = owner_.GetFile().LoadObjByRef(reference);
        if (!object || object->Is(EPOT_Null))
            return nullptr;
        Repository::LoadingGuard guard(owner_, number);
        if (!guard.Entered())
            return nullptr;
        std::shared_ptr<T> resource = Create(object, context);
        if (resource) {
            resource->SetReference(reference);
            cache_[number] = resource;
            Touch(resource);
        }
        return resource;
    }

    void Insert(uint32_t number, const std::shared_ptr<T>& resource)
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        cache_[number] = resource;
    }

    // Keeps the last `count` cached resources handed out alive, the most
    // recent first; 0 (the default) keeps none.
    void KeepRecent(std::size_t count)
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        keepRecent_ = count;
        if (recent_.size() > count)
            recent_.resize(count);
    }
    // Lets the resources kept by KeepRecent go (they stay cached while
    // something else holds them).
    void ReleaseRecent()
    {
        std::deque<std::shared_ptr<T>> released;
        {
            std::lock_guard<std::recursive_mutex> lock(lock_);
            released.swap(recent_);
        }
    }

    void UnloadAll()
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        for (auto& entry : cache_) {
            if (std::shared_ptr<T> resource = entry.second.lock())
                resource->Unload();
        }
    }

protected:
    // A new resource of the right class for the resolved or direct object,
    // loaded; empty when the object is not one of this kind. Does not touch
    // the cache.
    virtual std::shared_ptr<T> Create(PDFObject* object, const std::shared_ptr<PageRepository>& context) = 0;

    Repository& owner_;

private:
    // Moves the resource to the front of the recent ones, dropping the
    // oldest past the bound. The caller holds the lock.
    void Touch(const std::shared_ptr<T>& resource)
    {
        if (keepRecent_ == 0)
            return;
        auto it = std::find(recent_.begin(), recent_.end(), resource);
        if (it == recent_.begin() && it != recent_.end())
            return;
        if (it != recent_.end())
            recent_.erase(it);
        recent_.push_front(resource);
        if (recent_.size() > keepRecent_)
            recent_.pop_back();
    }

    std::map<uint32_t, std::weak_ptr<T>> cache_;
    std::size_t keepRecent_ = 0;
    std::deque<std::shared_ptr<T>> recent_;
    std::recursive_mutex lock_;
};

// The repository of every kind but fonts: the kinds differ only in how they
// make a resource of the right class, so Create is specialised per class
// below and defined in the source.
template <class T>
class KindRepository final : public ResourceRepository<T> {
public:
    using ResourceRepository<T>::ResourceRepository;

private:
    std::shared_ptr<T> Create(PDFObject* object, const std::shared_ptr<PageRepository>& context) override;
};

template <>
std::shared_ptr<XObject> KindRepository<XObject>::Create(PDFObject* object,
    const std::shared_ptr<PageRepository>& context);
template <>
std::shared_ptr<CGraphics_State> KindRepository<CGraphics_State>::Create(PDFObject* object,
    const std::shared_ptr<PageRepository>& context);
template <>
std::shared_ptr<Shading> KindRepository<Shading>::Create(PDFObject* object,
    const std::shared_ptr<PageRepository>& context);
template <>
std::shared_ptr<Pattern> KindRepository<Pattern>::Create(PDFObject* object,
    const std::shared_ptr<PageRepository>& context);
template <>
std::shared_ptr<ColorSpace> KindRepository<ColorSpace>::Create(PDFObject* object,
    const std::shared_ptr<PageRepository>& context);
template <>
std::shared_ptr<OCMembership> KindRepository<OCMembership>::Create(PDFObject* object,
    const std::shared_ptr<PageRepository>& context);

class FontRepository : public ResourceRepository<FontResource> {
public:
    explicit FontRepository(Repository& owner);
    ~FontRepository() override;

    // A new Type 0 font of the document made from one face of an installed
    // font file (fonts/CompositeFontBuilder.h), registered in the font
    // families and remembered under the path and face; the font made
    // earlier from that face when there is one. Empty for a face that is
    // not TrueType or OpenType-CFF; a file that cannot be read raises
    // CFont_Exception ECE_FileAccessFailed and writes nothing. The caller holds the document
    // repository's lock.
    std::shared_ptr<FontResource> CreateFromSystemFont(const std::string& path, int faceIndex);
    // The Type 0 font over the single-face program (kept unchanged while the
    // face lives): CIDFontType2 with FontFile2, or CIDFontType0 with
    // FontFile3 of Subtype OpenType.
    std::shared_ptr<FontResource> CreateType0TrueType(const std::string& program,
        const std::shared_ptr<FreeTypeFace>& face);
    std::shared_ptr<FontResource> CreateType0Cff(const std::string& program, const std::shared_ptr<FreeTypeFace>& face);

protected:
    std::shared_ptr<FontResource> Create(PDFObject* object, const std::shared_ptr<PageRepository>& context) override;

private:
    std::shared_ptr<FontResource> CreateType0(const std::string& program, const std::shared_ptr<FreeTypeFace>& face,
        bool cff);

    // The FreeType library the document's fonts open their faces in, made
    // with the first font.
    std::unique_ptr<CFree_Type> freeType_;
};

} // namespace Core

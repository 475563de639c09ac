// Decoded images a render context keeps between drawings of one document:
// inline images by element, image XObjects (and their masks) by XObject,
// each under the reduction it was decoded at. The bitmaps themselves stay
// in the process-wide "BitmapCache" service; the cache holds at most a
// bound of bytes of them, dropping the least recently used first.
#pragma once
#include "GraphicsCalls.h"
#include "Handle.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace pdview {

// One bitmap held in "BitmapCache"; removed from it when the holder goes.
class CacheHolder {
public:
    explicit CacheHolder(ServiceObject* bitmap);
    ~CacheHolder();
    CacheHolder(const CacheHolder&) = delete;
    CacheHolder& operator=(const CacheHolder&) = delete;

    // The bitmap with a reference for the caller.
    paintkit::gfx::ObjectPtr Get() const;
    // Ends one use of the id (after every add and every get).
    void ReleaseUse() const;

private:
    paintkit::gfx::ObjectPtr cache_;
    int32_t id_ = 0;
};

class ImagesCache {
public:
    // Enough for the images of a few pages drawn at screen size.
    static constexpr int64_t kDefaultByteBound = int64_t(128) << 20;

    explicit ImagesCache(int64_t byteBound = kDefaultByteBound) : byteBound_(byteBound) {}

    // The bitmap cached for a key and reduction step, with a reference;
    // empty on a miss.
    paintkit::gfx::ObjectPtr GetInline(PDEElement element, int32_t step);
    paintkit::gfx::ObjectPtr GetXObject(PDEXObject xobject, int32_t step);
    // A bitmap larger than the bound on its own is not kept.
    void PutInline(PDEElement element, int32_t step, ServiceObject* bitmap);
    void PutXObject(PDEXObject xobject, int32_t step, ServiceObject* bitmap);

    // Bytes of the pixels held (four a pixel, the widest format drawn).
    int64_t HeldBytes() const;

private:
    using Key = std::pair<HFTHandle, int32_t>;
    // Orders keys by the object their handle refers to, then by step.
    template <int CompareSlot>
    struct Less {
        bool operator()(const Key& a, const Key& b) const;
    };
    // A key holds a reference to its handle.
    template <class Held>
    struct Node {
        Held key;
        std::shared_ptr<CacheHolder> holder;
        int64_t bytes = 0;
        uint64_t lastUse = 0;
    };
    using InlineMap = std::map<Key, Node<paintkit::ElementHandle>, Less<ZURA::Slot::PDEInlineImageCompare>>;
    using XObjectMap = std::map<Key, Node<paintkit::XObjectHandle>, Less<ZURA::Slot::PDEXObjectCompare>>;

    template <class Map>
    paintkit::gfx::ObjectPtr Find(Map& map, const Key& key);
    template <class Map, class Handle>
    void Put(Map& map, Handle handle, int32_t step, ServiceObject* bitmap);
    // Drops least recently used entries (never `keep`) until the bytes held
    // are within the bound; the holders dropped go into `dropped`, released
    // by the caller outside the lock.
    void Shrink(const void* keepMap, const Key& keep, std::vector<std::shared_ptr<CacheHolder>>& dropped);

    // Drawings that share a context insert into the same maps.
    mutable std::mutex mutex_;
    InlineMap inlineImages_;
    XObjectMap xobjects_;
    int64_t byteBound_;
    int64_t heldBytes_ = 0;
    uint64_t clock_ = 0;
};

} // namespace pdview

// Decoded images a render context keeps between drawings of one document:
// inline images by element, image XObjects (and their masks) by XObject.
// The bitmaps themselves stay in the process-wide "BitmapCache" service.
#pragma once
#include "GraphicsCalls.h"
#include "Handle.h"

#include <map>
#include <memory>
#include <mutex>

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
    // The bitmap cached for a key, with a reference; empty on a miss.
    paintkit::gfx::ObjectPtr GetInline(PDEElement element);
    paintkit::gfx::ObjectPtr GetXObject(PDEXObject xobject);
    void PutInline(PDEElement element, ServiceObject* bitmap);
    void PutXObject(PDEXObject xobject, ServiceObject* bitmap);

private:
    // Orders handle records by the object they refer to.
    template <int CompareSlot>
    struct Less {
        bool operator()(const HFTHandle& a, const HFTHandle& b) const;
    };
    // A key holds a reference to its handle.
    template <class Key>
    struct Node {
        Key key;
        std::shared_ptr<CacheHolder> holder;
    };
    template <class Map, class Key>
    paintkit::gfx::ObjectPtr Find(Map& map, Key key);
    template <class Map, class Key>
    void Put(Map& map, Key key, ServiceObject* bitmap);

    // Drawings that share a context insert into the same maps.
    std::mutex mutex_;
    std::map<HFTHandle, Node<paintkit::ElementHandle>, Less<141>> inlineImages_;
    std::map<HFTHandle, Node<paintkit::XObjectHandle>, Less<224>> xobjects_;
};

} // namespace pdview

/*
 * Keeps decoded bitmaps for reuse, bounded by an estimated byte total. The pixels are registered
 * with the "BitmapCache" service through holders, while two maps, one for inline images and one
 * for XObjects, record holder, size and last use under handle and reduction step. Both maps share
 * one mutex, one use clock and one byte total, so storing into either can evict from the other.
 * Service calls on holders run outside the mutex.
 */
#include "ImagesCache.h"

#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pdview {

CacheHolder::CacheHolder(ServiceObject* bitmap) : cache_(SP::QueryServiceObject("BitmapCache"))
{
    paintkit::gfx::bitmap_cache::Add(cache_.get(), bitmap, &id_);
}

CacheHolder::~CacheHolder()
{
    // An exception leaving a destructor would terminate the process, so a failed removal is
    // swallowed.
    try {
        paintkit::gfx::bitmap_cache::Remove(cache_.get(), id_);
    } catch (...) {
    }
}

paintkit::gfx::ObjectPtr CacheHolder::Get() const
{
    ServiceObject* bitmap = nullptr;
    paintkit::gfx::bitmap_cache::Get(cache_.get(), id_, &bitmap);
    return paintkit::gfx::ObjectPtr(bitmap);
}

void CacheHolder::ReleaseUse() const
{
    paintkit::gfx::bitmap_cache::Release(cache_.get(), id_);
}

// Handles are ordered by the compare entry in `CompareSlot`, then by step, so one image at steps 1
// and 2 has two entries.
template <int CompareSlot>
bool ImagesCache::Less<CompareSlot>::operator()(const Key& a, const Key& b) const
{
    const int32_t order =
        ZURA::EntryAt<HFTHandleCompareProc>(paintkit::ModuleTables::Read(), CompareSlot)(a.first, b.first);
    return order != 0 ? order < 0 : a.second < b.second;
}

template <class Map>
paintkit::gfx::ObjectPtr ImagesCache::Find(Map& map, const Key& key)
{
    // Declared outside the lock scope: this reference keeps the registration alive if another
    // thread evicts the entry before `Get` below.
    std::shared_ptr<CacheHolder> holder;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = map.find(key);
        if (found == map.end()) {
            return {};
        }
        found->second.lastUse = ++clock_;
        holder = found->second.holder;
    }
    paintkit::gfx::ObjectPtr bitmap = holder->Get();
    holder->ReleaseUse();
    return bitmap;
}

// Must be called with the mutex held. Evicted holders move to `dropped`, so that their removal
// from the service waits until the caller has unlocked.
void ImagesCache::Shrink(const void* keepMap, const Key& keep, std::vector<std::shared_ptr<CacheHolder>>& dropped)
{
    while (heldBytes_ > byteBound_) {
        // The least recently used entry of either map.
        auto oldestInline = inlineImages_.end();
        auto oldestXObject = xobjects_.end();
        uint64_t oldest = UINT64_MAX;
        for (auto it = inlineImages_.begin(); it != inlineImages_.end(); ++it) {
            // The map is compared too, since an equal key in the other map is a different entry.
            const bool kept = keepMap == &inlineImages_ && it->first == keep;
            if (!kept && it->second.lastUse < oldest) {
                oldest = it->second.lastUse;
                oldestInline = it;
            }
        }
        for (auto it = xobjects_.begin(); it != xobjects_.end(); ++it) {
            const bool kept = keepMap == &xobjects_ && it->first == keep;
            if (!kept && it->second.lastUse < oldest) {
                oldest = it->second.lastUse;
                oldestXObject = it;
                // Leaves one candidate: with an inline entry last used at 5 and an XObject at 3,
                // the XObject goes.
                oldestInline = inlineImages_.end();
            }
        }
        if (oldestXObject != xobjects_.end()) {
            heldBytes_ -= oldestXObject->second.bytes;
            dropped.push_back(std::move(oldestXObject->second.holder));
            xobjects_.erase(oldestXObject);
        } else if (oldestInline != inlineImages_.end()) {
            heldBytes_ -= oldestInline->second.bytes;
            dropped.push_back(std::move(oldestInline->second.holder));
            inlineImages_.erase(oldestInline);
        } else {
            return;
        }
    }
}

template <class Map, class Handle>
void ImagesCache::Put(Map& map, Handle handle, int32_t step, ServiceObject* bitmap)
{
    int32_t width = 0;
    int32_t height = 0;
    paintkit::gfx::bitmap::GetSize(bitmap, &width, &height);
    // Counted at four bytes per pixel, in 64 bits: 1000 x 500 gives 2,000,000. Negative sizes
    // count as 0.
    const int64_t bytes = int64_t(std::max(width, 0)) * std::max(height, 0) * 4;
    if (bytes > byteBound_) {
        return;
    }
    auto holder = std::make_shared<CacheHolder>(bitmap);
    // Outlives the lock below, so replaced and evicted holders are destroyed after unlocking.
    std::vector<std::shared_ptr<CacheHolder>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const Key key{static_cast<HFTHandle>(handle), step};
        auto found = map.find(key);
        if (found == map.end()) {
            using Held = decltype(found->second.key);
            found = map.emplace(key, typename Map::mapped_type{Held::Share(handle), nullptr}).first;
        }
        // Adds only the difference: replacing 2,000,000 bytes with 500,000 lowers the total by
        // 1,500,000.
        heldBytes_ += bytes - found->second.bytes;
        found->second.bytes = bytes;
        found->second.lastUse = ++clock_;
        dropped.push_back(std::exchange(found->second.holder, holder));
        Shrink(&map, key, dropped);
    }
    // Ends the use begun by `Add` in the constructor, as `Find` does after `Get`.
    holder->ReleaseUse();
}

paintkit::gfx::ObjectPtr ImagesCache::GetInline(PDEElement element, int32_t step)
{
    return Find(inlineImages_, Key{static_cast<HFTHandle>(element), step});
}

paintkit::gfx::ObjectPtr ImagesCache::GetXObject(PDEXObject xobject, int32_t step)
{
    return Find(xobjects_, Key{static_cast<HFTHandle>(xobject), step});
}

void ImagesCache::PutInline(PDEElement element, int32_t step, ServiceObject* bitmap)
{
    Put(inlineImages_, element, step, bitmap);
}

void ImagesCache::PutXObject(PDEXObject xobject, int32_t step, ServiceObject* bitmap)
{
    Put(xobjects_, xobject, step, bitmap);
}

int64_t ImagesCache::HeldBytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return heldBytes_;
}

} // namespace pdview

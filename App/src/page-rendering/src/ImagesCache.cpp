#include "ImagesCache.h"

#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>

namespace pdview {

CacheHolder::CacheHolder(ServiceObject* bitmap) : cache_(SP::QueryServiceObject("BitmapCache"))
{
    paintkit::gfx::bitmap_cache::Add(cache_.get(), bitmap, &id_);
}

CacheHolder::~CacheHolder()
{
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

template <int CompareSlot>
bool ImagesCache::Less<CompareSlot>::operator()(const HFTHandle& a, const HFTHandle& b) const
{
    return ZURA::EntryAt<HFTHandleCompareProc>(paintkit::ModuleTables::Read(), CompareSlot)(a, b) < 0;
}

template <class Map, class Key>
paintkit::gfx::ObjectPtr ImagesCache::Find(Map& map, Key key)
{
    std::shared_ptr<CacheHolder> holder;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = map.find(key);
        if (found == map.end()) {
            return {};
        }
        holder = found->second.holder;
    }
    paintkit::gfx::ObjectPtr bitmap = holder->Get();
    holder->ReleaseUse();
    return bitmap;
}

template <class Map, class Key>
void ImagesCache::Put(Map& map, Key key, ServiceObject* bitmap)
{
    auto holder = std::make_shared<CacheHolder>(bitmap);
    std::shared_ptr<CacheHolder> previous;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = map.find(key);
        if (found == map.end()) {
            using Held = decltype(found->second.key);
            found = map.emplace(key, typename Map::mapped_type{Held::Share(key), nullptr}).first;
        }
        previous = std::exchange(found->second.holder, holder);
    }
    holder->ReleaseUse();
}

paintkit::gfx::ObjectPtr ImagesCache::GetInline(PDEElement element)
{
    return Find(inlineImages_, static_cast<HFTHandle>(element));
}

paintkit::gfx::ObjectPtr ImagesCache::GetXObject(PDEXObject xobject)
{
    return Find(xobjects_, static_cast<HFTHandle>(xobject));
}

void ImagesCache::PutInline(PDEElement element, ServiceObject* bitmap)
{
    Put(inlineImages_, element, bitmap);
}

void ImagesCache::PutXObject(PDEXObject xobject, ServiceObject* bitmap)
{
    Put(xobjects_, xobject, bitmap);
}

} // namespace pdview

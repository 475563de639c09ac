/*
 * Keeps a map from id to bitmap reference and use count, with every access to it under one mutex.
 * The count does not govern lifetime: an entry whose uses reach 0 stays, and Remove erases one
 * whatever its count.
 */
#include <services/BitmapCache.h>

#include <service-common/ServiceObject.h>

#include <limits>
#include <utility>

namespace platform_services {

int32_t BitmapCache::Add(ServiceObject* bitmap, int32_t* id)
{
    if (bitmap == nullptr || id == nullptr) {
        return SO_BAD_PARAMETER;
    }
    // Taken before the lock, so the bitmap's own code does not run while the mutex is held.
    auto held = SODetails::BasicServiceObjectPtr::Share(bitmap);
    std::lock_guard lock(mutex_);
    // Ids are positive and not reused while held; after the largest they
    // start again from 1.
    while (entries_.count(next_) != 0) {
        // With 5 and 6 held and next_ at 5, this stops at 7.
        next_ = next_ == std::numeric_limits<int32_t>::max() ? 1 : next_ + 1;
    }
    const int32_t made = next_;
    next_ = next_ == std::numeric_limits<int32_t>::max() ? 1 : next_ + 1;
    entries_.emplace(made, Entry{std::move(held), 1});
    *id = made;
    return SO_OK;
}

int32_t BitmapCache::Get(int32_t id, ServiceObject** bitmap)
{
    if (bitmap == nullptr) {
        return SO_BAD_PARAMETER;
    }
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end()) {
        return SO_NOT_FOUND;
    }
    // Counting and sharing under one lock keeps a concurrent Remove from dropping the bitmap in
    // between.
    ++found->second.uses;
    *bitmap = SODetails::BasicServiceObjectPtr::Share(found->second.bitmap.get()).Detach();
    return SO_OK;
}

int32_t BitmapCache::Release(int32_t id)
{
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end()) {
        return SO_NOT_FOUND;
    }
    // After Add and one Get, two releases succeed and a third is refused, so the count cannot fall
    // to the -1 that UseCount returns for unknown ids.
    if (found->second.uses == 0) {
        return SO_BAD_PARAMETER;
    }
    --found->second.uses;
    return SO_OK;
}

int32_t BitmapCache::Remove(int32_t id)
{
    // Declared outside the inner block so that it outlives the lock guard.
    SODetails::BasicServiceObjectPtr dropped;
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(id);
        if (found == entries_.end()) {
            return SO_NOT_FOUND;
        }
        dropped = std::move(found->second.bitmap);
        entries_.erase(found);
    }
    // The store's reference goes outside the lock: releasing a bitmap runs
    // its owner's code.
    return SO_OK;
}

int32_t BitmapCache::UseCount(int32_t id) const
{
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    return found == entries_.end() ? -1 : found->second.uses;
}

size_t BitmapCache::Size() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace platform_services

// A thread-safe store of bitmaps by integer id, with use counts: the store
// behind the "BitmapCache" service, also usable on its own in-process.
//
// Add keeps a reference to the bitmap and gives it a new id with one use;
// Get hands out the bitmap with a reference for the caller and one more use;
// Release ends one use; Remove drops the id (the store's reference goes,
// callers keep theirs). Nothing is evicted: entries stay until removed, and
// use counts only tell how many users have not released theirs.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace platform_services {

class BitmapCache {
public:
    // 0; 3 for a null argument.
    int32_t Add(ServiceObject* bitmap, int32_t* id);
    // 0; 3 for a null out pointer, 6 for an id the store does not hold.
    int32_t Get(int32_t id, ServiceObject** bitmap);
    // 0; 6 for an unknown id, 3 when the id has no use left to end.
    int32_t Release(int32_t id);
    // 0; 6 for an unknown id.
    int32_t Remove(int32_t id);

    // Uses of an id, -1 when the store does not hold it.
    int32_t UseCount(int32_t id) const;
    size_t Size() const;

private:
    struct Entry {
        SODetails::BasicServiceObjectPtr bitmap;
        int32_t uses = 0;
    };
    mutable std::mutex mutex_;
    std::unordered_map<int32_t, Entry> entries_;
    int32_t next_ = 1;
};

} // namespace platform_services

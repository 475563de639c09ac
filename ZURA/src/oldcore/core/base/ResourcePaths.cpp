/*
 * Setter and getter share one mutex-guarded store and copy strings in and out under its lock, so
 * no caller holds a reference into it.
 */
#include "base/ResourcePaths.h"

#include <mutex>

namespace Core {

namespace {

struct ResourcePaths {
    std::mutex mutex;
    std::u16string paths[3];
};

ResourcePaths& Store()
{
    static ResourcePaths store;
    return store;
}

} // namespace

void SetResourcePaths(const std::u16string paths[3])
{
    ResourcePaths& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    // Compares the array addresses, not the texts.
    if (paths == store.paths)
        return;
    for (int i = 0; i < 3; ++i)
        store.paths[i] = paths[i];
}

std::u16string GetResourcePath(ResourcePathIndex index)
{
    ResourcePaths& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    // Any other index yields an empty string.
    if (index < 0 || index > 2)
        return {};
    return store.paths[index];
}

} // namespace Core

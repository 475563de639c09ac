/*
 * Hands out the address of a process-wide block: the storage check comes first, then the module's
 * cache answers, and only a cache miss goes to atom, creating the block if atom has none.
 */
#include "SingletonStorage.h"

#include <stdexcept>

namespace SupportProxy {

const char* const kSingletonFailedText = "Fail to get atom singleton instance!";

namespace {

constexpr const char* kDestroyedText = "Fail to get atom singleton instance! Is is already destroyed!";
constexpr const char* kIncorrectIdText = "Fail to get atom singleton instance! Incorrect StaticDataID!";

} // namespace

void* AcquireSingletonStorage(int32_t id, int32_t size, SLSingletonCallback create, SLSingletonCallback destroy,
    std::atomic<void*>& cache)
{
    if (IsSingletonStaticDataStorageAvailable() != 0) {
        throw std::runtime_error(kDestroyedText);
    }
    if (void* cached = cache.load(std::memory_order_acquire)) {
        return cached;
    }
    void* data = nullptr;
    int32_t result = GetSingletonStaticData(id, size, &data);
    if (result == SL_ATOM_NOT_FOUND) {
        // Other results of the creation are left to the second lookup, which also finds a block
        // that another caller made in between.
        if (CreateSingletonStaticData(id, size, create, destroy) == SL_ATOM_STORAGE_DESTROYED) {
            throw std::runtime_error(kDestroyedText);
        }
        result = GetSingletonStaticData(id, size, &data);
    }
    if (result == SL_ATOM_STORAGE_DESTROYED) {
        throw std::runtime_error(kDestroyedText);
    }
    if (result == SL_ATOM_INCORRECT_ID) {
        throw std::runtime_error(kIncorrectIdText);
    }
    // A null address stored here counts as unset, so the next call asks atom again.
    cache.exchange(data, std::memory_order_acq_rel);
    return data;
}

} // namespace SupportProxy

/*
 * Keeps one ServiceObjectException record per thread in a store shared through the atom library's
 * singleton static data. Instance finds or creates that store and caches its address for this
 * module; lookups then go by thread id under the store's recursive mutex.
 */
#include <service-common/ErrorsStorage.h>

#include <atom/atom.h>

#include <atomic>
#include <stdexcept>
#include <unistd.h>

namespace SODetails {
namespace {

constexpr const char* kDestroyedText = "Fail to get ErrorsStorage instance! Is is already destroyed!";
constexpr const char* kIncorrectIdText = "Fail to get ErrorsStorage instance! Incorrect StaticDataID!";

// This module's copy of the store's address.
std::atomic<ErrorsStorage*> g_cachedStore{nullptr};

bool StorageAvailable() noexcept
{
    return IsSingletonStaticDataStorageAvailable() == 0;
}

} // namespace

// The atom library supplies the raw block of sizeof(ErrorsStorage) bytes; these callbacks only
// make and delete the map and mutex it points to.
struct ErrorsStorageCallbacks {
    static void SL_STDCALL Create(void* data)
    {
        auto* store = static_cast<ErrorsStorage*>(data);
        store->records_ = new std::map<ErrorsStorage::ThreadId, ServiceObjectException>();
        store->mutex_ = new std::recursive_mutex();
    }
    static void SL_STDCALL Destroy(void* data)
    {
        auto* store = static_cast<ErrorsStorage*>(data);
        // The cached address goes first, so that Instance cannot hand out the store through it
        // once the members are deleted.
        g_cachedStore.store(nullptr, std::memory_order_release);
        delete store->mutex_;
        delete store->records_;
        store->mutex_ = nullptr;
        store->records_ = nullptr;
    }
};

ErrorsStorage& ErrorsStorage::Instance()
{
    // Checked ahead of the cache, so a cached address is not returned once the storage reports
    // itself unavailable.
    if (!StorageAvailable()) {
        throw std::runtime_error(kDestroyedText);
    }
    if (ErrorsStorage* cached = g_cachedStore.load(std::memory_order_acquire)) {
        return *cached;
    }
    constexpr int32_t size = static_cast<int32_t>(sizeof(ErrorsStorage));
    void* data = nullptr;
    int32_t result = GetSingletonStaticData(kStaticDataId, size, &data);
    // Looks up first and creates only when nothing is found. Other creation failures are not
    // examined here, because the second lookup decides: if another thread created the entry in
    // between, that lookup returns its store.
    if (result == SL_ATOM_NOT_FOUND) {
        if (CreateSingletonStaticData(kStaticDataId, size, &ErrorsStorageCallbacks::Create,
                &ErrorsStorageCallbacks::Destroy) == SL_ATOM_STORAGE_DESTROYED) {
            throw std::runtime_error(kDestroyedText);
        }
        result = GetSingletonStaticData(kStaticDataId, size, &data);
    }
    if (result == SL_ATOM_STORAGE_DESTROYED) {
        throw std::runtime_error(kDestroyedText);
    }
    if (result == SL_ATOM_INCORRECT_ID) {
        throw std::runtime_error(kIncorrectIdText);
    }
    // Any other failure leaves no usable address; callers expect one of the
    // two texts, and the storage is not usable through this id.
    if (result != SL_ATOM_OK || data == nullptr) {
        throw std::runtime_error(kIncorrectIdText);
    }
    auto* store = static_cast<ErrorsStorage*>(data);
    g_cachedStore.store(store, std::memory_order_release);
    return *store;
}

ErrorsStorage::ThreadId ErrorsStorage::CurrentThreadId() noexcept
{
    return static_cast<ThreadId>(gettid());
}

ServiceObjectException& ErrorsStorage::GetOrCreate(ThreadId thread)
{
    // Inserts a default record for a new thread. This takes no lock itself, unlike Find; the
    // reference stays valid while other threads' records are added, since map nodes do not move.
    return (*records_)[thread];
}

const ServiceObjectException* ErrorsStorage::Find(ThreadId thread)
{
    // During shutdown this gives null, the same answer as for a thread without a record, where
    // Instance would throw.
    if (!StorageAvailable()) {
        return nullptr;
    }
    ErrorsStorage& store = Instance();
    std::lock_guard<std::recursive_mutex> lock(store.Mutex());
    auto found = store.records_->find(thread);
    return found == store.records_->end() ? nullptr : &found->second;
}

const ServiceObjectException* ErrorsStorage::FindForCurrentThread()
{
    return Find(CurrentThreadId());
}

} // namespace SODetails

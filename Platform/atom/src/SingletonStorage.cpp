// Process-wide singleton static data: zero-filled blocks shared by id among
// all modules of the process. The first CreateSingletonStaticData of an id
// makes the block and runs its create callback (outside the storage's lock,
// once per id); the block then lives until
// ClearSingletonStaticDataStorage runs the destroy callbacks (newest block
// first) and closes the storage for good.
//
// An id is bound to the size it was created with: a Get or Create of that id
// with another size answers SL_ATOM_INCORRECT_ID, as does a size below 1.
// Modules sharing a block therefore have to agree on its layout and size.
//
// A destroy callback is code of the library that created the block. When
// that library has been unloaded by the time the storage is cleared (the
// provider unloads modules at its own clean-up), the block is freed without
// its callback: calling it would run unmapped code.
#include <atom/atom.h>
#include <platform/IgnoreError.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The loaded library whose code holds a callback: its name and load
// address, which tell a library that is still loaded from one that has been
// unloaded (a library loaded again at the same address and under the same
// name maps the same code there).
struct CodeOrigin {
    bool known = false;
    std::string library;
    uintptr_t base = 0;

    bool operator==(const CodeOrigin&) const = default;
};

CodeOrigin OriginOf(SLSingletonCallback callback)
{
    Dl_info info{};
    struct link_map* record = nullptr;
    if (!callback ||
        dladdr1(reinterpret_cast<void*>(callback), &info, reinterpret_cast<void**>(&record), RTLD_DL_LINKMAP) == 0 ||
        !record)
        return {};
    return CodeOrigin{true, record->l_name ? record->l_name : "", static_cast<uintptr_t>(record->l_addr)};
}

struct Block {
    int32_t size = 0;
    void* data = nullptr;
    SLSingletonCallback destroy = nullptr;
    CodeOrigin destroyOrigin;
    // Set while the create callback runs: the thread running it. Others see
    // the block only once the callback has returned.
    std::optional<std::thread::id> builder;
};

// The create callback runs outside the storage's lock: callbacks ask other
// libraries for services, and those libraries' locks (the service provider's,
// the loader's) may be held by a thread that is waiting for this storage. Each
// id is still built once: a second Create of an id that is being built waits
// until its callback has returned, and Get does not hand the block out before
// then. The thread that builds a block sees it at once (its callback may ask
// for it again).
class Storage {
public:
    int32_t Get(int32_t id, int32_t size, void** data)
    {
        std::lock_guard lock(mutex_);
        if (destroyed_) return SL_ATOM_STORAGE_DESTROYED;
        if (size < 1) return SL_ATOM_INCORRECT_ID;
        const Block* block = Find(id);
        if (!block)
            return SL_ATOM_NOT_FOUND;
        if (block->size != size)
            return SL_ATOM_INCORRECT_ID;
        if (BuiltElsewhere(*block))
            return SL_ATOM_NOT_FOUND; // its Create waits for it
        *data = block->data;
        return SL_ATOM_OK;
    }

    int32_t Create(int32_t id, int32_t size, SLSingletonCallback create, SLSingletonCallback destroy)
    {
        // Looked up before the lock: the loader's own lock may be held by a
        // thread whose static initialisers are waiting for this one.
        CodeOrigin destroyOrigin = OriginOf(destroy);
        void* data = nullptr;
        {
            std::unique_lock lock(mutex_);
            if (destroyed_)
                return SL_ATOM_STORAGE_DESTROYED;
            if (size < 1)
                return SL_ATOM_INCORRECT_ID;
            if (const Block* block = Find(id)) {
                if (block->size != size)
                    return SL_ATOM_INCORRECT_ID;
                built_.wait(lock, [&] {
                    const Block* waited = Find(id);
                    return !waited || !BuiltElsewhere(*waited);
                });
                return destroyed_ ? SL_ATOM_STORAGE_DESTROYED : SL_ATOM_OK;
            }
            data = std::calloc(1, static_cast<std::size_t>(size));
            if (!data)
                return SL_ATOM_OUT_OF_MEMORY;
            try {
                blocks_.reserve(blocks_.size() + 1);
                index_.emplace(id, blocks_.size());
            } catch (const std::bad_alloc&) {
                std::free(data);
                return SL_ATOM_OUT_OF_MEMORY;
            }
            blocks_.push_back(Block{size, data, destroy, std::move(destroyOrigin), std::this_thread::get_id()});
        }
        if (create) {
            try {
                create(data);
            } catch (...) {
                platform::IgnoreError("nothing leaves this library; the block stays as the callback left it");
            }
        }
        {
            std::lock_guard lock(mutex_);
            if (Block* block = Find(id))
                block->builder.reset();
        }
        built_.notify_all();
        return SL_ATOM_OK;
    }

    bool Available() const { return !destroyed_; }

    // The storage is marked destroyed before any callback runs, so code that
    // checks availability while a block is being torn down stays away from it.
    // Blocks that other threads are still building are waited for first.
    int32_t Clear()
    {
        std::vector<Block> blocks;
        {
            std::unique_lock lock(mutex_);
            if (destroyed_) return SL_ATOM_STORAGE_DESTROYED;
            destroyed_ = true;
            built_.wait(lock, [&] {
                return std::none_of(blocks_.begin(), blocks_.end(), [&](const Block& b) { return BuiltElsewhere(b); });
            });
            blocks.swap(blocks_);
            index_.clear();
        }
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
            if (it->destroy && OriginOf(it->destroy) == it->destroyOrigin) it->destroy(it->data);
            std::free(it->data);
        }
        return SL_ATOM_OK;
    }

private:
    // Expect mutex_ to be held.
    Block* Find(int32_t id)
    {
        const auto it = index_.find(id);
        return it == index_.end() ? nullptr : &blocks_[it->second];
    }
    static bool BuiltElsewhere(const Block& block)
    {
        return block.builder && *block.builder != std::this_thread::get_id();
    }

    std::mutex mutex_;
    std::condition_variable built_; // a block's create callback has returned
    std::atomic<bool> destroyed_{false};
    std::vector<Block> blocks_;          // in creation order
    std::map<int32_t, std::size_t> index_; // id -> position in blocks_
};

// Never destroyed: blocks stay reachable (and usable) until the explicit
// clean-up, whatever order the libraries of the process are torn down in.
Storage& TheStorage()
{
    static Storage* storage = new Storage;
    return *storage;
}

} // namespace

extern "C" {

SL_EXPORT int32_t SL_STDCALL GetSingletonStaticData(int32_t id, int32_t size, void** data)
{
    if (!data) return SL_ATOM_BAD_ARGUMENT;
    return TheStorage().Get(id, size, data);
}

SL_EXPORT int32_t SL_STDCALL CreateSingletonStaticData(int32_t id, int32_t size,
    SLSingletonCallback create, SLSingletonCallback destroy)
{
    return TheStorage().Create(id, size, create, destroy);
}

SL_EXPORT int32_t SL_STDCALL IsSingletonStaticDataStorageAvailable(void)
{
    return TheStorage().Available() ? 0 : 1;
}

SL_EXPORT int32_t SL_STDCALL ClearSingletonStaticDataStorage(void)
{
    return TheStorage().Clear();
}

SL_EXPORT int32_t SL_STDCALL CleanupSingletonStaticDataStorage(void)
{
    return TheStorage().Clear();
}

} // extern "C"

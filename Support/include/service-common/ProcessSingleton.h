// Process-wide instances kept in atom's singleton static data: every module
// of the process that asks under the same id reaches the same block, and the
// block lives until the program clears the storage at its clean-up (while
// the modules are still loaded), not until some module happens to unload.
#pragma once
#include <atom/atom.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace SODetails {

// The block of `size` bytes under the id, made (and `create` run on it) by the
// first caller in the process; `destroy` runs when the storage is cleared.
// Throws std::runtime_error "Fail to get atom singleton instance! ..." when
// the storage is already destroyed, refuses the id, or gives no block.
void* AcquireSingletonStaticData(int32_t id, int32_t size, SLSingletonCallback create, SLSingletonCallback destroy);

// One shared instance of T per process under the id. Callers keep it alive
// with their shared_ptr; the storage's own reference goes when the storage
// is cleared. Every module using the id must compile the same T.
template <class T, int32_t Id>
class ProcessShared {
public:
    // The instance, made by `make` (returning std::shared_ptr<T>) for the
    // first caller; later callers get the same one.
    template <class Make>
    static std::shared_ptr<T> Get(Make&& make)
    {
        Block& block = *static_cast<Block*>(
            AcquireSingletonStaticData(Id, static_cast<int32_t>(sizeof(Block)), &Create, &Destroy));
        std::lock_guard lock(block.mutex);
        if (!block.instance) {
            block.instance = std::forward<Make>(make)();
        }
        return block.instance;
    }

private:
    struct Block {
        std::mutex mutex;
        std::shared_ptr<T> instance;
    };

    static void SL_STDCALL Create(void* data) { new (data) Block(); }
    static void SL_STDCALL Destroy(void* data)
    {
        auto* block = static_cast<Block*>(data);
        std::shared_ptr<T> released;
        {
            std::lock_guard lock(block->mutex);
            released = std::move(block->instance);
        }
        // The instance may go here: released outside the block's lock.
        released.reset();
        block->~Block();
    }
};

} // namespace SODetails

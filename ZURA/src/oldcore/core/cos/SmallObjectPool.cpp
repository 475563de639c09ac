/*
 * Serves small blocks by size class, each class with its own lock, free list and newest slab.
 * Allocate rounds the size up to a class, takes the block freed last if there is one, and
 * otherwise cuts from the slab. Free finds the class from the size alone, so callers must pass the
 * size they allocated with.
 */
#include "cos/SmallObjectPool.h"

#include <atomic>
#include <new>
#include <thread>

namespace Core {

namespace {

constexpr size_t kGranule = 8;
constexpr size_t kSizeClasses = SmallObjectPool::kLargestBlock / kGranule;
constexpr size_t kSlabBytes = 64 * 1024;
// A slab starts with the link to the slab before it, so that every slab
// stays reachable (for leak checkers) without being freed.
constexpr size_t kSlabHeader = 16;

struct PoolSizeClass {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    void* freeList = nullptr; // linked through each free block's first word
    char* next = nullptr;     // the rest of the newest slab
    char* end = nullptr;
    void* slabs = nullptr;
};

PoolSizeClass g_poolSizeClasses[kSizeClasses];

class PoolClassLock {
public:
    explicit PoolClassLock(PoolSizeClass& sizeClass) : class_(sizeClass)
    {
        while (class_.busy.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~PoolClassLock() { class_.busy.clear(std::memory_order_release); }
    PoolClassLock(const PoolClassLock&) = delete;
    PoolClassLock& operator=(const PoolClassLock&) = delete;

private:
    PoolSizeClass& class_;
};

size_t SizeClassIndex(size_t size)
{
    // Sizes 1 to 8 give 0, 9 to 16 give 1, 128 gives 15; 0 would wrap around, so callers exclude
    // it first.
    return (size + kGranule - 1) / kGranule - 1;
}

} // namespace

void* SmallObjectPool::Allocate(size_t size)
{
    if (size == 0 || size > kLargestBlock)
        return ::operator new(size);
    const size_t index = SizeClassIndex(size);
    const size_t blockSize = (index + 1) * kGranule;
    PoolSizeClass& sizeClass = g_poolSizeClasses[index];
    PoolClassLock lock(sizeClass);
    if (void* block = sizeClass.freeList) {
        sizeClass.freeList = *static_cast<void**>(block);
        return block;
    }
    // Also true before the first slab, when both pointers are null. A tail too short is abandoned:
    // 128-byte blocks fit 511 times, leaving 112 bytes.
    if (static_cast<size_t>(sizeClass.end - sizeClass.next) < blockSize) {
        // If this throws, the class is still unchanged and the lock's destructor releases it.
        char* slab = static_cast<char*>(::operator new(kSlabBytes));
        *reinterpret_cast<void**>(slab) = sizeClass.slabs;
        sizeClass.slabs = slab;
        sizeClass.next = slab + kSlabHeader;
        sizeClass.end = slab + kSlabBytes;
    }
    void* block = sizeClass.next;
    sizeClass.next += blockSize;
    return block;
}

void SmallObjectPool::Free(void* block, size_t size) noexcept
{
    if (!block)
        return;
    // Must mirror the test in Allocate, so that each block returns to its source.
    if (size == 0 || size > kLargestBlock) {
        ::operator delete(block);
        return;
    }
    PoolSizeClass& sizeClass = g_poolSizeClasses[SizeClassIndex(size)];
    PoolClassLock lock(sizeClass);
    *static_cast<void**>(block) = sizeClass.freeList;
    sizeClass.freeList = block;
}

} // namespace Core

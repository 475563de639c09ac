// Core::SmallObjectPool: blocks for the small objects the core makes by the
// hundred thousand (the Cos objects of a file). Blocks of one size class are
// cut from 64 KiB slabs, carry no header of their own and are reused through
// a free list, which halves the memory of a small object against the
// general allocator. Thread-safe (a spin lock per size class). Memory freed
// goes back to the pool, which keeps its slabs for the objects to come.
#pragma once

#include <cstddef>
#include <new>

namespace Core {

class SmallObjectPool {
public:
    // Sizes above this go to the general allocator.
    static constexpr size_t kLargestBlock = 128;

    // A block of at least size bytes, aligned for any object of that size up
    // to 8-byte alignment; std::bad_alloc when memory runs out.
    static void* Allocate(size_t size);
    // Returns a block Allocate gave for the same size.
    static void Free(void* block, size_t size) noexcept;

    // Whether the Cos objects take their memory from the pool: not in the
    // sanitizer builds, whose checks see only the general allocator.
    static constexpr bool kUsedByObjects =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        false;
#else
        true;
#endif
#else
        true;
#endif
};

// An allocator over the pool, for the records the standard library makes
// around the core's objects (the sharing record of a shared_ptr).
template <class T>
class SmallObjectAllocator {
public:
    using value_type = T;
    SmallObjectAllocator() noexcept = default;
    template <class U>
    SmallObjectAllocator(const SmallObjectAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        const size_t bytes = count * sizeof(T);
        static_assert(alignof(T) <= 8, "the pool aligns blocks to 8 bytes");
        return static_cast<T*>(SmallObjectPool::kUsedByObjects ? SmallObjectPool::Allocate(bytes)
                                                               : ::operator new(bytes));
    }
    void deallocate(T* block, size_t count) noexcept
    {
        if constexpr (SmallObjectPool::kUsedByObjects)
            SmallObjectPool::Free(block, count * sizeof(T));
        else
            ::operator delete(block);
    }

    template <class U>
    bool operator==(const SmallObjectAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace Core

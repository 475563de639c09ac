// The parts of every record that do not depend on the implementation class:
// call by name, weak-reference blocks and their spin lock.
#include <service-common/MessageFormat.h>
#include <service-common/ServiceObjectImpl.h>

#include <atom/atom.h>

#include <cstring>
#include <new>
#include <sched.h>
#include <time.h>

namespace SODetails {

uint32_t HashName(const char* name) noexcept
{
    uint32_t hash = 0;
    if (name == nullptr) {
        return 0;
    }
    CalculateSequenceHash(name, static_cast<uint32_t>(strnlen(name, kSequenceHashLengthLimit)), &hash);
    return hash;
}

void SpinLock::Lock() noexcept
{
    // Spin a little, then pause, then yield, then sleep: the lock is held
    // only for a few instructions, but its holder may have been preempted.
    for (uint32_t attempt = 0;; ++attempt) {
        if (word.exchange(1, std::memory_order_acquire) == 0) {
            return;
        }
        if (attempt < 4) {
            continue;
        }
        if (attempt < 16) {
            __builtin_ia32_pause();
        } else if (attempt < 32) {
            sched_yield();
        } else {
            timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
        }
    }
}

namespace {

std::atomic<MethodNode*> g_methodHead{nullptr};

int32_t SL_STDCALL WeakAddRef(WeakReferenceBlock* block)
{
    return block->count.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t SL_STDCALL WeakRelease(WeakReferenceBlock* block)
{
    int32_t remaining = block->count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining < 1) {
        delete block;
        return 0;
    }
    return remaining;
}

int32_t SL_STDCALL WeakGetRefCount(WeakReferenceBlock* block)
{
    return block->count.load(std::memory_order_acquire);
}

int32_t SL_STDCALL WeakIsAlive(WeakReferenceBlock* block)
{
    return block->target.load(std::memory_order_acquire) != nullptr ? 1 : 0;
}

// A new reference to the target, or null once it is dying. The count is never
// raised from 0: a Release that brought it there owns the object, and holds
// off freeing it until it can take this lock.
ServiceObject* SL_STDCALL WeakLock(WeakReferenceBlock* block)
{
    if (block->target.load(std::memory_order_acquire) == nullptr) {
        return nullptr;
    }
    SpinLockGuard guard(block->lock);
    ServiceObject* target = block->target.load(std::memory_order_acquire);
    if (target == nullptr) {
        return nullptr;
    }
    std::atomic<int32_t>& count = *block->targetCount;
    int32_t current = count.load(std::memory_order_relaxed);
    while (current > 0) {
        if (count.compare_exchange_weak(current, current + 1, std::memory_order_acq_rel)) {
            return target;
        }
    }
    return nullptr;
}

} // namespace

void PushMethodNode(MethodNode* node) noexcept
{
    MethodNode* head = g_methodHead.load(std::memory_order_relaxed);
    do {
        node->next = head;
    } while (!g_methodHead.compare_exchange_weak(head, node, std::memory_order_release, std::memory_order_relaxed));
}

const MethodNode* MethodListHead() noexcept
{
    return g_methodHead.load(std::memory_order_acquire);
}

int32_t InvokeMethodEntry(ServiceObject* self, const char* method, ...)
{
    const MethodNode* node = MethodListHead();
    if (node == nullptr) {
        return SO_NOT_FOUND;
    }
    if (self == nullptr || method == nullptr) {
        return SO_BAD_PARAMETER;
    }
    const uint32_t hash = HashName(method);
    // Only nodes of the object's own class may answer: a thunk reads the
    // object as the class that registered it.
    const void* classKey = reinterpret_cast<const void*>(self->Release);
    for (; node != nullptr; node = node->next) {
        if (node->hash != hash || node->classKey != classKey) {
            continue;
        }
        if (node->thunk == nullptr) {
            return SO_NOT_FOUND;
        }
        va_list arguments;
        va_start(arguments, method);
        int32_t status = node->thunk(self, &arguments);
        va_end(arguments);
        return status;
    }
    return SO_NOT_FOUND;
}

WeakReferenceBlock* NewWeakReferenceBlock(ServiceObject* target, std::atomic<int32_t>* targetCount)
{
    auto* block = new (std::nothrow) WeakReferenceBlock{};
    if (block == nullptr) {
        return nullptr;
    }
    block->AddRef = &WeakAddRef;
    block->Release = &WeakRelease;
    block->GetRefCount = &WeakGetRefCount;
    block->IsAlive = &WeakIsAlive;
    block->Lock = &WeakLock;
    block->count.store(1, std::memory_order_relaxed);
    block->target.store(target, std::memory_order_relaxed);
    block->targetCount = targetCount;
    return block;
}

void DeleteWeakReferenceBlock(WeakReferenceBlock* block) noexcept
{
    delete block;
}

void DetachWeakReferenceBlock(WeakReferenceBlock* block) noexcept
{
    {
        SpinLockGuard guard(block->lock);
        block->target.store(nullptr, std::memory_order_release);
    }
    block->Release(block);
}

} // namespace SODetails

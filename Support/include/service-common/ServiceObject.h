// The service-object record: the C structure through which modules call one
// another's objects, its weak-reference block and the flat error record.
// Every module reads these words the same way, so their order is fixed.
#pragma once
#include <hubloader/ModuleEntries.h>
#include <platform/abi.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

struct ServiceObject;
struct ServiceObjectErrorInfo;
class ServiceObjectException;
namespace SODetails {
struct WeakReferenceBlock;
}

// Status codes shared by every entry and export.
enum : int32_t {
    SO_OK = 0,
    SO_SUCCESS_1 = 1,       // accepted as success by callers' checks
    SO_NOT_INITIALIZED = 2,
    SO_BAD_PARAMETER = 3,
    SO_STD_EXCEPTION = 4,
    SO_NOT_FOUND = 6,
    SO_SUCCESS_9 = 9,       // accepted as success by callers' checks
    SO_NO_REGISTRATION = 0x10005,
    SO_NO_FACTORY = 0x10006,
    SO_NO_SERVICE_OBJECTS = 0x10007,
};

// Marks the end of the entry table, followed by the concrete type id.
constexpr uint32_t kServiceObjectEndMarker = 0x54464F45;
// Marks the end of the implementation part a module keeps behind the record.
constexpr uint32_t kServiceObjectImplEndMarker = 0x4F534F45;
// Names are hashed with at most this many bytes.
constexpr uint32_t kSequenceHashLengthLimit = 8192;
// The table-size word counts 4 per method entry and 12 per event, whatever
// the width of an entry slot.
constexpr uint32_t kTableSizePerMethod = 4;
constexpr uint32_t kTableSizePerEvent = 12;

// A generic entry slot; each interface casts it to the entry's own type.
using SOEntry = void (*)();

using SOAddRefFn = int32_t(SL_STDCALL*)(ServiceObject* self);
using SOReleaseFn = int32_t(SL_STDCALL*)(ServiceObject* self);
using SOGetRefCountFn = int32_t(SL_STDCALL*)(ServiceObject* self);
using SOGetWeakReferenceFn = int32_t(SL_STDCALL*)(ServiceObject* self, SODetails::WeakReferenceBlock** out);
// The record pointer is optional: when given, it receives the stored record
// the info was read from, so that a caller can wrap it instead of copying.
using SOGetLastErrorFn = int32_t(SL_STDCALL*)(ServiceObject* self, ServiceObjectErrorInfo* info,
    const ServiceObjectException** record);
using SOInvokeMethodFn = int32_t (*)(ServiceObject* self, const char* method, ...);

// The common part of every service object. The interface's entries follow
// directly as pointer-sized slots, then the end marker and the concrete type id.
struct ServiceObject {
    uint32_t interfaceId;         // sequence hash of the interface name
    uint32_t tableSize;           // 4 per method entry, 12 per event
    const char* interfaceName;
    SOAddRefFn AddRef;
    SOReleaseFn Release;
    SOGetRefCountFn GetRefCount;
    SOGetWeakReferenceFn GetWeakReference;
    SOGetLastErrorFn GetLastError;
    SOInvokeMethodFn InvokeMethod;
};

// The flat view of an error handed across modules. The pointers point into a
// stored record and stay valid until that record is overwritten.
struct ServiceObjectErrorInfo {
    int32_t code;
    const char16_t* message;
    const char* function;
    const char* file;
    int32_t line;
};

namespace SODetails {

// The lock word of a weak-reference block: 0 free, 1 held.
struct SpinLock {
    std::atomic<int32_t> word{0};
    void Lock() noexcept;
    void Unlock() noexcept { word.store(0, std::memory_order_release); }
};

class SpinLockGuard {
public:
    explicit SpinLockGuard(SpinLock& lock) noexcept : lock_(lock) { lock_.Lock(); }
    ~SpinLockGuard() { lock_.Unlock(); }
    SpinLockGuard(const SpinLockGuard&) = delete;
    SpinLockGuard& operator=(const SpinLockGuard&) = delete;

private:
    SpinLock& lock_;
};

// A weak reference to a service object, handed to other modules. Its entries
// and its memory belong to the module that made the target.
struct WeakReferenceBlock {
    int32_t(SL_STDCALL* AddRef)(WeakReferenceBlock* self);
    int32_t(SL_STDCALL* Release)(WeakReferenceBlock* self);
    int32_t(SL_STDCALL* GetRefCount)(WeakReferenceBlock* self);
    int32_t(SL_STDCALL* IsAlive)(WeakReferenceBlock* self);
    ServiceObject*(SL_STDCALL* Lock)(WeakReferenceBlock* self);
    std::atomic<int32_t> count;             // 1 at creation: the target's reference
    std::atomic<ServiceObject*> target;     // cleared when the target dies
    SpinLock lock;
    // Private to the making module: the target's reference count, read only
    // under the lock while the target is set.
    std::atomic<int32_t>* targetCount;
};

// The entry slots that follow the common part.
inline SOEntry* EntrySlots(ServiceObject* object) noexcept
{
    return reinterpret_cast<SOEntry*>(reinterpret_cast<char*>(object) + sizeof(ServiceObject));
}

// Entry k of an object's interface, or null when the table does not cover it
// (a caller may call entry k only when the table size is greater than 4 x k).
template <class Fn>
Fn EntryAt(ServiceObject* object, uint32_t k) noexcept
{
    if (object == nullptr || object->tableSize <= kTableSizePerMethod * k) {
        return nullptr;
    }
    return reinterpret_cast<Fn>(EntrySlots(object)[k]);
}

// The concrete type id stored after the end marker.
inline uint32_t ConcreteTypeId(ServiceObject* object) noexcept
{
    const char* end = reinterpret_cast<const char*>(EntrySlots(object) + object->tableSize / kTableSizePerMethod);
    return reinterpret_cast<const uint32_t*>(end)[1];
}

// The sequence hash of a name, its length counted up to the hash limit.
uint32_t HashName(const char* name) noexcept;

} // namespace SODetails

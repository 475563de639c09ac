// Concrete service objects: the template that builds a record around an
// implementation class, and the entry wrappers that turn exceptions into
// status codes and the calling thread's last error.
//
// An interface is declared as a list of methods of the implementation class,
// each returning an int32_t status:
//
//   class CounterImpl {
//   public:
//       int32_t Add(int32_t value, int32_t* total);
//   };
//   using CounterObject = SODetails::ServiceObjectCppTheConcrete<
//       SOImpl::Interface<"Counter", SOImpl::Method<"Add", &CounterImpl::Add>>, CounterImpl>;
//
// Entry k of the record is the k-th method. An implementation that defines
// `void AttachServiceObject(ServiceObject*)` is told the address of its
// record once (without a reference).
#pragma once
#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObject.h>
#include <service-common/ServiceObjectException.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace SODetails {

// Reads the method's arguments from the variadic list of InvokeMethod.
using MethodThunk = int32_t(SL_STDCALL*)(ServiceObject* self, va_list* arguments);

// One node of the module's method list: InvokeMethod finds a thunk by the
// hash of the method name among the nodes of the object's own class.
struct MethodNode {
    MethodNode* next;
    uint32_t hash;
    const void* classKey;
    MethodThunk thunk;
};

void PushMethodNode(MethodNode* node) noexcept;
const MethodNode* MethodListHead() noexcept;

// The InvokeMethod entry of every record of this module.
int32_t InvokeMethodEntry(ServiceObject* self, const char* method, ...);

// Weak-reference blocks made by this module.
WeakReferenceBlock* NewWeakReferenceBlock(ServiceObject* target, std::atomic<int32_t>* targetCount);
void DeleteWeakReferenceBlock(WeakReferenceBlock* block) noexcept;
// Called by the dying target: clears the block's target under its lock and
// gives back the target's reference to the block.
void DetachWeakReferenceBlock(WeakReferenceBlock* block) noexcept;

// Default argument promotions: what va_arg must read for a parameter type.
template <class T>
T ReadVariadic(va_list& arguments)
{
    if constexpr (std::is_floating_point_v<T> && sizeof(T) < sizeof(double)) {
        return static_cast<T>(va_arg(arguments, double));
    } else if constexpr ((std::is_integral_v<T> || std::is_enum_v<T>) && sizeof(T) < sizeof(int)) {
        return static_cast<T>(va_arg(arguments, int));
    } else {
        return va_arg(arguments, T);
    }
}

// ReportCallFailure with 8-bit interface and method names.
void ReportEntryFailure(int32_t status, const char* interfaceName, const char* methodName, const char* function,
    const char* file, int32_t line) noexcept;

} // namespace SODetails

namespace SOImpl {

// A string literal usable as a template argument.
template <size_t N>
struct FixedString {
    char text[N];
    constexpr FixedString(const char (&literal)[N]) { std::copy_n(literal, N, text); }
};

template <class Fn>
struct MemberFunction;
template <class C, class... A>
struct MemberFunction<int32_t (C::*)(A...)> {
    using Class = C;
};
template <class C, class... A>
struct MemberFunction<int32_t (C::*)(A...) const> {
    using Class = const C;
};

// One method of an interface: its name and the implementation's member.
template <FixedString Name, auto Fn>
struct Method {
    static constexpr const char* name = Name.text;
    static constexpr auto function = Fn;
};

template <FixedString Name, class... Methods>
struct Interface {
    static_assert(sizeof...(Methods) > 0, "an interface has at least one entry");
    static constexpr const char* name = Name.text;
    static constexpr size_t entryCount = sizeof...(Methods);
    using MethodList = std::tuple<Methods...>;
};

// The entry of one method: the method runs inside the exception guard and
// its status is reported as the thread's last error when it is a failure.
template <class Concrete, class M, class Fn = std::remove_cv_t<decltype(M::function)>>
struct Entry;

template <class Concrete, class M, class C, class... A>
struct Entry<Concrete, M, int32_t (C::*)(A...)> {
    static int32_t SL_STDCALL staticF(ServiceObject* self, A... args) noexcept
    {
        return Concrete::Guard(self, M::name, __PRETTY_FUNCTION__, __FILE__, __LINE__,
            [&](auto& impl) { return (impl.*M::function)(args...); });
    }
    static int32_t SL_STDCALL thunk(ServiceObject* self, va_list* arguments) noexcept
    {
        // Braced initialisation reads the arguments left to right.
        std::tuple<A...> values{SODetails::ReadVariadic<A>(*arguments)...};
        return std::apply([self](A... args) { return staticF(self, args...); }, values);
    }
};

template <class Concrete, class M, class C, class... A>
struct Entry<Concrete, M, int32_t (C::*)(A...) const> : Entry<Concrete, M, int32_t (C::*)(A...)> {};

} // namespace SOImpl

namespace SODetails {

template <size_t N>
struct RecordWithEntries {
    ServiceObject common;
    SOEntry entries[N];
    uint32_t endMarker;
    uint32_t concreteTypeId;
};

template <class Iface, class Impl>
class ServiceObjectCppTheConcrete {
public:
    using Interface = Iface;
    using Implementation = Impl;

    // A new object carrying one reference for the caller.
    template <class... Args>
    static BasicServiceObjectPtr Create(Args&&... args)
    {
        auto* object = new ServiceObjectCppTheConcrete(std::forward<Args>(args)...);
        return BasicServiceObjectPtr(object->AsServiceObject());
    }

    // The implementation behind a record made by this class.
    static Impl& ImplOf(ServiceObject* object) noexcept { return From(object)->impl_; }

    ServiceObject* AsServiceObject() noexcept { return &record_.common; }

    // Runs an entry's body with the exception boundary every entry has.
    template <class Body>
    static int32_t Guard(ServiceObject* self, const char* method, const char* function, const char* file,
        int32_t line, Body&& body) noexcept
    {
        int32_t status = SO_STD_EXCEPTION;
        try {
            status = body(From(self)->impl_);
        } catch (const ServiceObjectException& error) {
            status = error.Code();
            SaveCaughtNoThrow(error);
            return status;
        } catch (const std::exception& error) {
            SaveCaughtNoThrow(error, function, file, line);
            return SO_STD_EXCEPTION;
        } catch (...) {
            SaveCaughtNoThrow(std::exception(), function, file, line);
            return SO_STD_EXCEPTION;
        }
        if (!IsSuccessStatus(status)) {
            ReportEntryFailure(status, Iface::name, method, function, file, line);
        }
        return status;
    }

private:
    template <class, class, class>
    friend struct SOImpl::Entry;

    template <class... Args>
    explicit ServiceObjectCppTheConcrete(Args&&... args) : impl_(std::forward<Args>(args)...)
    {
        // The record is filled before the implementation exists except for the
        // common entries and the concrete type id, which complete it.
        record_.common.AddRef = &AddRef;
        record_.common.Release = &Release;
        record_.common.GetRefCount = &GetRefCount;
        record_.common.GetWeakReference = &GetWeakReference;
        record_.common.GetLastError = &GetLastErrorEntry;
        record_.common.InvokeMethod = &InvokeMethodEntry;
        record_.concreteTypeId = ConcreteTypeIdValue();
        if constexpr (requires(Impl& impl, ServiceObject* self) { impl.AttachServiceObject(self); }) {
            impl_.AttachServiceObject(&record_.common);
        }
    }
    ~ServiceObjectCppTheConcrete() = default;

    static ServiceObjectCppTheConcrete* From(ServiceObject* object) noexcept
    {
        return reinterpret_cast<ServiceObjectCppTheConcrete*>(object);
    }

    static uint32_t InterfaceId() noexcept
    {
        static const uint32_t id = HashName(Iface::name);
        return id;
    }
    static uint32_t ConcreteTypeIdValue() noexcept
    {
        static const uint32_t id = HashName(typeid(ServiceObjectCppTheConcrete).name());
        return id;
    }

    static RecordWithEntries<Iface::entryCount> MakeRecord() noexcept
    {
        RecordWithEntries<Iface::entryCount> record{};
        record.common.interfaceId = InterfaceId();
        record.common.tableSize = static_cast<uint32_t>(kTableSizePerMethod * Iface::entryCount);
        record.common.interfaceName = Iface::name;
        InitEntries(record.entries, std::make_index_sequence<Iface::entryCount>());
        record.endMarker = kServiceObjectEndMarker;
        record.concreteTypeId = 0;
        return record;
    }

    template <size_t... K>
    static void InitEntries(SOEntry* entries, std::index_sequence<K...>) noexcept
    {
        ((entries[K] = reinterpret_cast<SOEntry>(
              &SOImpl::Entry<ServiceObjectCppTheConcrete, std::tuple_element_t<K, typename Iface::MethodList>>::staticF)),
            ...);
        // The method nodes of this class join the module's list once, also
        // when two threads make the first objects at the same time.
        static const bool registered = [] {
            (PushMethodNode(&MethodNodeOf<std::tuple_element_t<K, typename Iface::MethodList>>()), ...);
            return true;
        }();
        (void)registered;
    }

    template <class M>
    static MethodNode& MethodNodeOf() noexcept
    {
        static MethodNode node{nullptr, HashName(M::name), ClassKey(),
            &SOImpl::Entry<ServiceObjectCppTheConcrete, M>::thunk};
        return node;
    }

    // The Release entry is one function per class of this module, so its
    // address tells the class of a record this module made.
    static const void* ClassKey() noexcept { return reinterpret_cast<const void*>(&Release); }

    static int32_t SL_STDCALL AddRef(ServiceObject* self) noexcept
    {
        return From(self)->refCount_.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    static int32_t SL_STDCALL GetRefCount(ServiceObject* self) noexcept
    {
        return From(self)->refCount_.load(std::memory_order_acquire);
    }
    static int32_t SL_STDCALL Release(ServiceObject* self) noexcept
    {
        ServiceObjectCppTheConcrete* object = From(self);
        int32_t remaining = object->refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (remaining > 0) {
            return remaining;
        }
        // The count reached 0 and a weak Lock never raises it from 0, so this
        // call owns the object now. Detaching under the block's lock makes a
        // Lock that already read the target finish before the memory goes.
        if (WeakReferenceBlock* block = object->weak_.load(std::memory_order_acquire)) {
            DetachWeakReferenceBlock(block);
        }
        delete object;
        return 0;
    }
    static int32_t SL_STDCALL GetWeakReference(ServiceObject* self, WeakReferenceBlock** out) noexcept
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        ServiceObjectCppTheConcrete* object = From(self);
        WeakReferenceBlock* block = object->weak_.load(std::memory_order_acquire);
        if (block == nullptr) {
            WeakReferenceBlock* made = NewWeakReferenceBlock(self, &object->refCount_);
            if (made == nullptr) {
                return SO_STD_EXCEPTION;
            }
            if (object->weak_.compare_exchange_strong(block, made, std::memory_order_acq_rel)) {
                block = made;
            } else {
                DeleteWeakReferenceBlock(made);
            }
        }
        block->count.fetch_add(1, std::memory_order_relaxed);
        *out = block;
        return SO_OK;
    }

    RecordWithEntries<Iface::entryCount> record_ = MakeRecord();
    Impl impl_;
    std::atomic<int32_t> refCount_{1};
    std::atomic<WeakReferenceBlock*> weak_{nullptr};
    uint32_t implEndMarker_ = kServiceObjectImplEndMarker;
};

} // namespace SODetails

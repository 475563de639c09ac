// Concrete service objects: the template that builds a record around an
// implementation class, and the entry wrappers that turn exceptions into
// status codes and the calling thread's last error.
//
// An interface is a list of methods of the implementation class, each
// returning an int32_t status. A service interface is declared once, as a
// slot list (service-common/SlotLists.h), from which its clients' calls and
// its implementations' interfaces are made:
//
//   #define COUNTER_SLOTS(X) X(0, Add, ENTRY, (int32_t value, int32_t* total))
//   namespace counter {
//   SO_DECLARE_SLOTS("Counter", COUNTER_SLOTS)
//   }
//   class CounterImpl {
//   public:
//       int32_t Add(int32_t value, int32_t* total);
//   };
//   using CounterObject = SODetails::ServiceObjectCppTheConcrete<counter::Interface<CounterImpl>, CounterImpl>;
//
// Entries follow in declaration order: a method takes one slot, an event
// (SOImpl::Event<"Changed", &CounterImpl::Changed> over a member
// SOEvent::SubscriberList<...> Changed) three. An implementation that defines
// `void AttachServiceObject(ServiceObject*)` is told the address of its
// record once (without a reference).
#pragma once
#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/SOEvent.h>
#include <service-common/ServiceObject.h>
#include <service-common/ServiceObjectException.h>

#include <algorithm>
#include <array>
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
// The entry's function is named "SOImpl::Cpp<Interface>Base::<Method>Impl::staticF".
void ReportEntryFailure(int32_t status, const char* interfaceName, const char* methodName, const char* file,
    int32_t line) noexcept;
// Logs "<interface>::<method>() failed, code: <status>" for an entry whose
// caught exception became a failing status (the exception itself is the
// thread's last error).
void LogCaughtEntryFailure(int32_t status, const char* interfaceName, const char* methodName, const char* file,
    int32_t line) noexcept;
// Stores a std::exception caught at an entry as the thread's last error.
void SaveEntryExceptionNoThrow(const std::exception& error, const char* interfaceName, const char* methodName,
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

// One method of an interface: its name and the implementation's member. It
// takes one slot of the entry table.
template <FixedString Name, auto Fn>
struct Method {
    static constexpr const char* name = Name.text;
    static constexpr auto function = Fn;
    static constexpr size_t slots = 1;
    static constexpr bool isEvent = false;
};

// One event of an interface: its name and the implementation's member that
// holds its SOEvent::SubscriberList. It takes three slots.
template <FixedString Name, auto List>
struct Event {
    static constexpr const char* name = Name.text;
    static constexpr auto list = List;
    static constexpr size_t slots = 3;
    static constexpr bool isEvent = true;
};

// Methods and events in declaration order; entry k of the record is slot k.
template <FixedString Name, class... Elements>
struct Interface {
    static_assert(sizeof...(Elements) > 0, "an interface has at least one entry");
    static constexpr const char* name = Name.text;
    static constexpr size_t elementCount = sizeof...(Elements);
    static constexpr size_t slotCount = (Elements::slots + ...);
    static constexpr size_t methodCount = ((Elements::isEvent ? 0 : 1) + ...);
    static constexpr size_t eventCount = ((Elements::isEvent ? 1 : 0) + ...);
    // 4 per method, 12 per event: the table size counts slots of 4.
    static constexpr uint32_t tableSize =
        static_cast<uint32_t>(kTableSizePerMethod * methodCount + kTableSizePerEvent * eventCount);
    using ElementList = std::tuple<Elements...>;
    // The first slot of each element.
    static constexpr std::array<size_t, elementCount> offsets = [] {
        const size_t slots[] = {Elements::slots...};
        std::array<size_t, elementCount> result{};
        size_t at = 0;
        for (size_t i = 0; i < elementCount; ++i) {
            result[i] = at;
            at += slots[i];
        }
        return result;
    }();
};

template <class Member>
struct MemberList;
template <class C, class L>
struct MemberList<L C::*> {
    using List = L;
};

// The Subscribe and Unsubscribe entries of one event.
template <class Concrete, class E, class L = typename MemberList<std::remove_cv_t<decltype(E::list)>>::List>
struct EventEntry;

template <class Concrete, class E, class... A>
struct EventEntry<Concrete, E, SOEvent::SubscriberList<A...>> {
    using List = SOEvent::SubscriberList<A...>;
    static void* SL_STDCALL subscribe(ServiceObject* source, typename List::Callback callback,
        SOEvent::Releaser releaser, void* userData) noexcept
    {
        if (source == nullptr) {
            return nullptr;
        }
        return (Concrete::ImplOf(source).*E::list).Subscribe(callback, releaser, userData);
    }
    static int32_t SL_STDCALL unsubscribe(ServiceObject* source, void* handle) noexcept
    {
        if (source == nullptr) {
            return SO_BAD_PARAMETER;
        }
        return (Concrete::ImplOf(source).*E::list).Unsubscribe(handle);
    }
};

// The entry of one method: the method runs inside the exception guard and
// its status is reported as the thread's last error when it is a failure.
template <class Concrete, class M, class Fn = std::remove_cv_t<decltype(M::function)>>
struct Entry;

template <class Concrete, class M, class C, class... A>
struct Entry<Concrete, M, int32_t (C::*)(A...)> {
    static int32_t SL_STDCALL staticF(ServiceObject* self, A... args) noexcept
    {
        return Concrete::Guard(self, M::name, __FILE__, __LINE__,
            [&](auto& impl) { return (impl.*M::function)(args...); });
    }
    static int32_t SL_STDCALL thunk(ServiceObject* self, [[maybe_unused]] va_list* arguments) noexcept
    {
        // Braced initialisation reads the arguments left to right (a method
        // without parameters reads none).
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
    static int32_t Guard(ServiceObject* self, const char* method, const char* file, int32_t line,
        Body&& body) noexcept
    {
        int32_t status = SO_STD_EXCEPTION;
        try {
            status = body(From(self)->impl_);
        } catch (const ServiceObjectException& error) {
            status = error.Code();
            SaveCaughtNoThrow(error);
            LogCaughtEntryFailure(status, Iface::name, method, file, line);
            return status;
        } catch (const std::exception& error) {
            SaveEntryExceptionNoThrow(error, Iface::name, method, file, line);
            LogCaughtEntryFailure(SO_STD_EXCEPTION, Iface::name, method, file, line);
            return SO_STD_EXCEPTION;
        } catch (...) {
            SaveEntryExceptionNoThrow(std::exception(), Iface::name, method, file, line);
            LogCaughtEntryFailure(SO_STD_EXCEPTION, Iface::name, method, file, line);
            return SO_STD_EXCEPTION;
        }
        if (!IsSuccessStatus(status)) {
            ReportEntryFailure(status, Iface::name, method, file, line);
        }
        return status;
    }

private:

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
        SetEventLists(std::make_index_sequence<Iface::elementCount>());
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

    static RecordWithEntries<Iface::slotCount> MakeRecord() noexcept
    {
        RecordWithEntries<Iface::slotCount> record{};
        record.common.interfaceId = InterfaceId();
        record.common.tableSize = Iface::tableSize;
        record.common.interfaceName = Iface::name;
        InitEntries(record.entries, std::make_index_sequence<Iface::elementCount>());
        record.endMarker = kServiceObjectEndMarker;
        record.concreteTypeId = 0;
        return record;
    }

    template <size_t K>
    using ElementAt = std::tuple_element_t<K, typename Iface::ElementList>;

    template <size_t... K>
    static void InitEntries(SOEntry* entries, std::index_sequence<K...>) noexcept
    {
        (InitElement<K>(entries), ...);
        // The method nodes of this class join the module's list once, also
        // when two threads make the first objects at the same time.
        static const bool registered = [] {
            (PushMethodNodeOf<ElementAt<K>>(), ...);
            return true;
        }();
        (void)registered;
    }

    template <size_t K>
    static void InitElement(SOEntry* entries) noexcept
    {
        using E = ElementAt<K>;
        SOEntry* slot = entries + Iface::offsets[K];
        if constexpr (E::isEvent) {
            // The subscriber list is the object's own; set once it exists.
            slot[0] = nullptr;
            slot[1] = reinterpret_cast<SOEntry>(&SOImpl::EventEntry<ServiceObjectCppTheConcrete, E>::subscribe);
            slot[2] = reinterpret_cast<SOEntry>(&SOImpl::EventEntry<ServiceObjectCppTheConcrete, E>::unsubscribe);
        } else {
            slot[0] = reinterpret_cast<SOEntry>(&SOImpl::Entry<ServiceObjectCppTheConcrete, E>::staticF);
        }
    }

    template <size_t... K>
    void SetEventLists(std::index_sequence<K...>) noexcept
    {
        (SetEventList<K>(), ...);
    }

    template <size_t K>
    void SetEventList() noexcept
    {
        using E = ElementAt<K>;
        if constexpr (E::isEvent) {
            record_.entries[Iface::offsets[K]] = reinterpret_cast<SOEntry>(&(impl_.*E::list));
        }
    }

    template <class E>
    static void PushMethodNodeOf() noexcept
    {
        if constexpr (!E::isEvent) {
            PushMethodNode(&MethodNodeOf<E>());
        }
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

    RecordWithEntries<Iface::slotCount> record_ = MakeRecord();
    Impl impl_;
    std::atomic<int32_t> refCount_{1};
    std::atomic<WeakReferenceBlock*> weak_{nullptr};
    uint32_t implEndMarker_ = kServiceObjectImplEndMarker;
};

} // namespace SODetails

// Interfaces declared as slot lists: one line per slot, in slot order,
//   X(slot, Name, kind, (parameters after the object))
// with `kind` ENTRY for an entry, RESERVED for a slot that answers "not
// supported" and EVENT for an event, which takes three slots and whose
// parameters are those its subscribers receive (graphics/GraphicsSlots.h
// holds such lists). From one list the service builds its table and its
// clients their typed calls, the slot constants (SO_SLOT_ENUM), the entry
// types (SO_SLOT_FN) and the table's size (SO_SLOT_TABLE_SIZE), so that a
// slot number is written once and a call or a member with parameters of
// other types does not compile.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdint>
#include <type_traits>

namespace SOImpl {

template <class Fn>
struct MemberSignature;
template <class C, class... A>
struct MemberSignature<int32_t (C::*)(A...)> {
    using type = int32_t(A...);
};
template <class C, class... A>
struct MemberSignature<int32_t (C::*)(A...) const> {
    using type = int32_t(A...);
};

// A method whose member must take exactly the parameters its slot declares.
template <FixedString Name, class Declared, auto Fn>
struct SlotMethod : Method<Name, Fn> {
    static_assert(std::is_same_v<typename MemberSignature<decltype(Fn)>::type, Declared>,
        "the implementation's member does not take the parameters its slot declares");
};

template <class Signature>
struct SubscriberListOf;
template <class... A>
struct SubscriberListOf<int32_t(A...)> {
    using type = SOEvent::SubscriberList<A...>;
};

template <class Member>
struct MemberObject;
template <class C, class T>
struct MemberObject<T C::*> {
    using type = T;
};

// An event whose member must be the subscriber list of the parameters its
// slots declare.
template <FixedString Name, class Declared, auto List>
struct SlotEvent : Event<Name, List> {
    static_assert(
        std::is_same_v<typename MemberObject<decltype(List)>::type, typename SubscriberListOf<Declared>::type>,
        "the implementation's subscriber list does not carry the parameters its event declares");
};

// The slots of one list entry, and the table bytes they count for.
inline constexpr uint32_t kSlotWidthENTRY = 1;
inline constexpr uint32_t kSlotWidthRESERVED = 1;
inline constexpr uint32_t kSlotWidthEVENT = 3;

struct SlotSpan {
    uint32_t slot;
    uint32_t width;
};

// Every list numbers its slots from 0 without a gap or an overlap: each
// entry starts where the one before it ends.
template <size_t N>
constexpr bool SlotsInOrder(const SlotSpan (&spans)[N])
{
    uint32_t next = 0;
    for (size_t i = 0; i < N; ++i) {
        if (spans[i].slot != next) {
            return false;
        }
        next += spans[i].width;
    }
    return true;
}

// The list expands to ", element" per slot; the leading placeholder takes
// the first comma.
template <FixedString Name, class Placeholder, class... Elements>
struct SlotInterface {
    using type = Interface<Name, Elements...>;
};

} // namespace SOImpl

namespace SODetails {

// The entry type of a slot declared with the parameters after the object.
template <class Signature>
struct SlotEntry;
template <class... Args>
struct SlotEntry<int32_t(Args...)> {
    using type = int32_t(SL_STDCALL*)(ServiceObject*, Args...);
};

} // namespace SODetails

// The service's side, inside a template over the implementation class Impl:
//   typename SOImpl::SlotInterface<"GBitmap", void GRAPHICS_BITMAP_SLOTS(SO_SLOT_METHOD)>::type
// is the interface whose slot k runs Impl's member of the slot's name (a
// RESERVED slot runs Impl::Reserved).
#define SO_SLOT_MEMBER_ENTRY(Name) &Impl::Name
#define SO_SLOT_MEMBER_RESERVED(Name) &Impl::Reserved
#define SO_SLOT_METHOD_ENTRY(Name, Parameters) , ::SOImpl::SlotMethod<#Name, int32_t Parameters, &Impl::Name>
#define SO_SLOT_METHOD_RESERVED(Name, Parameters) , ::SOImpl::SlotMethod<#Name, int32_t Parameters, &Impl::Reserved>
#define SO_SLOT_METHOD_EVENT(Name, Parameters) , ::SOImpl::SlotEvent<#Name, int32_t Parameters, &Impl::Name>
#define SO_SLOT_METHOD(slot, Name, kind, Parameters) SO_SLOT_METHOD_##kind(Name, Parameters)

// The clients' side, inside a namespace: GRAPHICS_BITMAP_SLOTS(SO_SLOT_CALL)
// names one typed call per ENTRY slot, Name(object, arguments...), which
// follows SODetails::CallEntry's rules (a missing entry is skipped with
// status 1; a failing status raises the callee's error).
#define SO_SLOT_CALL_ENTRY(slot, Name, Parameters)                                                                     \
    inline constexpr auto& Name =                                                                                      \
        ::SODetails::EntryProxy<typename ::SODetails::SlotEntry<int32_t Parameters>::type, slot>::Call;
#define SO_SLOT_CALL_RESERVED(slot, Name, Parameters)
#define SO_SLOT_CALL_EVENT(slot, Name, Parameters)
#define SO_SLOT_CALL(slot, Name, kind, Parameters) SO_SLOT_CALL_##kind(slot, Name, Parameters)

// Inside an enum: kName = slot for every slot of the list (an event's
// constant is the first of its three slots, as SOEvent::SubscribeAt takes).
#define SO_SLOT_ENUM(slot, Name, kind, Parameters) k##Name = slot,

// Inside a namespace: NameFn, the C type of each ENTRY slot.
#define SO_SLOT_FN_ENTRY(Name, Parameters) using Name##Fn = typename ::SODetails::SlotEntry<int32_t Parameters>::type;
#define SO_SLOT_FN_RESERVED(Name, Parameters)
#define SO_SLOT_FN_EVENT(Name, Parameters)
#define SO_SLOT_FN(slot, Name, kind, Parameters) SO_SLOT_FN_##kind(Name, Parameters)

// Inside a namespace: NameList, the subscriber list of each EVENT slot, which
// the service keeps as its member Name.
#define SO_SLOT_LIST_ENTRY(Name, Parameters)
#define SO_SLOT_LIST_RESERVED(Name, Parameters)
#define SO_SLOT_LIST_EVENT(Name, Parameters)                                                                           \
    using Name##List = typename ::SOImpl::SubscriberListOf<int32_t Parameters>::type;
#define SO_SLOT_LIST(slot, Name, kind, Parameters) SO_SLOT_LIST_##kind(Name, Parameters)

// 0 LIST(SO_SLOT_TABLE_SIZE) is the size of the list's table: 4 per slot.
#define SO_SLOT_TABLE_SIZE(slot, Name, kind, Parameters) +4 * ::SOImpl::kSlotWidth##kind

// static_assert(SOImpl::SlotsInOrder({LIST(SO_SLOT_SPAN)})) holds when the
// list's slot numbers follow each other as the entries' widths say.
#define SO_SLOT_SPAN(slot, Name, kind, Parameters) ::SOImpl::SlotSpan{slot, ::SOImpl::kSlotWidth##kind},

// Everything an interface's header makes from its list, inside the
// interface's own namespace:
//   namespace ns_slots::signaler {
//   SO_DECLARE_SLOTS("NSSignaler", NS_SIGNALER_SLOTS)
//   }
// declares the constants kName (enum Slot), the entry types NameFn, the
// events' subscriber lists NameList, the clients' calls Name(object, ...),
// kTableSize, and Interface<Impl>, the
// service's interface over the implementation class Impl; a list whose
// numbers do not follow each other does not compile.
#define SO_DECLARE_SLOTS(InterfaceName, LIST)                                                                          \
    enum Slot : uint32_t { LIST(SO_SLOT_ENUM) };                                                                       \
    LIST(SO_SLOT_FN)                                                                                                   \
    LIST(SO_SLOT_LIST)                                                                                                 \
    LIST(SO_SLOT_CALL)                                                                                                 \
    inline constexpr uint32_t kTableSize = 0 LIST(SO_SLOT_TABLE_SIZE);                                                 \
    template <class Impl>                                                                                              \
    using Interface = typename ::SOImpl::SlotInterface<InterfaceName, void LIST(SO_SLOT_METHOD)>::type;                \
    static_assert(::SOImpl::SlotsInOrder({LIST(SO_SLOT_SPAN)}), InterfaceName " slots out of order");

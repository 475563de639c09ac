// Interfaces declared as slot lists: one line per slot, in slot order,
//   X(slot, Name, kind, (parameters after the object))
// with `kind` ENTRY for an entry and RESERVED for a slot that answers "not
// supported" (graphics/GraphicsSlots.h holds such lists). From one list the
// service builds its table and its clients their typed calls, so that a slot
// number is written once and a call or a member with parameters of other
// types does not compile.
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
#define SO_SLOT_METHOD(slot, Name, kind, Parameters)                                                                   \
    , ::SOImpl::SlotMethod<#Name, int32_t Parameters, SO_SLOT_MEMBER_##kind(Name)>

// The clients' side, inside a namespace: GRAPHICS_BITMAP_SLOTS(SO_SLOT_CALL)
// names one typed call per ENTRY slot, Name(object, arguments...), which
// follows SODetails::CallEntry's rules (a missing entry is skipped with
// status 1; a failing status raises the callee's error).
#define SO_SLOT_CALL_ENTRY(slot, Name, Parameters)                                                                     \
    inline constexpr auto& Name =                                                                                      \
        ::SODetails::EntryProxy<typename ::SODetails::SlotEntry<int32_t Parameters>::type, slot>::Call;
#define SO_SLOT_CALL_RESERVED(slot, Name, Parameters)
#define SO_SLOT_CALL(slot, Name, kind, Parameters) SO_SLOT_CALL_##kind(slot, Name, Parameters)

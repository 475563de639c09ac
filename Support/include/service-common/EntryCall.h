// Calling an entry of another module's object: only when the object's table
// covers the entry, and with the callee's stored error raised for a failing
// status.
#pragma once
#include <service-common/ServiceObject.h>
#include <service-common/ServiceObjectException.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace SODetails {

// Calls entry k of the object with the arguments and returns its status; a
// status other than 0, 1 and 9 raises the callee's last error
// (SODetails::CheckCallResult) and is returned as it is when the callee has
// none. Nothing is called, and nothing returned, when the object is missing,
// its table is too short for the entry or the slot is empty; callers that
// must know whether the entry ran test has_value().
template <class Fn, class... Args>
std::optional<int32_t> CallEntryIfPresent(ServiceObject* object, uint32_t k, Args&&... args)
{
    const Fn entry = SODetails::EntryAt<Fn>(object, k);
    if (entry == nullptr) {
        return std::nullopt;
    }
    const int32_t status = entry(object, std::forward<Args>(args)...);
    SODetails::CheckCallResult(object, status);
    return status;
}

// CallEntryIfPresent for callers that only look at the status: a skipped
// call counts as status 1, which their checks accept as success.
template <class Fn, class... Args>
int32_t CallEntry(ServiceObject* object, uint32_t k, Args&&... args)
{
    return CallEntryIfPresent<Fn>(object, k, std::forward<Args>(args)...).value_or(SO_SUCCESS_1);
}

// The client call of entry K, whose C type is Fn, as a function with Fn's
// parameters after the object: each interface's header names its calls with
//   inline constexpr auto& Name = SODetails::EntryProxy<NameFn, kName>::Call;
// so that every call of every interface follows CallEntry's rules from one
// definition, and the parameter list is written once, in Fn.
template <class Fn, uint32_t K>
struct EntryProxy;

template <uint32_t K, class... Args>
struct EntryProxy<int32_t(SL_STDCALL*)(ServiceObject*, Args...), K> {
    static int32_t Call(ServiceObject* object, Args... args)
    {
        return CallEntry<int32_t(SL_STDCALL*)(ServiceObject*, Args...)>(object, K, args...);
    }
};

// A copy of an exception that owns its fields. A raised callee error wraps
// the thread's stored record, which the next failing call on the thread
// overwrites; code that goes on making calls before it is done with the
// error keeps this copy instead.
inline ServiceObjectException OwnedCopy(const ServiceObjectException& error)
{
    return ServiceObjectException(error.Code(), error.Message(), error.Function(), error.File(), error.Line());
}

} // namespace SODetails

// The "ResultHolder" interface: what a task stores as its result. The type
// behind the out pointer is defined by each concrete holder.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdint>

namespace ResultHolderApi {

constexpr const char* kInterfaceName = "ResultHolder";

enum Entry : uint32_t { kGetResult = 0 };

using GetResultFn = int32_t(SL_STDCALL*)(ServiceObject* holder, void* result);

template <class Impl>
using Interface = SOImpl::Interface<"ResultHolder", SOImpl::Method<"GetResult", &Impl::GetResult>>;

inline constexpr auto& GetResult = SODetails::EntryProxy<GetResultFn, kGetResult>::Call;

} // namespace ResultHolderApi

// The "CompletionHandler" interface: told once, on the thread that ends an
// asynchronous run, that the run's task has finished (well or not).
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdint>

namespace CompletionHandlerApi {

constexpr const char* kInterfaceName = "CompletionHandler";

enum Entry : uint32_t { kCompleted = 0 };

using CompletedFn = int32_t(SL_STDCALL*)(ServiceObject* handler, ServiceObject* task);

template <class Impl>
using Interface = SOImpl::Interface<"CompletionHandler", SOImpl::Method<"Completed", &Impl::Completed>>;

inline constexpr auto& Completed = SODetails::EntryProxy<CompletedFn, kCompleted>::Call;

} // namespace CompletionHandlerApi

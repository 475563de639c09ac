// The "Future" interface: the caller's handle on one asynchronous run.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdint>

namespace FutureApi {

constexpr const char* kInterfaceName = "Future";

enum Entry : uint32_t {
    kWait = 0,
    kCancel,
    kGetResult,
    kIsCanceled,
};

// Blocks until the run has ended; the task's HasError status, or its failure.
using WaitFn = int32_t(SL_STDCALL*)(ServiceObject* future);
// Forwards a cancel request to the task; does not wait.
using CancelFn = int32_t(SL_STDCALL*)(ServiceObject* future);
// Waits, then hands the out pointer to the task's result holder.
using GetResultFn = int32_t(SL_STDCALL*)(ServiceObject* future, void* result);
// Answers 1 and writes nothing: callers must not rely on the out value.
using IsCanceledFn = int32_t(SL_STDCALL*)(ServiceObject* future, uint8_t* canceled);

template <class Impl>
using Interface = SOImpl::Interface<"Future",
    SOImpl::Method<"Wait", &Impl::Wait>,
    SOImpl::Method<"Cancel", &Impl::Cancel>,
    SOImpl::Method<"GetResult", &Impl::GetResult>,
    SOImpl::Method<"IsCanceled", &Impl::IsCanceled>>;

inline constexpr auto& Wait = SODetails::EntryProxy<WaitFn, kWait>::Call;
inline constexpr auto& Cancel = SODetails::EntryProxy<CancelFn, kCancel>::Call;
inline constexpr auto& GetResult = SODetails::EntryProxy<GetResultFn, kGetResult>::Call;

} // namespace FutureApi

// The "TaskController" interface: what a running task receives in Execute.
// Through it the task asks whether to stop and whether it runs
// asynchronously, stores its result and reaches its progress controller.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdint>

namespace TaskControllerApi {

constexpr const char* kInterfaceName = "TaskController";

enum Entry : uint32_t {
    kIsCancel = 0,
    kIsAsync,
    kSetResult,
    kGetProgressController,
};

using IsCancelFn = int32_t(SL_STDCALL*)(ServiceObject* controller, uint8_t* requested);
using IsAsyncFn = int32_t(SL_STDCALL*)(ServiceObject* controller, uint8_t* async);
using SetResultFn = int32_t(SL_STDCALL*)(ServiceObject* controller, ServiceObject* holder);
using GetProgressControllerFn = int32_t(SL_STDCALL*)(ServiceObject* controller, ServiceObject** progress);

template <class Impl>
using Interface = SOImpl::Interface<"TaskController",
    SOImpl::Method<"IsCancel", &Impl::IsCancel>,
    SOImpl::Method<"IsAsync", &Impl::IsAsync>,
    SOImpl::Method<"SetResult", &Impl::SetResult>,
    SOImpl::Method<"GetProgressController", &Impl::GetProgressController>>;

inline constexpr auto& IsCancel = SODetails::EntryProxy<IsCancelFn, kIsCancel>::Call;
inline constexpr auto& IsAsync = SODetails::EntryProxy<IsAsyncFn, kIsAsync>::Call;
inline constexpr auto& SetResult = SODetails::EntryProxy<SetResultFn, kSetResult>::Call;
inline constexpr auto& GetProgressController =
    SODetails::EntryProxy<GetProgressControllerFn, kGetProgressController>::Call;

} // namespace TaskControllerApi

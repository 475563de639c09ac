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

inline int32_t IsCancel(ServiceObject* controller, uint8_t* requested)
{
    return SODetails::CallEntry<IsCancelFn>(controller, kIsCancel, requested);
}
inline int32_t IsAsync(ServiceObject* controller, uint8_t* async)
{
    return SODetails::CallEntry<IsAsyncFn>(controller, kIsAsync, async);
}
inline int32_t SetResult(ServiceObject* controller, ServiceObject* holder)
{
    return SODetails::CallEntry<SetResultFn>(controller, kSetResult, holder);
}
inline int32_t GetProgressController(ServiceObject* controller, ServiceObject** progress)
{
    return SODetails::CallEntry<GetProgressControllerFn>(controller, kGetProgressController, progress);
}

} // namespace TaskControllerApi

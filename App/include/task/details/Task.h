// The "Task" interface: a unit of work the task executer runs. Entries in
// table order, object first, int status result.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdint>

namespace TaskApi {

constexpr const char* kInterfaceName = "Task";

enum Entry : uint32_t {
    kGetTaskName = 0,
    kGetTaskUserData,
    kExecute,
    kCancel,
    kIsCancel,
    kIsCanceled,
    kSetResultHolder,
    kGetResultHolder,
    kGetResult,
    kHasError,
    kGetErrorCode,
};

using GetTaskNameFn = int32_t(SL_STDCALL*)(ServiceObject* task, int32_t* name);
using GetTaskUserDataFn = int32_t(SL_STDCALL*)(ServiceObject* task, int32_t* userData);
using ExecuteFn = int32_t(SL_STDCALL*)(ServiceObject* task, ServiceObject* controller);
using CancelFn = int32_t(SL_STDCALL*)(ServiceObject* task);
using IsCancelFn = int32_t(SL_STDCALL*)(ServiceObject* task, uint8_t* requested);
using IsCanceledFn = int32_t(SL_STDCALL*)(ServiceObject* task, uint8_t* canceled);
using SetResultHolderFn = int32_t(SL_STDCALL*)(ServiceObject* task, ServiceObject* holder);
using GetResultHolderFn = int32_t(SL_STDCALL*)(ServiceObject* task, ServiceObject** holder);
using GetResultFn = int32_t(SL_STDCALL*)(ServiceObject* task, void* result);
using HasErrorFn = int32_t(SL_STDCALL*)(ServiceObject* task);
using GetErrorCodeFn = int32_t(SL_STDCALL*)(ServiceObject* task, int32_t* code);

// The record layout of an implementation class with these members.
template <class Impl>
using Interface = SOImpl::Interface<"Task",
    SOImpl::Method<"GetTaskName", &Impl::GetTaskName>,
    SOImpl::Method<"GetTaskUserData", &Impl::GetTaskUserData>,
    SOImpl::Method<"Execute", &Impl::Execute>,
    SOImpl::Method<"Cancel", &Impl::Cancel>,
    SOImpl::Method<"IsCancel", &Impl::IsCancel>,
    SOImpl::Method<"IsCanceled", &Impl::IsCanceled>,
    SOImpl::Method<"SetResultHolder", &Impl::SetResultHolder>,
    SOImpl::Method<"GetResultHolder", &Impl::GetResultHolder>,
    SOImpl::Method<"GetResult", &Impl::GetResult>,
    SOImpl::Method<"HasError", &Impl::HasError>,
    SOImpl::Method<"GetErrorCode", &Impl::GetErrorCode>>;

// Client calls (SODetails::CallEntry: skipped as 1 when the entry is
// missing, a failing status raised as the task's last error).
inline int32_t GetTaskName(ServiceObject* task, int32_t* name)
{
    return SODetails::CallEntry<GetTaskNameFn>(task, kGetTaskName, name);
}
inline int32_t GetTaskUserData(ServiceObject* task, int32_t* userData)
{
    return SODetails::CallEntry<GetTaskUserDataFn>(task, kGetTaskUserData, userData);
}
inline int32_t Execute(ServiceObject* task, ServiceObject* controller)
{
    return SODetails::CallEntry<ExecuteFn>(task, kExecute, controller);
}
inline int32_t Cancel(ServiceObject* task)
{
    return SODetails::CallEntry<CancelFn>(task, kCancel);
}
inline int32_t IsCancel(ServiceObject* task, uint8_t* requested)
{
    return SODetails::CallEntry<IsCancelFn>(task, kIsCancel, requested);
}
inline int32_t IsCanceled(ServiceObject* task, uint8_t* canceled)
{
    return SODetails::CallEntry<IsCanceledFn>(task, kIsCanceled, canceled);
}
inline int32_t SetResultHolder(ServiceObject* task, ServiceObject* holder)
{
    return SODetails::CallEntry<SetResultHolderFn>(task, kSetResultHolder, holder);
}
inline int32_t GetResultHolder(ServiceObject* task, ServiceObject** holder)
{
    return SODetails::CallEntry<GetResultHolderFn>(task, kGetResultHolder, holder);
}
inline int32_t GetResult(ServiceObject* task, void* result)
{
    return SODetails::CallEntry<GetResultFn>(task, kGetResult, result);
}
inline int32_t HasError(ServiceObject* task)
{
    return SODetails::CallEntry<HasErrorFn>(task, kHasError);
}
inline int32_t GetErrorCode(ServiceObject* task, int32_t* code)
{
    return SODetails::CallEntry<GetErrorCodeFn>(task, kGetErrorCode, code);
}

} // namespace TaskApi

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
inline constexpr auto& GetTaskName = SODetails::EntryProxy<GetTaskNameFn, kGetTaskName>::Call;
inline constexpr auto& GetTaskUserData = SODetails::EntryProxy<GetTaskUserDataFn, kGetTaskUserData>::Call;
inline constexpr auto& Execute = SODetails::EntryProxy<ExecuteFn, kExecute>::Call;
inline constexpr auto& Cancel = SODetails::EntryProxy<CancelFn, kCancel>::Call;
inline constexpr auto& IsCancel = SODetails::EntryProxy<IsCancelFn, kIsCancel>::Call;
inline constexpr auto& IsCanceled = SODetails::EntryProxy<IsCanceledFn, kIsCanceled>::Call;
inline constexpr auto& SetResultHolder = SODetails::EntryProxy<SetResultHolderFn, kSetResultHolder>::Call;
inline constexpr auto& GetResultHolder = SODetails::EntryProxy<GetResultHolderFn, kGetResultHolder>::Call;
inline constexpr auto& GetResult = SODetails::EntryProxy<GetResultFn, kGetResult>::Call;
inline constexpr auto& HasError = SODetails::EntryProxy<HasErrorFn, kHasError>::Call;
inline constexpr auto& GetErrorCode = SODetails::EntryProxy<GetErrorCodeFn, kGetErrorCode>::Call;

} // namespace TaskApi

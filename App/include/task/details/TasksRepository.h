// The "TasksRepository" interface, the registry of task factories by task
// name, and the "TaskFactory" interface that modules offering named tasks
// implement. Task names are atoms.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdint>

namespace TaskFactoryApi {

constexpr const char* kInterfaceName = "TaskFactory";

enum Entry : uint32_t { kCreateTask = 0 };

// A new task with one reference for the caller.
using CreateTaskFn = int32_t(SL_STDCALL*)(ServiceObject* factory, int32_t taskName, void* userData,
    ServiceObject** task);

template <class Impl>
using Interface = SOImpl::Interface<"TaskFactory", SOImpl::Method<"CreateTask", &Impl::CreateTask>>;

inline constexpr auto& CreateTask = SODetails::EntryProxy<CreateTaskFn, kCreateTask>::Call;

} // namespace TaskFactoryApi

namespace TasksRepositoryApi {

constexpr const char* kServiceName = "TasksRepository";
constexpr const char* kInterfaceName = "TasksRepository";

enum Entry : uint32_t {
    kRegisterTaskFactory = 0,
    kUnRegisterTaskFactory,
    kCreateTask,
};

// 8 when the name has a factory already (the first one stays).
using RegisterTaskFactoryFn = int32_t(SL_STDCALL*)(ServiceObject* repository, int32_t taskName,
    ServiceObject* factory);
// 0 also when the name had no factory.
using UnRegisterTaskFactoryFn = int32_t(SL_STDCALL*)(ServiceObject* repository, int32_t taskName);
// A new task from the name's factory (6 when there is none); the user data
// must not be null.
using CreateTaskFn = int32_t(SL_STDCALL*)(ServiceObject* repository, int32_t taskName, void* userData,
    ServiceObject** task);

template <class Impl>
using Interface = SOImpl::Interface<"TasksRepository",
    SOImpl::Method<"RegisterTaskFactory", &Impl::RegisterTaskFactory>,
    SOImpl::Method<"UnRegisterTaskFactory", &Impl::UnRegisterTaskFactory>,
    SOImpl::Method<"CreateTask", &Impl::CreateTask>>;

inline constexpr auto& RegisterTaskFactory = SODetails::EntryProxy<RegisterTaskFactoryFn, kRegisterTaskFactory>::Call;
inline constexpr auto& UnRegisterTaskFactory =
    SODetails::EntryProxy<UnRegisterTaskFactoryFn, kUnRegisterTaskFactory>::Call;
inline constexpr auto& CreateTask = SODetails::EntryProxy<CreateTaskFn, kCreateTask>::Call;

} // namespace TasksRepositoryApi

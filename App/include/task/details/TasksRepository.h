// The "TasksRepository" interface, the registry of task factories by task
// name, and the "TaskFactory" interface that modules offering named tasks
// implement. Task names are atoms.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>

// CreateTask: a new task with one reference for the caller.
#define TASK_FACTORY_SLOTS(X) X(0, CreateTask, ENTRY, (int32_t taskName, void* userData, ServiceObject** task))

// RegisterTaskFactory answers 8 when the name has a factory already (the
// first one stays); UnRegisterTaskFactory answers 0 also when the name had
// no factory; CreateTask makes a new task from the name's factory (6 when
// there is none), and the user data must not be null.
#define TASKS_REPOSITORY_SLOTS(X)                                                                                      \
    X(0, RegisterTaskFactory, ENTRY, (int32_t taskName, ServiceObject * factory))                                      \
    X(1, UnRegisterTaskFactory, ENTRY, (int32_t taskName))                                                             \
    X(2, CreateTask, ENTRY, (int32_t taskName, void* userData, ServiceObject** task))

namespace TaskFactoryApi {

constexpr const char* kInterfaceName = "TaskFactory";

SO_DECLARE_SLOTS("TaskFactory", TASK_FACTORY_SLOTS)
using Entry = Slot;

} // namespace TaskFactoryApi

namespace TasksRepositoryApi {

constexpr const char* kServiceName = "TasksRepository";
constexpr const char* kInterfaceName = "TasksRepository";

SO_DECLARE_SLOTS("TasksRepository", TASKS_REPOSITORY_SLOTS)
using Entry = Slot;

} // namespace TasksRepositoryApi

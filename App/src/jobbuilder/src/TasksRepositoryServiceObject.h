// The "TasksRepository" service object: checks its arguments and forwards to
// the repository it shares with every other "TasksRepository" object of the
// process.
#pragma once
#include "TasksRepositoryImpl.h"

#include <task/details/FactoryRegistryFront.h>
#include <task/details/TasksRepository.h>

#include <cstdint>
#include <memory>

namespace jobbuilder {

class TasksRepositoryServiceObjectImpl
    : TaskDetails::FactoryRegistryFront<TasksRepositoryImpl, &TasksRepositoryImpl::RegisterTaskFactory,
          &TasksRepositoryImpl::UnRegisterTaskFactory, &TasksRepositoryImpl::CreateTask> {
public:
    using FactoryRegistryFront::FactoryRegistryFront;

    int32_t RegisterTaskFactory(int32_t name, ServiceObject* factory) { return RegisterFactory(name, factory); }
    int32_t UnRegisterTaskFactory(int32_t name) { return UnRegisterFactory(name); }
    int32_t CreateTask(int32_t name, void* userData, ServiceObject** task)
    {
        return CreateFromFactory(name, userData, task);
    }
};

using TasksRepositoryServiceObject =
    SODetails::ServiceObjectCppTheConcrete<TasksRepositoryApi::Interface<TasksRepositoryServiceObjectImpl>,
        TasksRepositoryServiceObjectImpl>;

// The process's repository: made by the first request in the process and
// kept in atom's singleton storage until the program clears it.
std::shared_ptr<TasksRepositoryImpl> ProcessTasksRepository();

} // namespace jobbuilder

// The "TasksRepository" service object: checks its arguments and forwards to
// the repository it shares with every other "TasksRepository" object of the
// process.
#pragma once
#include "TasksRepositoryImpl.h"

#include <task/details/TasksRepository.h>

#include <cstdint>
#include <memory>

namespace jobbuilder {

class TasksRepositoryServiceObjectImpl {
public:
    explicit TasksRepositoryServiceObjectImpl(std::shared_ptr<TasksRepositoryImpl> repository);

    int32_t RegisterTaskFactory(int32_t name, ServiceObject* factory);
    int32_t UnRegisterTaskFactory(int32_t name);
    int32_t CreateTask(int32_t name, void* userData, ServiceObject** task);

private:
    const std::shared_ptr<TasksRepositoryImpl> repository_;
};

using TasksRepositoryServiceObject = SODetails::ServiceObjectCppTheConcrete<
    TasksRepositoryApi::Interface<TasksRepositoryServiceObjectImpl>, TasksRepositoryServiceObjectImpl>;

// The process's repository: made by the first request in the process and
// kept in atom's singleton storage until the program clears it.
std::shared_ptr<TasksRepositoryImpl> ProcessTasksRepository();

} // namespace jobbuilder

/*
 * Keeps task factories by name in a registry that does the locking, lookup and clean-up.
 * Registering and removing pass straight through; creating supplies the call that turns a found
 * factory into a task.
 */
#include "TasksRepositoryImpl.h"

#include <task/details/TasksRepository.h>

#include <utility>

namespace jobbuilder {

TasksRepositoryImpl::TasksRepositoryImpl(int32_t cleanupEvent) : registry_(cleanupEvent) {}

void TasksRepositoryImpl::RegisterTaskFactory(int32_t name, SODetails::BasicServiceObjectPtr factory)
{
    registry_.Register(name, std::move(factory), "TasksRepositoryImpl::RegisterTaskFactory",
        [] { return u"Task factory already exists"; });
}

void TasksRepositoryImpl::UnRegisterTaskFactory(int32_t name)
{
    registry_.Remove(name);
}

void TasksRepositoryImpl::CreateTask(int32_t name, void* userData, ServiceObject** task)
{
    registry_.Create(name, task, "TasksRepositoryImpl::CreateTask", u"Task not found",
        [&](ServiceObject* factory, ServiceObject** made) {
            // The factory is told the name, so one registered under several names can tell which
            // was asked for.
            TaskFactoryApi::CreateTask(factory, name, userData, made);
        });
}

} // namespace jobbuilder

#include "TasksRepositoryImpl.h"

#include <task/details/TasksRepository.h>

#include <service-common/ServiceObjectException.h>

#include <mutex>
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
    constexpr const char* function = "TasksRepositoryImpl::CreateTask";
    // Held while the factory runs: registrations wait for it.
    std::lock_guard lock(registry_.Mutex());
    if (task == nullptr) {
        throw ServiceObjectException(SO_BAD_PARAMETER, u"Bad param", function, __FILE__, __LINE__);
    }
    const SODetails::BasicServiceObjectPtr factory = registry_.Require(name, function, u"Task not found");
    // Received here first, so that a task written by a factory that then
    // fails is released rather than left in the caller's pointer.
    SODetails::BasicServiceObjectPtr made;
    TaskFactoryApi::CreateTask(factory.get(), name, userData, made.Receive());
    if (!made) {
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", function, __FILE__, __LINE__);
    }
    *task = made.Detach();
}

} // namespace jobbuilder

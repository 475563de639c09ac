/*
 * Sits between callers that hold a "TasksRepository" object and the one repository behind them
 * all. Null arguments are answered here with a status; what passes is handed on, and refusals such
 * as a taken or unknown name come from the repository. The repository is made on demand with the
 * clean-up atom, which is resolved at module load and so is ready before any request.
 */
#include "TasksRepositoryServiceObject.h"

#include <service-common/ProcessSingleton.h>

#include <atom/atom.h>

#include <utility>

namespace jobbuilder {
namespace {

// The repository's id in atom's singleton static data ("TREP" in memory order).
constexpr int32_t kRepositoryDataId = 0x50455254;

// Resolved once, when the module is loaded.
const int32_t g_appIsCleaningUp = [] {
    int32_t atom = -1;
    SLGetAtomFromString("AppIsCleaningUp", &atom);
    return atom;
}();

} // namespace

TasksRepositoryServiceObjectImpl::TasksRepositoryServiceObjectImpl(std::shared_ptr<TasksRepositoryImpl> repository)
    : repository_(std::move(repository))
{
}

int32_t TasksRepositoryServiceObjectImpl::RegisterTaskFactory(int32_t name, ServiceObject* factory)
{
    if (factory == nullptr) {
        return SO_BAD_PARAMETER;
    }
    // The repository gets a reference of its own, so the caller may release its factory after
    // registering.
    repository_->RegisterTaskFactory(name, SODetails::BasicServiceObjectPtr::Share(factory));
    return SO_OK;
}

int32_t TasksRepositoryServiceObjectImpl::UnRegisterTaskFactory(int32_t name)
{
    repository_->UnRegisterTaskFactory(name);
    return SO_OK;
}

int32_t TasksRepositoryServiceObjectImpl::CreateTask(int32_t name, void* userData, ServiceObject** task)
{
    if (userData == nullptr || task == nullptr) {
        return SO_BAD_PARAMETER;
    }
    repository_->CreateTask(name, userData, task);
    return SO_OK;
}

std::shared_ptr<TasksRepositoryImpl> ProcessTasksRepository()
{
    return SODetails::ProcessShared<TasksRepositoryImpl, kRepositoryDataId>::Get(
        [] { return std::make_shared<TasksRepositoryImpl>(g_appIsCleaningUp); });
}

} // namespace jobbuilder

#include "CommandsManagerServiceObject.h"

#include "CommandsStackServiceObject.h"

#include <service-common/ProcessSingleton.h>

#include <atom/atom.h>

#include <utility>

namespace actionstack {
namespace {

// The manager's id in atom's singleton static data ("CMGR" in memory order).
constexpr int32_t kManagerDataId = 0x52474D43;

// Resolved once, when the module is loaded.
const int32_t g_appIsCleaningUp = [] {
    int32_t atom = -1;
    SLGetAtomFromString("AppIsCleaningUp", &atom);
    return atom;
}();

} // namespace

CommandsManagerServiceObjectImpl::CommandsManagerServiceObjectImpl(std::shared_ptr<CommandsManagerImpl> manager)
    : manager_(std::move(manager))
{
}

int32_t CommandsManagerServiceObjectImpl::RegisterCommandFactory(int32_t name, ServiceObject* factory)
{
    if (factory == nullptr) {
        return SO_BAD_PARAMETER;
    }
    manager_->RegisterCommandFactory(name, SODetails::BasicServiceObjectPtr::Share(factory));
    return SO_OK;
}

int32_t CommandsManagerServiceObjectImpl::UnRegisterCommandFactory(int32_t name)
{
    manager_->UnRegisterCommandFactory(name);
    return SO_OK;
}

int32_t CommandsManagerServiceObjectImpl::CreateCommand(int32_t name, void* userData, ServiceObject** command)
{
    if (userData == nullptr || command == nullptr) {
        return SO_BAD_PARAMETER;
    }
    manager_->CreateCommand(name, userData, command);
    return SO_OK;
}

int32_t CommandsManagerServiceObjectImpl::CreateCommandsStack(ServiceObject** stack)
{
    if (stack == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *stack = CommandsStackServiceObject::Create().Detach();
    return SO_OK;
}

std::shared_ptr<CommandsManagerImpl> ProcessCommandsManager()
{
    return SODetails::ProcessShared<CommandsManagerImpl, kManagerDataId>::Get(
        [] { return std::make_shared<CommandsManagerImpl>(g_appIsCleaningUp); });
}

} // namespace actionstack

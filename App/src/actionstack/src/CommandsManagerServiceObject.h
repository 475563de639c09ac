// The "CommandsManager" service object: checks its arguments and forwards to
// the manager it shares with every other "CommandsManager" object of the
// process; makes commands stacks.
#pragma once
#include "CommandsManagerImpl.h"

#include <commands-manager/details/CommandsManager.h>
#include <task/details/FactoryRegistryFront.h>

#include <cstdint>
#include <memory>

namespace actionstack {

class CommandsManagerServiceObjectImpl
    : TaskDetails::FactoryRegistryFront<CommandsManagerImpl, &CommandsManagerImpl::RegisterCommandFactory,
          &CommandsManagerImpl::UnRegisterCommandFactory, &CommandsManagerImpl::CreateCommand> {
public:
    using FactoryRegistryFront::FactoryRegistryFront;

    int32_t RegisterCommandFactory(int32_t name, ServiceObject* factory) { return RegisterFactory(name, factory); }
    int32_t UnRegisterCommandFactory(int32_t name) { return UnRegisterFactory(name); }
    int32_t CreateCommand(int32_t name, void* userData, ServiceObject** command)
    {
        return CreateFromFactory(name, userData, command);
    }
    int32_t CreateCommandsStack(ServiceObject** stack);
};

using CommandsManagerServiceObject = SODetails::ServiceObjectCppTheConcrete<
    CommandsManagerApi::Interface<CommandsManagerServiceObjectImpl>, CommandsManagerServiceObjectImpl>;

// The process's manager: made by the first request in the process and kept
// in atom's singleton storage until the program clears it.
std::shared_ptr<CommandsManagerImpl> ProcessCommandsManager();

} // namespace actionstack

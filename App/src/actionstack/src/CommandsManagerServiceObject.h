// The "CommandsManager" service object: checks its arguments and forwards to
// the manager it shares with every other "CommandsManager" object of the
// process; makes commands stacks.
#pragma once
#include "CommandsManagerImpl.h"

#include <commands-manager/details/CommandsManager.h>

#include <cstdint>
#include <memory>

namespace actionstack {

class CommandsManagerServiceObjectImpl {
public:
    explicit CommandsManagerServiceObjectImpl(std::shared_ptr<CommandsManagerImpl> manager);

    int32_t RegisterCommandFactory(int32_t name, ServiceObject* factory);
    int32_t UnRegisterCommandFactory(int32_t name);
    int32_t CreateCommand(int32_t name, void* userData, ServiceObject** command);
    int32_t CreateCommandsStack(ServiceObject** stack);

private:
    const std::shared_ptr<CommandsManagerImpl> manager_;
};

using CommandsManagerServiceObject = SODetails::ServiceObjectCppTheConcrete<
    CommandsManagerApi::Interface<CommandsManagerServiceObjectImpl>, CommandsManagerServiceObjectImpl>;

// The process's manager: made by the first request in the process and kept
// in atom's singleton storage until the program clears it.
std::shared_ptr<CommandsManagerImpl> ProcessCommandsManager();

} // namespace actionstack

// The command that stands in the history for the commands done in one
// transaction. Its do task redoes the members first to last and its undo
// task undoes them last to first, each through the stack; when a member
// fails, the members already handled are put back and the failure passes on.
#pragma once
#include <commands-manager/details/Command.h>

#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace actionstack {

class CommandsStackImpl;

class TransactionCommand {
public:
    TransactionCommand(std::weak_ptr<CommandsStackImpl> stack, std::vector<SODetails::BasicServiceObjectPtr> members);

    // A transaction has neither identifier nor name: 1, nothing written.
    int32_t GetUniqueCommandID(int32_t* id);
    int32_t GetCommandName(int32_t* name);
    // Kind 0 the forward task, kind 1 the backward one (new tasks without name
    // or user data); 1 for other kinds, 3 for a null out pointer.
    int32_t GetCommandTask(int32_t kind, ServiceObject** task);

private:
    struct Members {
        std::weak_ptr<CommandsStackImpl> stack;
        std::vector<SODetails::BasicServiceObjectPtr> commands;
    };
    // Shared with the tasks handed out, which may outlive this command.
    std::shared_ptr<const Members> members_;
};

using TransactionCommandObject =
    SODetails::ServiceObjectCppTheConcrete<CommandApi::Interface<TransactionCommand>, TransactionCommand>;

} // namespace actionstack

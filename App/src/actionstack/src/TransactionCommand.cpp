/*
 * Replays a finished transaction as a single command. The direction is fixed when a task is asked
 * for, and the task captures the shared member list, so it needs the command object no longer.
 * Once run, it locks the weak reference to the stack and steps through the members with the
 * stack's single-command redo or undo. A member that throws ends the walk, and PutBack runs the
 * stack's opposite call on the members before it in walking order.
 */
#include "TransactionCommand.h"

#include "CommandsStackImpl.h"

#include <task/Task.h>

#include <platform/IgnoreError.h>
#include <service-common/ServiceObjectException.h>

#include <exception>
#include <utility>

namespace actionstack {
namespace {

using SODetails::BasicServiceObjectPtr;
using Commands = std::vector<BasicServiceObjectPtr>;

// Puts back the members handled before the one that failed: undoes them
// again after a failed redo, redoes them again after a failed undo.
void PutBack(CommandsStackImpl& stack, const Commands& commands, size_t failed, bool forward)
{
    try {
        if (forward) {
            // The index is tested before it is lowered, so the unsigned value never wraps: failed
            // = 2 undoes member 1, then 0, and failed = 0 undoes nothing.
            for (size_t i = failed; i-- > 0;) {
                stack.UndoOneCommand(commands[i].get());
            }
        } else {
            // An undo comes down from the last member, so those above the failed one are already
            // undone: with 4 members and failed = 1, members 2 and 3 are redone in that order.
            for (size_t i = failed + 1; i < commands.size(); ++i) {
                stack.RedoOneCommand(commands[i].get());
            }
        }
    } catch (...) {
        platform::IgnoreError("a member that cannot be put back ends the compensation (the members after it "
                              "depend on it); the failure that started it is reported");
    }
}

} // namespace

TransactionCommand::TransactionCommand(std::weak_ptr<CommandsStackImpl> stack, Commands members)
    : members_(std::make_shared<const Members>(Members{std::move(stack), std::move(members)}))
{
}

int32_t TransactionCommand::GetUniqueCommandID(int32_t*)
{
    return SO_SUCCESS_1;
}

int32_t TransactionCommand::GetCommandName(int32_t*)
{
    return SO_SUCCESS_1;
}

int32_t TransactionCommand::GetCommandTask(int32_t kind, ServiceObject** task)
{
    if (task == nullptr) {
        return SO_BAD_PARAMETER;
    }
    if (kind != CommandApi::kDoTask && kind != CommandApi::kUndoTask) {
        return SO_SUCCESS_1;
    }
    const bool forward = kind == CommandApi::kDoTask;
    *task = MakeTask([members = members_, forward](ServiceObject*) -> int32_t {
        // The lock keeps the stack alive for the whole run; a task run after the stack is gone
        // fails here before it touches a member.
        std::shared_ptr<CommandsStackImpl> stack = members->stack.lock();
        if (!stack) {
            throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "TransactionCommand::GetCommandTask",
                __FILE__, __LINE__);
        }
        const Commands& commands = members->commands;
        for (size_t step = 0; step < commands.size(); ++step) {
            // With 3 members a redo visits 0, 1, 2 and an undo 2, 1, 0.
            const size_t at = forward ? step : commands.size() - 1 - step;
            try {
                if (forward) {
                    stack->RedoOneCommand(commands[at].get());
                } else {
                    stack->UndoOneCommand(commands[at].get());
                }
            } catch (const ServiceObjectException& error) {
                // Copied before the compensation's calls overwrite the stored
                // error the original may refer to.
                const ServiceObjectException failure = SODetails::OwnedCopy(error);
                PutBack(*stack, commands, at, forward);
                throw failure;
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                PutBack(*stack, commands, at, forward);
                std::rethrow_exception(failure);
            }
        }
        return SO_OK;
    }).Detach();
    return SO_OK;
}

} // namespace actionstack

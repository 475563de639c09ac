/*
 * Adding an edit clears the redo list, so undone commands cannot return after it.
 */
#include "forms/CommandInterface.h"

#include <utility>

namespace Core {

CommandInterface::~CommandInterface() = default;

void CommandInterface::PushCommand(std::shared_ptr<Command> command)
{
    redoCommands_.clear();
    undoCommands_.push_front(std::move(command));
}

} // namespace Core

#include "forms/CommandInterface.h"

#include <utility>

namespace Core {

CommandInterface::~CommandInterface() = default;

void CommandInterface::PushCommand(std::shared_ptr<Command> command)
{
    m_redoCommands.clear();
    m_undoCommands.push_front(std::move(command));
}

} // namespace Core

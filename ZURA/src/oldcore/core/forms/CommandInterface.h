// Core::CommandInterface: the history of undoable edits that a form widget
// and its editable text share. Every widget class derives from it
// virtually, so that a widget object holds one history whatever bases
// bring it in. Commands are recorded newest first; recording a new one
// forgets the commands that were undone.
#pragma once

#include <deque>
#include <memory>

namespace Core {

class CommandInterface {
public:
    // One undoable edit: Do applies it, Undo takes it back.
    class Command {
    public:
        virtual ~Command() = default;
        virtual void Do() = 0;
        virtual void Undo() = 0;
    };

    using CommandList = std::deque<std::shared_ptr<Command>>;

    CommandInterface() = default;
    virtual ~CommandInterface();
    CommandInterface(const CommandInterface&) = delete;
    CommandInterface& operator=(const CommandInterface&) = delete;

    // Empties the redo list and records the command as the newest; the
    // caller runs its Do afterwards.
    void PushCommand(std::shared_ptr<Command> command);

    // Newest first.
    const CommandList& GetUndoCommands() const { return undoCommands_; }
    const CommandList& GetRedoCommands() const { return redoCommands_; }

private:
    CommandList undoCommands_;
    CommandList redoCommands_;
};

} // namespace Core

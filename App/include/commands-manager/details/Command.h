// The "Command" interface: an undoable edit that hands out the tasks which
// perform and reverse it.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>

// GetCommandTask hands out a new task of the kind asked for (CommandApi::TaskKind).
#define COMMAND_SLOTS(X)                                                                                               \
    X(0, GetUniqueCommandID, ENTRY, (int32_t * id))                                                                    \
    X(1, GetCommandName, ENTRY, (int32_t * nameAtom))                                                                  \
    X(2, GetCommandTask, ENTRY, (int32_t kind, ServiceObject * *task))

namespace CommandApi {

constexpr const char* kInterfaceName = "Command";

// The kinds of task GetCommandTask hands out.
enum TaskKind : int32_t {
    kDoTask = 0,   // performs the command (do and redo)
    kUndoTask = 1, // reverses it
};

SO_DECLARE_SLOTS("Command", COMMAND_SLOTS)
using Entry = Slot;

} // namespace CommandApi

// The "CommandsManager" interface, the registry of command factories and the
// maker of commands stacks, and the "CommandFactory" interface that modules
// defining edit commands implement. Command names are atoms.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>

namespace CommandFactoryApi {

constexpr const char* kInterfaceName = "CommandFactory";

// What a factory is told about the command to make; read during the call only.
struct CommandCreationRecord {
    int32_t commandId;   // the identifier the command reports (GetUniqueCommandID)
    int32_t commandName; // the atom of the requested name
    void* userData;      // the caller's user data, unchanged
};

// CreateCommand: a new command with one reference for the caller.
#define COMMAND_FACTORY_SLOTS(X)                                                                                       \
    X(0, CreateCommand, ENTRY, (int32_t commandName, const CommandCreationRecord* record, ServiceObject** command))

SO_DECLARE_SLOTS("CommandFactory", COMMAND_FACTORY_SLOTS)
using Entry = Slot;

} // namespace CommandFactoryApi

namespace CommandsManagerApi {

constexpr const char* kServiceName = "CommandsManager";
constexpr const char* kInterfaceName = "CommandsManager";

// RegisterCommandFactory answers 8 when the name has a factory already (the
// first one stays); UnRegisterCommandFactory 0 also when the name had none;
// CreateCommand makes a new command from the name's factory (6 when there is
// none; the user data must not be null); CreateCommandsStack a new
// "CommandsStack" with one reference for the caller.
#define COMMANDS_MANAGER_SLOTS(X)                                                                                      \
    X(0, RegisterCommandFactory, ENTRY, (int32_t commandName, ServiceObject * factory))                                \
    X(1, UnRegisterCommandFactory, ENTRY, (int32_t commandName))                                                       \
    X(2, CreateCommand, ENTRY, (int32_t commandName, void* userData, ServiceObject** command))                         \
    X(3, CreateCommandsStack, ENTRY, (ServiceObject * *stack))

SO_DECLARE_SLOTS("CommandsManager", COMMANDS_MANAGER_SLOTS)
using Entry = Slot;

} // namespace CommandsManagerApi

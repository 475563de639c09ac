// The commands manager: command factories by command name, each making new
// commands on request, and the identifiers the commands are given. The
// process has one ("CommandsManager" hands every requester an object on the
// same manager), emptied at "AppIsCleaningUp".
#pragma once
#include <task/details/FactoryRegistry.h>

#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>

namespace actionstack {

class CommandsManagerImpl {
public:
    // cleanupEvent: the atom of "AppIsCleaningUp".
    explicit CommandsManagerImpl(int32_t cleanupEvent);

    // 2 for a null factory; 8 "Command factory [<name>] already exists" when
    // the name has one (the first stays).
    void RegisterCommandFactory(int32_t name, SODetails::BasicServiceObjectPtr factory);
    void UnRegisterCommandFactory(int32_t name);
    // A new command from the name's factory, with one reference for the
    // caller, told the next command identifier: 3 for a null out pointer, 6
    // "Command not found", 2 when the factory gives no command, or the
    // factory's own failure. Only a command made uses up an identifier.
    void CreateCommand(int32_t name, void* userData, ServiceObject** command);
    // What "AppIsCleaningUp" does: releases every factory; the identifiers go on.
    void OnAppIsCleaningUp() { registry_.Clear(); }

private:
    TaskDetails::FactoryRegistry registry_;
    // Guarded by the registry's mutex.
    int32_t nextCommandId_ = 1;
};

} // namespace actionstack

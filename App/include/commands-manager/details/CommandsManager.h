// The "CommandsManager" interface, the registry of command factories and the
// maker of commands stacks, and the "CommandFactory" interface that modules
// defining edit commands implement. Command names are atoms.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdint>

namespace CommandFactoryApi {

constexpr const char* kInterfaceName = "CommandFactory";

enum Entry : uint32_t { kCreateCommand = 0 };

// What a factory is told about the command to make; read during the call only.
struct CommandCreationRecord {
    int32_t commandId;   // the identifier the command reports (GetUniqueCommandID)
    int32_t commandName; // the atom of the requested name
    void* userData;      // the caller's user data, unchanged
};

// A new command with one reference for the caller.
using CreateCommandFn = int32_t(SL_STDCALL*)(ServiceObject* factory, int32_t commandName,
    const CommandCreationRecord* record, ServiceObject** command);

template <class Impl>
using Interface = SOImpl::Interface<"CommandFactory", SOImpl::Method<"CreateCommand", &Impl::CreateCommand>>;

inline constexpr auto& CreateCommand = SODetails::EntryProxy<CreateCommandFn, kCreateCommand>::Call;

} // namespace CommandFactoryApi

namespace CommandsManagerApi {

constexpr const char* kServiceName = "CommandsManager";
constexpr const char* kInterfaceName = "CommandsManager";

enum Entry : uint32_t {
    kRegisterCommandFactory = 0,
    kUnRegisterCommandFactory,
    kCreateCommand,
    kCreateCommandsStack,
};

// 8 when the name has a factory already (the first one stays).
using RegisterCommandFactoryFn = int32_t(SL_STDCALL*)(ServiceObject* manager, int32_t commandName,
    ServiceObject* factory);
// 0 also when the name had no factory.
using UnRegisterCommandFactoryFn = int32_t(SL_STDCALL*)(ServiceObject* manager, int32_t commandName);
// A new command from the name's factory (6 when there is none); the user
// data must not be null.
using CreateCommandFn = int32_t(SL_STDCALL*)(ServiceObject* manager, int32_t commandName, void* userData,
    ServiceObject** command);
// A new "CommandsStack" with one reference for the caller.
using CreateCommandsStackFn = int32_t(SL_STDCALL*)(ServiceObject* manager, ServiceObject** stack);

template <class Impl>
using Interface = SOImpl::Interface<"CommandsManager",
    SOImpl::Method<"RegisterCommandFactory", &Impl::RegisterCommandFactory>,
    SOImpl::Method<"UnRegisterCommandFactory", &Impl::UnRegisterCommandFactory>,
    SOImpl::Method<"CreateCommand", &Impl::CreateCommand>,
    SOImpl::Method<"CreateCommandsStack", &Impl::CreateCommandsStack>>;

inline constexpr auto& RegisterCommandFactory =
    SODetails::EntryProxy<RegisterCommandFactoryFn, kRegisterCommandFactory>::Call;
inline constexpr auto& UnRegisterCommandFactory =
    SODetails::EntryProxy<UnRegisterCommandFactoryFn, kUnRegisterCommandFactory>::Call;
inline constexpr auto& CreateCommand = SODetails::EntryProxy<CreateCommandFn, kCreateCommand>::Call;
inline constexpr auto& CreateCommandsStack = SODetails::EntryProxy<CreateCommandsStackFn, kCreateCommandsStack>::Call;

} // namespace CommandsManagerApi

// Compiled as it is with the tests, and once per planted fault and interface
// by the typed_slots_commands_*_reject_* tests, which expect the compiler to
// refuse it: a call with an argument of another type or a missing argument,
// and a service whose member (or event list) does not take the parameters
// its slot declares, for "Command", "CommandFactory", "CommandsManager" and
// "CommandsStack".
#include <commands-manager/details/Command.h>
#include <commands-manager/details/CommandsManager.h>
#include <commands-manager/details/CommandsStack.h>

namespace commands_slots_probe {

using CommandFactoryApi::CommandCreationRecord;

#if defined(PLANT_IN_COMMAND) && defined(PLANT_WRONG_SERVER_MEMBER)
using Kind = uint32_t;
#else
using Kind = int32_t;
#endif
#if defined(PLANT_IN_COMMAND_FACTORY) && defined(PLANT_WRONG_SERVER_MEMBER)
using Record = CommandCreationRecord*;
#else
using Record = const CommandCreationRecord*;
#endif
#if defined(PLANT_IN_COMMANDS_MANAGER) && defined(PLANT_WRONG_SERVER_MEMBER)
using Name = uint32_t;
#else
using Name = int32_t;
#endif
#if defined(PLANT_IN_COMMANDS_STACK) && defined(PLANT_WRONG_SERVER_MEMBER)
// The size event's list carries signed counts.
using SizeList = SOEvent::SubscriberList<int32_t, int32_t>;
#else
using SizeList = CommandsStackApi::SizeEventList;
#endif

// The bodies only return 0; what matters is that the parameters match the slots. Kind is the one
// that varies: int32_t fits GetCommandTask, and the planted uint32_t does not.
struct CommandImpl {
    int32_t GetUniqueCommandID(int32_t*) { return 0; }
    int32_t GetCommandName(int32_t*) { return 0; }
    int32_t GetCommandTask(Kind, ServiceObject**) { return 0; }
};
// The planted Record drops the const, so the member would ask for a writable record while its slot
// passes a read-only one.
struct FactoryImpl {
    int32_t CreateCommand(int32_t, Record, ServiceObject**) { return 0; }
};
// Name is used in RegisterCommandFactory alone, so a planted fault touches one slot and the other
// three keep their right types.
struct ManagerImpl {
    int32_t RegisterCommandFactory(Name, ServiceObject*) { return 0; }
    int32_t UnRegisterCommandFactory(int32_t) { return 0; }
    int32_t CreateCommand(int32_t, void*, ServiceObject**) { return 0; }
    int32_t CreateCommandsStack(ServiceObject**) { return 0; }
};
// Has a member for each method of the stack and a list for each of its three events. Here the
// planted fault sits in an event, not in a method: OnSizeChanged gets signed counts where the
// interface declares its own list type.
struct StackImpl {
    int32_t Do(int32_t, void*, ServiceObject**) { return 0; }
    int32_t DoAsync(int32_t, void*, ServiceObject**) { return 0; }
    int32_t DoAsyncEx(int32_t, void*, ServiceObject*, ServiceObject**) { return 0; }
    int32_t BeginCommandTransaction() { return 0; }
    int32_t EndCommandTransaction() { return 0; }
    int32_t Undo() { return 0; }
    int32_t Redo() { return 0; }
    int32_t ExecuteTask(int32_t, void*, ServiceObject**) { return 0; }
    int32_t ExecuteTaskAsync(int32_t, void*, ServiceObject**) { return 0; }
    int32_t ExecuteTaskAsyncWithCompletionHandler(int32_t, void*, ServiceObject*, ServiceObject**) { return 0; }
    int32_t Execute(ServiceObject*) { return 0; }
    int32_t ExecuteAsync(ServiceObject*, ServiceObject**) { return 0; }
    int32_t ExecuteAsyncEx(ServiceObject*, ServiceObject*, ServiceObject**) { return 0; }
    int32_t Clear() { return 0; }
    int32_t GetExecuteNotification(ServiceObject**) { return 0; }
    int32_t GetProgressNotification(ServiceObject**) { return 0; }
    int32_t GetStackSize(uint32_t*, uint32_t*) { return 0; }
    CommandsStackApi::CommandEventList OnBeforeCommand;
    CommandsStackApi::CommandEventList OnAfterCommand;
    SizeList OnSizeChanged;
};

using CommandObject = SODetails::ServiceObjectCppTheConcrete<CommandApi::Interface<CommandImpl>, CommandImpl>;
using FactoryObject = SODetails::ServiceObjectCppTheConcrete<CommandFactoryApi::Interface<FactoryImpl>, FactoryImpl>;
using ManagerObject = SODetails::ServiceObjectCppTheConcrete<CommandsManagerApi::Interface<ManagerImpl>, ManagerImpl>;
using StackObject = SODetails::ServiceObjectCppTheConcrete<CommandsStackApi::Interface<StackImpl>, StackImpl>;
// The table built from the implementation must be as large as the interface's header says, so a
// slot added or dropped on one side alone stops the build.
static_assert(CommandObject::Interface::tableSize == CommandApi::kTableSize);
static_assert(FactoryObject::Interface::tableSize == CommandFactoryApi::kTableSize);
static_assert(ManagerObject::Interface::tableSize == CommandsManagerApi::kTableSize);
static_assert(StackObject::Interface::tableSize == CommandsStackApi::kTableSize);

// Makes one call per interface. Each choice depends on both the interface macro and the fault
// macro, so a planted fault alters one call and leaves the other three correct; a refusal then
// comes from that call. With no macro defined, the correct branches are compiled.
void Calls(ServiceObject* object, void* userData)
{
    const CommandCreationRecord record{1, 2, userData};
    ServiceObject* made = nullptr;
    uint32_t undo = 0;
    uint32_t redo = 0;
#if defined(PLANT_IN_COMMAND) && defined(PLANT_WRONG_ARGUMENT)
    // The address of userData is a void**, which does not convert to the ServiceObject** that
    // receives the task.
    CommandApi::GetCommandTask(object, CommandApi::kUndoTask, &userData);
#elif defined(PLANT_IN_COMMAND) && defined(PLANT_MISSING_ARGUMENT)
    // The kind is left out.
    CommandApi::GetCommandTask(object, &made);
#else
    CommandApi::GetCommandTask(object, CommandApi::kUndoTask, &made);
#endif
#if defined(PLANT_IN_COMMAND_FACTORY) && defined(PLANT_WRONG_ARGUMENT)
    // Passes the bare user data instead of the record; C++ does not convert a void* to a record
    // pointer implicitly.
    CommandFactoryApi::CreateCommand(object, 2, userData, &made);
#elif defined(PLANT_IN_COMMAND_FACTORY) && defined(PLANT_MISSING_ARGUMENT)
    // The out pointer for the command is left out.
    CommandFactoryApi::CreateCommand(object, 2, &record);
#else
    CommandFactoryApi::CreateCommand(object, 2, &record, &made);
#endif
#if defined(PLANT_IN_COMMANDS_MANAGER) && defined(PLANT_WRONG_ARGUMENT)
    // Passes the object pointer itself where its address is needed.
    CommandsManagerApi::CreateCommandsStack(object, made);
#elif defined(PLANT_IN_COMMANDS_MANAGER) && defined(PLANT_MISSING_ARGUMENT)
    // Planted in CreateCommand, not in the call of the correct branch: its last argument, the out
    // pointer, is left out.
    CommandsManagerApi::CreateCommand(object, 2, userData);
#else
    CommandsManagerApi::CreateCommandsStack(object, &made);
#endif
#if defined(PLANT_IN_COMMANDS_STACK) && defined(PLANT_WRONG_ARGUMENT)
    // The redo count needs a uint32_t*, and &made is a ServiceObject**.
    CommandsStackApi::GetStackSize(object, &undo, &made);
#elif defined(PLANT_IN_COMMANDS_STACK) && defined(PLANT_MISSING_ARGUMENT)
    // The pointer for the redo count is left out.
    CommandsStackApi::GetStackSize(object, &undo);
#else
    CommandsStackApi::GetStackSize(object, &undo, &redo);
#endif
    (void)redo;
}

// Creates one object of each kind, so that the compiler has to build the four service classes from
// the members above and not just name them.
ServiceObject* MakeAll()
{
    CommandObject::Create().Detach();
    FactoryObject::Create().Detach();
    ManagerObject::Create().Detach();
    return StackObject::Create().Detach();
}

} // namespace commands_slots_probe

// The "CommandsStack" service object: checks the arguments of each entry,
// forwards to its stack, and raises the stack's notifications as its three
// events.
#pragma once
#include "CommandsStackImpl.h"

#include <commands-manager/details/CommandsStack.h>

#include <cstdint>
#include <memory>

namespace actionstack {

class CommandsStackServiceObjectImpl {
public:
    // Makes the stack, which obtains its executer; a failure there is raised.
    CommandsStackServiceObjectImpl();
    void AttachServiceObject(ServiceObject* self);

    int32_t Do(int32_t name, void* userData, ServiceObject** holder);
    int32_t DoAsync(int32_t name, void* userData, ServiceObject** future);
    int32_t DoAsyncEx(int32_t name, void* userData, ServiceObject* handler, ServiceObject** future);
    int32_t BeginCommandTransaction();
    int32_t EndCommandTransaction();
    int32_t Undo();
    int32_t Redo();
    int32_t ExecuteTask(int32_t name, void* userData, ServiceObject** holder);
    int32_t ExecuteTaskAsync(int32_t name, void* userData, ServiceObject** future);
    int32_t ExecuteTaskAsyncWithCompletionHandler(int32_t name, void* userData, ServiceObject* handler,
        ServiceObject** future);
    int32_t Execute(ServiceObject* task);
    int32_t ExecuteAsync(ServiceObject* task, ServiceObject** future);
    int32_t ExecuteAsyncEx(ServiceObject* task, ServiceObject* handler, ServiceObject** future);
    int32_t Clear();
    int32_t GetExecuteNotification(ServiceObject** notification);
    int32_t GetProgressNotification(ServiceObject** notification);
    int32_t GetStackSize(uint32_t* undoCount, uint32_t* redoCount);

    // The lists exist before the stack, whose callbacks raise them.
    CommandsStackApi::CommandEventList OnBeforeCommand;
    CommandsStackApi::CommandEventList OnAfterCommand;
    CommandsStackApi::SizeEventList OnSizeChanged;

private:
    // One of the executer's two notification getters, with the caller's out pointer.
    int32_t GetExecuterNotification(int32_t (*get)(ServiceObject* executer, ServiceObject** notification),
        ServiceObject** notification);

    const std::shared_ptr<CommandsStackImpl> stack_;
};

using CommandsStackServiceObject = SODetails::ServiceObjectCppTheConcrete<
    CommandsStackApi::Interface<CommandsStackServiceObjectImpl>, CommandsStackServiceObjectImpl>;

} // namespace actionstack

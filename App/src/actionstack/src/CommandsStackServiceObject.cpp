/*
 * Puts a service object in front of a CommandsStackImpl: each method checks the pointers it cannot
 * do without, forwards to the stack and answers SO_OK once the stack's method returns. In the
 * other direction, the constructor gives the stack three callbacks that raise this object's
 * events. The stack is shared, because pending asynchronous steps hold it too, and
 * AttachServiceObject ties the callbacks to this object's lifetime.
 */
#include "CommandsStackServiceObject.h"

#include <task/details/TaskExecuter.h>

namespace actionstack {
namespace {

using SODetails::BasicServiceObjectPtr;

// Raises a command event with the command and the task held for the call.
void RaiseCommandEvent(CommandsStackApi::CommandEventList& list, int32_t action, ServiceObject* command,
    ServiceObject* task)
{
    const BasicServiceObjectPtr heldCommand = BasicServiceObjectPtr::Share(command);
    const BasicServiceObjectPtr heldTask = BasicServiceObjectPtr::Share(task);
    list.Raise(action, command, task);
}

} // namespace

// The callbacks capture a plain this. That holds because the stack, once it has an owner attached,
// calls them only while it can hold a reference to that owner.
CommandsStackServiceObjectImpl::CommandsStackServiceObjectImpl()
    : stack_(std::make_shared<CommandsStackImpl>(
        [this](int32_t action, ServiceObject* command, ServiceObject* task) {
            RaiseCommandEvent(OnBeforeCommand, action, command, task);
        },
        [this](int32_t action, ServiceObject* command, ServiceObject* task) {
            RaiseCommandEvent(OnAfterCommand, action, command, task);
        },
        [this](uint32_t undoCount, uint32_t redoCount) { OnSizeChanged.Raise(undoCount, redoCount); }))
{
}

// Needed before the first operation: until then pending steps hold no reference to this object.
// The stack stores the owner weakly, since this object owns the stack and a strong reference would
// be a cycle.
void CommandsStackServiceObjectImpl::AttachServiceObject(ServiceObject* self)
{
    stack_->AttachOwner(self);
}

// The holder may be null; the stack then skips fetching the result.
int32_t CommandsStackServiceObjectImpl::Do(int32_t name, void* userData, ServiceObject** holder)
{
    if (userData == nullptr) {
        return SO_BAD_PARAMETER;
    }
    stack_->Do(name, userData, holder);
    return SO_OK;
}

int32_t CommandsStackServiceObjectImpl::DoAsync(int32_t name, void* userData, ServiceObject** future)
{
    if (userData == nullptr) {
        return SO_BAD_PARAMETER;
    }
    stack_->DoAsync(name, userData, future);
    return SO_OK;
}

int32_t CommandsStackServiceObjectImpl::DoAsyncEx(int32_t name, void* userData, ServiceObject* handler,
    ServiceObject** future)
{
    if (userData == nullptr) {
        return SO_BAD_PARAMETER;
    }
    stack_->DoAsyncEx(name, userData, handler, future);
    return SO_OK;
}

// The calling thread keeps the queue lock after the return, so the matching end must come from the
// same thread.
int32_t CommandsStackServiceObjectImpl::BeginCommandTransaction()
{
    stack_->BeginCommandTransaction();
    return SO_OK;
}

int32_t CommandsStackServiceObjectImpl::EndCommandTransaction()
{
    stack_->EndCommandTransaction();
    return SO_OK;
}

// Answers SO_OK also with nothing to undo, and for an asynchronous entry as soon as its undo has
// started.
int32_t CommandsStackServiceObjectImpl::Undo()
{
    stack_->Undo();
    return SO_OK;
}

int32_t CommandsStackServiceObjectImpl::Redo()
{
    stack_->Redo();
    return SO_OK;
}

int32_t CommandsStackServiceObjectImpl::ExecuteTask(int32_t name, void* userData, ServiceObject** holder)
{
    if (userData == nullptr) {
        return SO_BAD_PARAMETER;
    }
    stack_->ExecuteTask(name, userData, holder);
    return SO_OK;
}

int32_t CommandsStackServiceObjectImpl::ExecuteTaskAsync(int32_t name, void* userData, ServiceObject** future)
{
    // The null check on the user data is left to the method called here.
    return ExecuteTaskAsyncWithCompletionHandler(name, userData, nullptr, future);
}

int32_t CommandsStackServiceObjectImpl::ExecuteTaskAsyncWithCompletionHandler(int32_t name, void* userData,
    ServiceObject* handler, ServiceObject** future)
{
    if (userData == nullptr) {
        return SO_BAD_PARAMETER;
    }
    stack_->ExecuteTaskAsync(name, userData, handler, future);
    return SO_OK;
}

int32_t CommandsStackServiceObjectImpl::Execute(ServiceObject* task)
{
    if (task == nullptr) {
        return SO_BAD_PARAMETER;
    }
    stack_->Execute(task);
    return SO_OK;
}

int32_t CommandsStackServiceObjectImpl::ExecuteAsync(ServiceObject* task, ServiceObject** future)
{
    return ExecuteAsyncEx(task, nullptr, future);
}

int32_t CommandsStackServiceObjectImpl::ExecuteAsyncEx(ServiceObject* task, ServiceObject* handler,
    ServiceObject** future)
{
    if (task == nullptr) {
        return SO_BAD_PARAMETER;
    }
    stack_->ExecuteAsync(task, handler, future);
    return SO_OK;
}

// SO_OK may mean that the clear is only requested, when another thread's operation holds the
// stack.
int32_t CommandsStackServiceObjectImpl::Clear()
{
    stack_->Clear();
    return SO_OK;
}

int32_t CommandsStackServiceObjectImpl::GetExecuteNotification(ServiceObject** notification)
{
    return GetExecuterNotification(&TaskExecuterApi::GetExecuteNotification, notification);
}

int32_t CommandsStackServiceObjectImpl::GetProgressNotification(ServiceObject** notification)
{
    return GetExecuterNotification(&TaskExecuterApi::GetProgressNotification, notification);
}

// The two notification getters differ only in the executer entry passed as get. The local
// reference keeps the executer alive during that call, and without an executer the out pointer is
// left unwritten.
int32_t CommandsStackServiceObjectImpl::GetExecuterNotification(
    int32_t (*get)(ServiceObject* executer, ServiceObject** notification), ServiceObject** notification)
{
    if (notification == nullptr) {
        return SO_BAD_PARAMETER;
    }
    const BasicServiceObjectPtr executer = stack_->Executer();
    if (!executer) {
        return SO_SUCCESS_1;
    }
    get(executer.get(), notification);
    return SO_OK;
}

int32_t CommandsStackServiceObjectImpl::GetStackSize(uint32_t* undoCount, uint32_t* redoCount)
{
    // Both pointers are required, as the stack writes through them unchecked.
    if (undoCount == nullptr || redoCount == nullptr) {
        return SO_BAD_PARAMETER;
    }
    stack_->GetStackSize(undoCount, redoCount);
    return SO_OK;
}

} // namespace actionstack

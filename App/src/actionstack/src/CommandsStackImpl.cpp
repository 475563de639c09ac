/*
 * Runs commands and plain tasks one at a time and keeps finished commands in history_, where
 * cursor_ parts what can be undone from what can be redone. A command operation takes a Guard from
 * TryLockQueue, gets its task, raises the before event and runs the task on the executer. Its
 * completion step then updates the history, raises the after event and runs a postponed clear.
 * Asynchronous operations carry their state to that step in a shared CompletionContext, whose
 * guard keeps the queue lock taken meanwhile. historyMutex_ covers just the short accesses to the
 * history; no callback or task runs under it.
 */
#include "CommandsStackImpl.h"

#include "CompletionHandlerImpl.h"
#include "TransactionCommand.h"

#include <commands-manager/details/Command.h>
#include <commands-manager/details/CommandsManager.h>
#include <commands-manager/details/CommandsStack.h>
#include <platform/IgnoreError.h>
#include <task/Task.h>
#include <task/details/TaskExecuter.h>
#include <task/details/TasksRepository.h>

#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>

#include <iterator>
#include <utility>

namespace actionstack {
namespace {

using SODetails::BasicServiceObjectPtr;
using namespace CommandsStackApi;

// Raised for a busy stack and for an asynchronous command asked for inside a transaction.
constexpr int32_t kRefusedInThisState = 7;

// The noreturn attribute lets TryLockQueue end in this call without returning a guard. The line
// comes from the caller, so that the exception points at the place of the failure and not at this
// helper.
[[noreturn]] void Raise(int32_t code, const char16_t* message, const char* function, int32_t line)
{
    throw ServiceObjectException(code, message, function, __FILE__, line);
}

// A service by name; one that the provider gives without an object is "Not
// initialized" for the caller.
BasicServiceObjectPtr QueryService(const char* name, const char* function)
{
    BasicServiceObjectPtr service = SP::QueryServiceObject(name);
    if (!service) {
        Raise(SO_NOT_INITIALIZED, u"Not initialized", function, __LINE__);
    }
    return service;
}

// An empty command is passed on as it is, because GetTaskFromCommand refuses it. CreateTask has to
// check for itself: its result goes straight to the executer.
BasicServiceObjectPtr CreateCommand(int32_t name, void* userData)
{
    BasicServiceObjectPtr manager = QueryService(CommandsManagerApi::kServiceName, "CreateCommand");
    BasicServiceObjectPtr command;
    CommandsManagerApi::CreateCommand(manager.get(), name, userData, command.Receive());
    return command;
}

BasicServiceObjectPtr CreateTask(int32_t name, void* userData)
{
    BasicServiceObjectPtr repository = QueryService(TasksRepositoryApi::kServiceName, "CreateTask");
    BasicServiceObjectPtr task;
    TasksRepositoryApi::CreateTask(repository.get(), name, userData, task.Receive());
    if (!task) {
        Raise(SO_NOT_INITIALIZED, u"Not initialized", "CreateTask", __LINE__);
    }
    return task;
}

BasicServiceObjectPtr CreateTaskExecuter()
{
    BasicServiceObjectPtr factory = QueryService(TaskExecuterFactoryApi::kServiceName, "CreateTaskExecuter");
    BasicServiceObjectPtr executer;
    TaskExecuterFactoryApi::CreateExecuter(factory.get(), executer.Receive());
    if (!executer) {
        Raise(SO_NOT_INITIALIZED, u"Not initialized", "CreateTaskExecuter", __LINE__);
    }
    return executer;
}

// The command's task of the kind (0 do and redo, 1 undo).
BasicServiceObjectPtr GetTaskFromCommand(ServiceObject* command, int32_t kind)
{
    constexpr const char* function = "GetTaskFromCommand";
    if (command == nullptr) {
        Raise(SO_NOT_INITIALIZED, u"Not initialized", function, __LINE__);
    }
    // A command whose slot for GetCommandTask is null is refused here, before the slot is called.
    if (SODetails::EntryAt<CommandApi::GetCommandTaskFn>(command, CommandApi::kGetCommandTask) == nullptr) {
        Raise(SO_SUCCESS_1, u"Can't get task from command", function, __LINE__);
    }
    BasicServiceObjectPtr task;
    const int32_t status = CommandApi::GetCommandTask(command, kind, task.Receive());
    if (status != SO_OK) {
        Raise(status, u"Can't get task from command", function, __LINE__);
    }
    if (!task) {
        Raise(SO_NOT_INITIALIZED, u"Not initialized", function, __LINE__);
    }
    return task;
}

// The task's outcome; 4 (never recorded) for a task that cannot tell it.
int32_t ReadErrorCode(ServiceObject* task)
{
    int32_t code = TASK_NOT_RUN;
    TaskApi::GetErrorCode(task, &code);
    return code;
}

} // namespace

// One holding of the queue lock, shared by reference counting: the guard that
// took the lock gives it back when its last reference goes, on whichever
// thread that happens.
class CommandsStackImpl::GuardLock {
public:
    // Three outcomes: a free lock gives acquired and owned; a lock this thread holds already gives
    // owned only; a lock of another thread gives neither. Nothing waits in any of them.
    explicit GuardLock(CommandsStackImpl& stack) : stack_(stack)
    {
        const std::thread::id self = std::this_thread::get_id();
        uint8_t expected = 0;
        if (stack_.locked_.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
            acquired_ = true;
            stack_.lockOwner_.store(self, std::memory_order_release);
        }
        // Settled once, at construction. The last reference to an asynchronous operation's guard
        // may go on a worker, whose id differs from lockOwner_, and the destructor must still give
        // the lock back there.
        ownedByCurrentThread_ = stack_.lockOwner_.load(std::memory_order_acquire) == self;
    }
    ~GuardLock()
    {
        if (acquired_ && ownedByCurrentThread_) {
            stack_.ReleaseQueueLock();
        }
    }
    GuardLock(const GuardLock&) = delete;
    GuardLock& operator=(const GuardLock&) = delete;

    bool Acquired() const { return acquired_; }
    bool OwnedByCurrentThread() const { return ownedByCurrentThread_; }

private:
    CommandsStackImpl& stack_;
    bool acquired_ = false;
    bool ownedByCurrentThread_ = false;
};

CommandsStackImpl::CommandsStackImpl(CommandCallback beforeCommand, CommandCallback afterCommand,
    SizeCallback sizeChanged)
    : executer_(CreateTaskExecuter()), beforeCommand_(std::move(beforeCommand)),
      afterCommand_(std::move(afterCommand)), sizeChanged_(std::move(sizeChanged))
{
}

CommandsStackImpl::~CommandsStackImpl()
{
    // An open transaction is dropped without an entry; giving back its lock
    // must not start a deferred clear on a stack that is going away.
    {
        std::lock_guard lock(historyMutex_);
        pendingClear_ = false;
    }
    // Has to happen here and not in the member destruction: giving the lock back locks
    // historyMutex_, which is declared after transactionGuard_ and so would be destroyed before
    // it.
    transactionGuard_.reset();
}

void CommandsStackImpl::AttachOwner(ServiceObject* owner)
{
    owner_ = SODetails::ServiceObjectWeakReference(owner);
    ownerAttached_ = true;
}

// Gives a guard in two cases: the lock was free, or the calling thread has a transaction open. An
// event handler that calls back into the stack outside a transaction runs on the owning thread but
// did not acquire the lock, so it gets 7 like a foreign thread.
CommandsStackImpl::Guard CommandsStackImpl::TryLockQueue()
{
    Guard guard = std::make_shared<GuardLock>(*this);
    if (guard->OwnedByCurrentThread()) {
        // Inside a transaction every operation of its thread shares its lock.
        if (transactionGuard_) {
            return transactionGuard_;
        }
        if (guard->Acquired()) {
            return guard;
        }
    }
    Raise(kRefusedInThisState, u"Command stack is busy", "CommandsStackImpl::TryLockQueue", __LINE__);
}

void CommandsStackImpl::ReleaseQueueLock()
{
    // The owner is wiped before the byte is freed. In the other order a second thread could take
    // the lock and store its id, only to have it overwritten with the empty one.
    lockOwner_.store(std::thread::id(), std::memory_order_release);
    locked_.exchange(0, std::memory_order_acq_rel);
    RunPendingClearIfFree();
}

// A Clear that found the lock held leaves a pending clear for the holder's
// completion step. When that step has already passed, the clear would wait
// for some later operation; so whoever gives the lock back, and the Clear
// itself after leaving its request, runs it when the lock is free.
void CommandsStackImpl::RunPendingClearIfFree()
{
    // Loops because another Clear may leave its request while this pass holds the lock; its own
    // attempt then fails, and the next pass here finds the flag set again.
    for (;;) {
        {
            std::lock_guard lock(historyMutex_);
            if (!pendingClear_) {
                return;
            }
        }
        // The byte is taken directly and not through a GuardLock, whose destructor calls
        // ReleaseQueueLock and would come back into this function.
        uint8_t expected = 0;
        if (!locked_.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
            return; // the holder runs it when it gives the lock back
        }
        lockOwner_.store(std::this_thread::get_id(), std::memory_order_release);
        // This can run inside the destructor of GuardLock, which is implicitly noexcept: an
        // exception leaving it would end the process.
        try {
            RunPendingClear();
        } catch (...) {
            platform::IgnoreError("the history is empty already; a subscriber's failure must not keep the stack "
                                  "locked");
        }
        lockOwner_.store(std::thread::id(), std::memory_order_release);
        locked_.exchange(0, std::memory_order_acq_rel);
    }
}

// Uses shared_from_this, so the stack must already be owned by a shared_ptr. The context's stack
// reference matters because GuardLock keeps only a plain reference to the stack it unlocks.
CommandsStackImpl::Context CommandsStackImpl::MakeContext(BasicServiceObjectPtr command, Guard guard)
{
    auto context = std::make_shared<CompletionContext>();
    context->stack = shared_from_this();
    context->owner = owner_.Lock();
    context->command = std::move(command);
    context->guard = std::move(guard);
    return context;
}

void CommandsStackImpl::RaiseCommandEvent(const CommandCallback& callback, int32_t action, ServiceObject* command,
    ServiceObject* task)
{
    // The events belong to the owner: once it is gone nobody can hear them.
    BasicServiceObjectPtr alive = owner_.Lock();
    // Before AttachOwner the callbacks are called without this check. Afterwards alive holds the
    // owner until the callback returns, so a release on another thread cannot destroy it halfway.
    if (ownerAttached_ && !alive) {
        return;
    }
    callback(action, command, task);
}

void CommandsStackImpl::RaiseSizeChanged(uint32_t undoCount, uint32_t redoCount)
{
    BasicServiceObjectPtr alive = owner_.Lock();
    if (ownerAttached_ && !alive) {
        return;
    }
    sizeChanged_(undoCount, redoCount);
}

void CommandsStackImpl::RunTask(ServiceObject* task)
{
    TaskExecuterApi::ExecuteTask(executer_.get(), task);
}

// The handler's lambda shares the context, so the queue lock stays taken after the starting method
// has returned. lockOwner_ still names the starting thread while the worker runs: a Clear from
// that thread empties the history at once, while other operations from it get 7.
void CommandsStackImpl::StartAsync(ServiceObject* task, const Context& context, Step step,
    ServiceObject* callerHandler, ServiceObject** future)
{
    BasicServiceObjectPtr handler = CompletionHandlerObject::Create(
        [context, step](BasicServiceObjectPtr finished) { (context->stack.get()->*step)(*context, finished.get()); },
        BasicServiceObjectPtr::Share(callerHandler));
    TaskExecuterApi::ExecuteTaskAsyncWithCompletionHandler(executer_.get(), task, handler.get(), future);
}

// A failure before the task runs leaves the history as it was, and unwinding the guard frees the
// lock. DoCompleted drops only the context's reference to the guard; the local one keeps the stack
// locked until the result holder has been fetched.
void CommandsStackImpl::Do(int32_t name, void* userData, ServiceObject** holder)
{
    const Guard guard = TryLockQueue();
    BasicServiceObjectPtr command = CreateCommand(name, userData);
    BasicServiceObjectPtr task = GetTaskFromCommand(command.get(), CommandApi::kDoTask);
    RaiseCommandEvent(beforeCommand_, kActionDo, command.get(), task.get());
    const Context context = MakeContext(command, guard);
    RunTask(task.get());
    DoCompleted(*context, task.get(), false);
    if (holder != nullptr) {
        TaskApi::GetResultHolder(task.get(), holder);
    }
}

void CommandsStackImpl::DoAsync(int32_t name, void* userData, ServiceObject** future)
{
    DoAsyncCommand(name, userData, nullptr, future, "CommandsStackImpl::DoAsync");
}

void CommandsStackImpl::DoAsyncEx(int32_t name, void* userData, ServiceObject* handler, ServiceObject** future)
{
    DoAsyncCommand(name, userData, handler, future, "CommandsStackImpl::DoAsyncEx");
}

void CommandsStackImpl::DoAsyncCommand(int32_t name, void* userData, ServiceObject* handler, ServiceObject** future,
    const char* function)
{
    const Guard guard = TryLockQueue();
    // Read only after TryLockQueue has succeeded, since transactionGuard_ belongs to the holder of
    // the lock. A command finished on a worker would otherwise add itself to transactionList_,
    // which only the transaction's thread may change.
    if (transactionGuard_) {
        Raise(kRefusedInThisState, u"Can't use async commands while in a transaction", function, __LINE__);
    }
    BasicServiceObjectPtr command = CreateCommand(name, userData);
    BasicServiceObjectPtr task = GetTaskFromCommand(command.get(), CommandApi::kDoTask);
    RaiseCommandEvent(beforeCommand_, kActionDo, command.get(), task.get());
    StartAsync(task.get(), MakeContext(command, guard), &CommandsStackImpl::AsyncDoCompleted, handler, future);
}

// Each completion step gives back the operation's hold on the lock when it
// ends, also when it fails.
struct CommandsStackImpl::StepEnd {
    CompletionContext& context;
    // Waiting for the context to be destroyed would not do: the handler's lambda shares it and may
    // outlive the step, and the stack would stay locked that long.
    ~StepEnd() { context.guard.reset(); }
};

// A task that did not end with SO_OK is not recorded, yet its after event is raised. For a
// recorded command outside a transaction the size event comes before the after event;
// MoveCompleted raises them the other way round. The async flag picks the name in the error and is
// stored in the entry, so that undo runs the same way.
void CommandsStackImpl::DoCompleted(CompletionContext& context, ServiceObject* task, bool async)
{
    const StepEnd end{context};
    if (task == nullptr) {
        Raise(SO_BAD_PARAMETER, u"Bad param", async ? "CommandsStackImpl::DoAsync" : "CommandsStackImpl::Do",
            __LINE__);
    }
    if (ReadErrorCode(task) == SO_OK) {
        RecordCommand(async, context.command);
    }
    RaiseCommandEvent(afterCommand_, kActionDo, context.command.get(), task);
    RunPendingClear();
}

void CommandsStackImpl::Undo()
{
    MoveInHistory(kActionUndo);
}

void CommandsStackImpl::Redo()
{
    MoveInHistory(kActionRedo);
}

// Only picks the entry and starts its task; the cursor moves in MoveCompleted, once the task has
// succeeded. An asynchronous entry is merely started here, so the call returns before the step is
// finished, and the context's guard keeps the stack locked until then.
void CommandsStackImpl::MoveInHistory(int32_t action)
{
    const Guard guard = TryLockQueue();
    const bool undo = action == kActionUndo;
    HistoryEntry entry;
    {
        std::lock_guard lock(historyMutex_);
        // With three entries and the cursor at 2, undo takes entry 1 and redo takes entry 2. At
        // either end the call returns quietly, without a task or an event.
        if (undo ? cursor_ == 0 : cursor_ >= history_.size()) {
            return;
        }
        // Copied, so that the command stays alive if a Clear empties the history while its task
        // runs.
        entry = history_[undo ? cursor_ - 1 : cursor_];
    }
    BasicServiceObjectPtr task =
        GetTaskFromCommand(entry.command.get(), undo ? CommandApi::kUndoTask : CommandApi::kDoTask);
    RaiseCommandEvent(beforeCommand_, action, entry.command.get(), task.get());
    const Context context = MakeContext(entry.command, guard);
    const Step step = undo ? &CommandsStackImpl::UndoCompleted : &CommandsStackImpl::RedoCompleted;
    if (entry.async) {
        StartAsync(task.get(), context, step, nullptr, nullptr);
        return;
    }
    RunTask(task.get());
    (this->*step)(*context, task.get());
}

void CommandsStackImpl::UndoCompleted(CompletionContext& context, ServiceObject* task)
{
    MoveCompleted(context, task, kActionUndo);
}

void CommandsStackImpl::RedoCompleted(CompletionContext& context, ServiceObject* task)
{
    MoveCompleted(context, task, kActionRedo);
}

// A failed task leaves the cursor in place and raises no size event, so the same step can be tried
// again. With three entries and the cursor at 2, a successful undo moves it to 1 and reports 1
// undoable and 2 redoable.
void CommandsStackImpl::MoveCompleted(CompletionContext& context, ServiceObject* task, int32_t action)
{
    const StepEnd end{context};
    const bool undo = action == kActionUndo;
    if (task == nullptr) {
        Raise(SO_BAD_PARAMETER, u"Bad param", undo ? "CommandsStackImpl::Undo" : "CommandsStackImpl::Redo",
            __LINE__);
    }
    const bool done = ReadErrorCode(task) == SO_OK;
    if (done) {
        std::lock_guard lock(historyMutex_);
        // A Clear of the owner thread may have emptied the history while the
        // step ran: the cursor stays inside it.
        if (undo && cursor_ > 0) {
            --cursor_;
        } else if (!undo && cursor_ < history_.size()) {
            ++cursor_;
        }
    }
    RaiseCommandEvent(afterCommand_, action, context.command.get(), task);
    if (done) {
        uint32_t undoCount = 0;
        uint32_t redoCount = 0;
        {
            // Counted after the after event, whose handlers may have cleared the history; the size
            // event then reports zeros.
            std::lock_guard lock(historyMutex_);
            undoCount = static_cast<uint32_t>(cursor_);
            redoCount = static_cast<uint32_t>(history_.size() - cursor_);
        }
        RaiseSizeChanged(undoCount, redoCount);
    }
    RunPendingClear();
}

// Inside a transaction the command only joins the list. Otherwise it replaces everything that
// could be redone: with A, B, C and the cursor at 1, recording D drops B and C, leaves A, D with
// the cursor at 2, and reports 2 and 0.
void CommandsStackImpl::RecordCommand(bool async, BasicServiceObjectPtr command)
{
    if (transactionGuard_) {
        transactionList_.push_back(std::move(command));
        return;
    }
    std::vector<HistoryEntry> dropped; // released after the mutex
    uint32_t count = 0;
    {
        std::lock_guard lock(historyMutex_);
        const auto redoable = history_.begin() + static_cast<std::ptrdiff_t>(cursor_);
        dropped.assign(std::make_move_iterator(redoable), std::make_move_iterator(history_.end()));
        history_.erase(redoable, history_.end());
        history_.push_back(HistoryEntry{async, std::move(command)});
        cursor_ = history_.size();
        count = static_cast<uint32_t>(cursor_);
    }
    dropped.clear();
    RaiseSizeChanged(count, 0);
}

void CommandsStackImpl::BeginCommandTransaction()
{
    // Inside an open transaction this is the transaction's own guard:
    // transactions do not nest.
    transactionGuard_ = TryLockQueue();
}

void CommandsStackImpl::EndCommandTransaction()
{
    // The local guard keeps the lock while transactionGuard_ is reset. The reset must precede
    // RecordCommand, which would otherwise put the new entry into the transaction list instead of
    // the history.
    const Guard guard = TryLockQueue();
    transactionGuard_.reset();
    std::vector<BasicServiceObjectPtr> members;
    members.swap(transactionList_);
    // A transaction in which no command succeeded (or an End without Begin)
    // records nothing: an entry without commands would only drop what could
    // be redone.
    if (members.empty()) {
        return;
    }
    // The entry gets a weak reference because it lives in this stack's own history, where a strong
    // one would make a cycle. It is marked synchronous, as asynchronous commands are refused in a
    // transaction.
    RecordCommand(false, TransactionCommandObject::Create(weak_from_this(), std::move(members)));
}

void CommandsStackImpl::RedoOneCommand(ServiceObject* command)
{
    RunMember(command, CommandApi::kDoTask, kActionRedo);
}

void CommandsStackImpl::UndoOneCommand(ServiceObject* command)
{
    RunMember(command, CommandApi::kUndoTask, kActionUndo);
}

// Takes no lock and leaves history and cursor alone; both are the business of the surrounding Undo
// or Redo. A clear run at the end may empty the history during that operation, which MoveCompleted
// allows for.
void CommandsStackImpl::RunMember(ServiceObject* command, int32_t kind, int32_t action)
{
    BasicServiceObjectPtr task = GetTaskFromCommand(command, kind);
    RaiseCommandEvent(beforeCommand_, action, command, task.get());
    RunTask(task.get());
    // Only the call is checked: the transaction's own code decides the cursor.
    ReadErrorCode(task.get());
    RaiseCommandEvent(afterCommand_, action, command, task.get());
    RunPendingClear();
}

// Plain tasks leave no history entry and raise neither command event.
void CommandsStackImpl::ExecuteTask(int32_t name, void* userData, ServiceObject** holder)
{
    const Guard guard = TryLockQueue();
    BasicServiceObjectPtr task = CreateTask(name, userData);
    RunTask(task.get());
    if (holder != nullptr) {
        TaskApi::GetResultHolder(task.get(), holder);
    }
}

void CommandsStackImpl::ExecuteTaskAsync(int32_t name, void* userData, ServiceObject* handler,
    ServiceObject** future)
{
    // Made before the lock is asked for, unlike in ExecuteTask: on a busy stack a failure to make
    // the task is reported ahead of 7.
    BasicServiceObjectPtr task = CreateTask(name, userData);
    const Guard guard = TryLockQueue();
    StartAsync(task.get(), MakeContext({}, guard), &CommandsStackImpl::PlainCompleted, handler, future);
}

void CommandsStackImpl::Execute(ServiceObject* task)
{
    const Guard guard = TryLockQueue();
    RunTask(task);
}

void CommandsStackImpl::ExecuteAsync(ServiceObject* task, ServiceObject* handler, ServiceObject** future)
{
    const Guard guard = TryLockQueue();
    StartAsync(task, MakeContext({}, guard), &CommandsStackImpl::PlainCompleted, handler, future);
}

// The task's outcome is not looked at, as there is no history to update.
void CommandsStackImpl::PlainCompleted(CompletionContext& context, ServiceObject*)
{
    const StepEnd end{context};
    RunPendingClear();
}

// Never refused. A thread that owns the lock, or gets it now, clears at once, even inside its own
// transaction; any other thread leaves a request and returns, perhaps before the history is empty.
void CommandsStackImpl::Clear()
{
    {
        GuardLock guard(*this);
        if (guard.OwnedByCurrentThread()) {
            ClearHistory();
            return;
        }
    }
    {
        std::lock_guard lock(historyMutex_);
        pendingClear_ = true;
    }
    RunPendingClearIfFree();
}

// Commands are released outside the mutex, so that their cleanup cannot run under it. The list of
// an open transaction is untouched and still becomes an entry at its end. The size event is raised
// even if the history was empty.
void CommandsStackImpl::ClearHistory()
{
    std::vector<HistoryEntry> released; // after the mutex
    {
        std::lock_guard lock(historyMutex_);
        released.swap(history_);
        cursor_ = 0;
        pendingClear_ = false;
    }
    released.clear();
    RaiseSizeChanged(0, 0);
}

void CommandsStackImpl::RunPendingClear()
{
    {
        std::lock_guard lock(historyMutex_);
        if (!std::exchange(pendingClear_, false)) {
            return;
        }
    }
    ClearHistory();
}

void CommandsStackImpl::GetStackSize(uint32_t* undoCount, uint32_t* redoCount)
{
    // Must be declared before the mutex lock, so that it is destroyed after it: giving the queue
    // lock back locks historyMutex_ again, which would deadlock if this thread still held it.
    const Guard guard = TryLockQueue();
    std::lock_guard lock(historyMutex_);
    *undoCount = static_cast<uint32_t>(cursor_);
    *redoCount = static_cast<uint32_t>(history_.size() - cursor_);
}

} // namespace actionstack

// A document's commands stack: runs edits as commands made by name through
// "CommandsManager", keeps their undo and redo history, records the commands
// of a transaction as one entry, and runs plain tasks on the stack's own
// executer.
//
// One operation at a time: a queue lock that never waits refuses another
// thread, and the holding thread outside a transaction, with 7 "Command
// stack is busy". An asynchronous operation holds the lock until its
// completion step has run on the executer's worker.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObjectWeakReference.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace actionstack {

class CommandsStackImpl : public std::enable_shared_from_this<CommandsStackImpl> {
public:
    // (action, command, task): 0 do, 1 undo, 2 redo.
    using CommandCallback = std::function<void(int32_t action, ServiceObject* command, ServiceObject* task)>;
    using SizeCallback = std::function<void(uint32_t undoCount, uint32_t redoCount)>;

    // Obtains the stack's own executer from "TaskExecuterFactory"; a failure
    // there is raised and no stack is made.
    CommandsStackImpl(CommandCallback beforeCommand, CommandCallback afterCommand, SizeCallback sizeChanged);
    ~CommandsStackImpl();
    CommandsStackImpl(const CommandsStackImpl&) = delete;
    CommandsStackImpl& operator=(const CommandsStackImpl&) = delete;

    // The service object whose events the callbacks raise. Every pending
    // asynchronous step holds a reference to it, and the callbacks are
    // called only while it lives.
    void AttachOwner(ServiceObject* owner);

    void Do(int32_t name, void* userData, ServiceObject** holder);
    void DoAsync(int32_t name, void* userData, ServiceObject** future);
    void DoAsyncEx(int32_t name, void* userData, ServiceObject* handler, ServiceObject** future);
    void BeginCommandTransaction();
    void EndCommandTransaction();
    void Undo();
    void Redo();
    void ExecuteTask(int32_t name, void* userData, ServiceObject** holder);
    void ExecuteTaskAsync(int32_t name, void* userData, ServiceObject* handler, ServiceObject** future);
    void Execute(ServiceObject* task);
    void ExecuteAsync(ServiceObject* task, ServiceObject* handler, ServiceObject** future);
    void Clear();
    void GetStackSize(uint32_t* undoCount, uint32_t* redoCount);
    // The stack's executer with a reference of the caller's.
    SODetails::BasicServiceObjectPtr Executer() const { return executer_; }

    // The members of a transaction entry, run by its tasks on the thread of
    // the surrounding Undo or Redo, which holds the lock and moves the cursor.
    void RedoOneCommand(ServiceObject* command);
    void UndoOneCommand(ServiceObject* command);

private:
    class GuardLock;
    using Guard = std::shared_ptr<GuardLock>;

    struct HistoryEntry {
        bool async; // done through DoAsync or DoAsyncEx: undone and redone asynchronously
        SODetails::BasicServiceObjectPtr command;
    };

    // What a step keeps while its task runs. Released in reverse order: the
    // guard first (which may unlock the stack), the owner last.
    struct CompletionContext {
        std::shared_ptr<CommandsStackImpl> stack;
        SODetails::BasicServiceObjectPtr owner;
        SODetails::BasicServiceObjectPtr command; // none for plain tasks
        Guard guard;
    };
    using Context = std::shared_ptr<CompletionContext>;
    using Step = void (CommandsStackImpl::*)(CompletionContext& context, ServiceObject* task);
    struct StepEnd;

    Guard TryLockQueue();
    void ReleaseQueueLock();
    Context MakeContext(SODetails::BasicServiceObjectPtr command, Guard guard);

    void DoAsyncCommand(int32_t name, void* userData, ServiceObject* handler, ServiceObject** future,
        const char* function);
    void MoveInHistory(int32_t action);
    void StartAsync(ServiceObject* task, const Context& context, Step step, ServiceObject* callerHandler,
        ServiceObject** future);
    void RunTask(ServiceObject* task);
    void RunMember(ServiceObject* command, int32_t kind, int32_t action);

    // Completion steps; each releases the context's guard on its way out.
    void DoCompleted(CompletionContext& context, ServiceObject* task, bool async);
    void AsyncDoCompleted(CompletionContext& context, ServiceObject* task) { DoCompleted(context, task, true); }
    void UndoCompleted(CompletionContext& context, ServiceObject* task);
    void RedoCompleted(CompletionContext& context, ServiceObject* task);
    void MoveCompleted(CompletionContext& context, ServiceObject* task, int32_t action);
    void PlainCompleted(CompletionContext& context, ServiceObject* task);

    void RecordCommand(bool async, SODetails::BasicServiceObjectPtr command);
    void ClearHistory();
    void RunPendingClear();
    void RunPendingClearIfFree();

    void RaiseCommandEvent(const CommandCallback& callback, int32_t action, ServiceObject* command,
        ServiceObject* task);
    void RaiseSizeChanged(uint32_t undoCount, uint32_t redoCount);

    const SODetails::BasicServiceObjectPtr executer_;
    const CommandCallback beforeCommand_;
    const CommandCallback afterCommand_;
    const SizeCallback sizeChanged_;
    SODetails::ServiceObjectWeakReference owner_;
    bool ownerAttached_ = false;

    // The queue lock: the byte taken by compare-and-swap, and the thread that
    // took it.
    std::atomic<uint8_t> locked_{0};
    std::atomic<std::thread::id> lockOwner_{};

    // Written only by the thread that holds the queue lock (the owner of the
    // transaction).
    Guard transactionGuard_;
    std::vector<SODetails::BasicServiceObjectPtr> transactionList_;

    // Guards the history, the cursor and the pending clear: besides the lock
    // holder, a completion step on a worker and a Clear on another thread
    // change them. Never held while an event is raised or a task runs.
    std::mutex historyMutex_;
    std::vector<HistoryEntry> history_;
    size_t cursor_ = 0;
    bool pendingClear_ = false;
};

} // namespace actionstack

// The commands stack as documents use it: commands made through
// "CommandsManager", their history with undo and redo, the order of the
// events, plain tasks and the stack's executer.
#include "CommandsTestSupport.h"

#include <commands-manager/details/CommandsStack.h>
#include <task/details/CompletionHandler.h>
#include <task/details/Future.h>
#include <task/details/ResultHolder.h>
#include <task/details/TaskExecuter.h>

#include <gtest/gtest.h>

#include <deque>
#include <atomic>

using SODetails::BasicServiceObjectPtr;
using namespace CommandsStackApi;
using Lines = std::vector<std::string>;
using Counts = std::pair<int64_t, int64_t>;
using cmdtest::Script;

namespace {

// A completion handler that runs a function on the finished task.
class FunctionHandler {
public:
    explicit FunctionHandler(std::function<void(ServiceObject*)> function) : function_(std::move(function)) {}
    int32_t Completed(ServiceObject* task)
    {
        // Whatever the function does, the handler reports success unless the function throws.
        function_(task);
        return SO_OK;
    }

private:
    std::function<void(ServiceObject*)> function_;
};
using FunctionHandlerObject =
    SODetails::ServiceObjectCppTheConcrete<CompletionHandlerApi::Interface<FunctionHandler>, FunctionHandler>;

// Writes 42 through the caller's pointer, which therefore has to point to an int. A test that
// reads 42 knows that its holder is this one.
class NumberHolder {
public:
    int32_t GetResult(void* result)
    {
        *static_cast<int*>(result) = 42;
        return SO_OK;
    }
};
using NumberHolderObject =
    SODetails::ServiceObjectCppTheConcrete<ResultHolderApi::Interface<NumberHolder>, NumberHolder>;

class CommandsStackTest : public cmdtest::StackTest {
protected:
    // Does a command by any name and with any user data, null included, and returns the plain
    // status. The null out pointer says that no result holder is wanted, which Do accepts.
    int32_t RawDo(int32_t name, void* userData)
    {
        return cmdtest::Raw<DoFn>(stack_.get(), kDo, name, userData, nullptr);
    }
};

} // namespace

// An undo or redo with nothing to act on succeeds and changes nothing, both on a new stack and at
// either end of a history.
TEST_F(CommandsStackTest, UndoAndRedoWithNothingToDoDoNothing)
{
    EXPECT_EQ(0, Call(kUndo));
    EXPECT_EQ(0, Call(kRedo));
    Script& a = NewScript("A");
    ASSERT_EQ(0, Do(a));
    events_->Take();
    EXPECT_EQ(0, Call(kRedo));
    ASSERT_EQ(0, Call(kUndo));
    // Drops the lines of the undo that did something, so the empty list below speaks for the
    // second undo alone.
    events_->Take();
    EXPECT_EQ(0, Call(kUndo));
    EXPECT_EQ(Lines{}, events_->Lines());
    // The counts are undo first, then redo: A is undone and waits to be redone.
    EXPECT_EQ(Counts(0, 1), StackSize());
}

TEST_F(CommandsStackTest, DoUndoAndRedoRaiseTheirEventsInOrder)
{
    Script& a = NewScript("A");
    Script& b = NewScript("B");
    ASSERT_EQ(0, Do(a));
    ASSERT_EQ(0, Do(b));
    ASSERT_EQ(0, Call(kUndo));
    EXPECT_EQ(Counts(1, 1), StackSize());
    ASSERT_EQ(0, Call(kRedo));
    ASSERT_EQ(0, Call(kUndo));
    ASSERT_EQ(0, Call(kUndo));
    // The digit after before and after is 0 for a do, 1 for an undo and 2 for a redo. A do records
    // its command between its two events, so the size comes before after-command; an undo or redo
    // moves the command only afterwards, so the size comes last.
    EXPECT_EQ((Lines{"before 0 A", "size 1 0", "after 0 A", "before 0 B", "size 2 0", "after 0 B",
                  "before 1 B", "after 1 B", "size 1 1", "before 2 B", "after 2 B", "size 2 0",
                  "before 1 B", "after 1 B", "size 1 1", "before 1 A", "after 1 A", "size 0 2"}),
        events_->Lines());
    EXPECT_EQ(Counts(0, 2), StackSize());
    // Redo and undo ask the command for fresh tasks: do, redo / undo, undo.
    EXPECT_EQ(2, b.doRuns.load());
    // B was done once, redone once and undone twice; the last undo acted on A.
    EXPECT_EQ(2, b.undoRuns.load());
}

TEST_F(CommandsStackTest, ANewCommandDropsWhatCouldBeRedone)
{
    Script& a = NewScript("A");
    Script& b = NewScript("B");
    Script& c = NewScript("C");
    Script& d = NewScript("D");
    for (Script* script : {&a, &b, &c}) {
        ASSERT_EQ(0, Do(*script));
    }
    // The two undos leave A to be undone and B and C to be redone, counts 1 and 2.
    ASSERT_EQ(0, Call(kUndo));
    ASSERT_EQ(0, Call(kUndo));
    events_->Take();
    ASSERT_EQ(0, Do(d));
    // Dropping B and C and recording D raise a single size event, which already carries the final
    // counts.
    EXPECT_EQ((Lines{"before 0 D", "size 2 0", "after 0 D"}), events_->Lines());
    EXPECT_EQ(Counts(2, 0), StackSize());
    // The undone commands are released; the kept ones are not.
    EXPECT_EQ(0, b.liveCommands.load());
    EXPECT_EQ(0, c.liveCommands.load());
    EXPECT_EQ(1, a.liveCommands.load());
    EXPECT_EQ(1, d.liveCommands.load());
}

// What a command's outcome does to the history: only code 0 records it; a
// task that ends with another code is still followed by after-command; a run
// that fails leaves after before-command. Each case starts with A done and
// undone, so that something could be redone.
TEST_F(CommandsStackTest, OnlyACommandThatEndsWithZeroIsRecorded)
{
    struct Case {
        int32_t code;
        int32_t status;
        Lines events;
        Counts size;
    };
    // The undone A gives each case a starting size of 0 and 1. A final {0, 1} therefore means that
    // the history was left alone, and {1, 0} that X was recorded and A dropped. Code 1 shows that
    // success is not enough: the call returns 0, yet X is not recorded.
    const Case cases[] = {
        {0, 0, {"before 0 X", "size 1 0", "after 0 X"}, {1, 0}},
        {1, 0, {"before 0 X", "after 0 X"}, {0, 1}},
        {7, 7, {"before 0 X"}, {0, 1}},
        // A body that ends cancelled fails the run as well.
        {10, 10, {"before 0 X"}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A new stack for each case, so no history or event carries over from the one before.
        BasicServiceObjectPtr stack = cmdtest::NewStack();
        cmdtest::StackEvents events(stack.get());
        Script& a = NewScript("A");
        Script& x = NewScript("X", {c.code});
        ASSERT_EQ(0, cmdtest::Raw<DoFn>(stack.get(), kDo, edit_.Name(), &a, nullptr));
        ASSERT_EQ(0, Undo(stack.get()));
        // Removes the lines of A's do and undo; what follows belongs to X alone.
        events.Take();
        EXPECT_EQ(c.status, cmdtest::Raw<DoFn>(stack.get(), kDo, edit_.Name(), &x, nullptr));
        if (c.code == 7) {
            EXPECT_EQ("X failed", cmdtest::LastMessage(stack.get()));
        }
        EXPECT_EQ(c.events, events.Lines());
        EXPECT_EQ(c.size, cmdtest::Size(stack.get()));
        // The history is the only place that keeps X after the call, so one live command means
        // recorded and none means released.
        EXPECT_EQ(c.code == 0 ? 1 : 0, x.liveCommands.load());
    }
}

// Missing arguments give 3 and an unknown command name gives 6. All of these calls fail before any
// event is raised.
TEST_F(CommandsStackTest, RequiredArgumentsAreChecked)
{
    Script& a = NewScript("A");
    EXPECT_EQ(3, RawDo(edit_.Name(), nullptr));
    EXPECT_EQ(3, cmdtest::Raw<DoAsyncFn>(stack_.get(), kDoAsync, edit_.Name(), nullptr, nullptr));
    EXPECT_EQ(3, cmdtest::Raw<ExecuteTaskFn>(stack_.get(), kExecuteTask, edit_.Name(), nullptr, nullptr));
    EXPECT_EQ(3, cmdtest::Raw<ExecuteFn>(stack_.get(), kExecute, nullptr));
    EXPECT_EQ(3, cmdtest::Raw<ExecuteAsyncFn>(stack_.get(), kExecuteAsync, nullptr, nullptr));
    EXPECT_EQ(3, cmdtest::Raw<GetNotificationFn>(stack_.get(), kGetExecuteNotification, nullptr));
    EXPECT_EQ(3, cmdtest::Raw<GetNotificationFn>(stack_.get(), kGetProgressNotification, nullptr));
    // A marker value: the null second pointer has to be noticed before the first count is written,
    // so 77 must survive.
    uint32_t undoCount = 77;
    EXPECT_EQ(3, cmdtest::Raw<GetStackSizeFn>(stack_.get(), kGetStackSize, &undoCount, nullptr));
    EXPECT_EQ(77u, undoCount);
    EXPECT_EQ(6, RawDo(sotest::Atom("NoSuchCommand"), &a));
    EXPECT_EQ("Command not found", LastMessage());
    EXPECT_EQ(Lines{}, events_->Lines());
    // The script notes the identifiers of commands made with it, so an empty list shows that no
    // factory was reached.
    EXPECT_TRUE(a.ids.empty());
}

TEST_F(CommandsStackTest, EntriesCanBeCalledByName)
{
    Script& a = NewScript("A");
    ServiceObject* stack = stack_.get();
    ASSERT_EQ(0,
        stack->InvokeMethod(stack, "Do", edit_.Name(), static_cast<void*>(&a), static_cast<ServiceObject**>(nullptr)));
    ASSERT_EQ(0, stack->InvokeMethod(stack, "Undo"));
    // Both start at 9, a value the call cannot give here, so 0 and 1 must have been written by it.
    uint32_t undoCount = 9;
    uint32_t redoCount = 9;
    ASSERT_EQ(0, stack->InvokeMethod(stack, "GetStackSize", &undoCount, &redoCount));
    EXPECT_EQ(0u, undoCount);
    EXPECT_EQ(1u, redoCount);
    // OnSizeChanged is an event and not a method, so calling it by name gives 6.
    EXPECT_EQ(6, stack->InvokeMethod(stack, "OnSizeChanged"));
}

TEST_F(CommandsStackTest, DoHandsOutTheTasksResultHolder)
{
    // Needs a command of its own, because the test depends on the do task carrying a known result
    // holder.
    auto factory = cmdtest::FunctionCommandFactoryObject::Create(
        [](int32_t, const CommandFactoryApi::CommandCreationRecord*, ServiceObject** command) {
            // A command whose do task carries a result holder.
            class WithResult {
            public:
                int32_t GetUniqueCommandID(int32_t*) { return SO_SUCCESS_1; }
                int32_t GetCommandName(int32_t*) { return SO_SUCCESS_1; }
                int32_t GetCommandTask(int32_t, ServiceObject** task)
                {
                    BasicServiceObjectPtr made = MakeTask([](ServiceObject*) { return SO_OK; });
                    // The temporary holder ends with this statement, so the 42 read at the end
                    // depends on the task keeping its own reference.
                    TaskApi::SetResultHolder(made.get(), NumberHolderObject::Create().get());
                    *task = made.Detach();
                    return SO_OK;
                }
            };
            using WithResultObject =
                SODetails::ServiceObjectCppTheConcrete<CommandApi::Interface<WithResult>, WithResult>;
            *command = WithResultObject::Create().Detach();
            return SO_OK;
        });
    cmdtest::Registration withResult = cmdtest::Registration::Command("WithResult", factory);
    // The factory ignores it, but Do refuses null user data.
    int userData = 0;
    BasicServiceObjectPtr holder;
    ASSERT_EQ(0, CommandsStackApi::Do(stack_.get(), withResult.Name(), &userData, holder.Receive()));
    int result = 0;
    ASSERT_EQ(0, ResultHolderApi::GetResult(holder.get(), &result));
    EXPECT_EQ(42, result);
}

TEST_F(CommandsStackTest, TheCallersHandlerHearsOfAnAsynchronousDoAfterTheStack)
{
    Script& a = NewScript("A");
    std::atomic<int> calls{0};
    Lines seen;
    // Starts at -1 so that the 0 checked below has to come from the finished task.
    int32_t code = -1;
    BasicServiceObjectPtr handler = FunctionHandlerObject::Create([&](ServiceObject* task) {
        // Copies the events at the moment of the call; reading them after the wait would not show
        // what was already out when the handler ran.
        seen = events_->Lines();
        TaskApi::GetErrorCode(task, &code);
        calls.fetch_add(1);
    });
    BasicServiceObjectPtr future;
    ASSERT_EQ(0, DoAsyncEx(stack_.get(), edit_.Name(), &a, handler.get(), future.Receive()));
    // The plain variables filled by the handler are read only after this wait. The checks rely on
    // the future ending after the handler has run, not merely after the task.
    ASSERT_EQ(0, FutureApi::Wait(future.get()));
    EXPECT_EQ(1, calls.load());
    EXPECT_EQ(0, code);
    // The command was in the history and the stack's events were out.
    EXPECT_EQ((Lines{"before 0 A", "size 1 0", "after 0 A"}), seen);
    EXPECT_EQ(Counts(1, 0), StackSize());
}

TEST_F(CommandsStackTest, AnAsynchronousEntryIsUndoneAndRedoneAsynchronously)
{
    Script& a = NewScript("A");
    // The gates hold the undo and the redo task in mid-run, which lets the test look at the stack
    // while it is busy.
    sotest::Gate undoGate;
    sotest::Gate redoGate;
    BasicServiceObjectPtr future;
    ASSERT_EQ(0, CommandsStackApi::DoAsync(stack_.get(), edit_.Name(), &a, future.Receive()));
    ASSERT_EQ(0, FutureApi::Wait(future.get()));
    // Set only after the first do has finished; set earlier, redoGate would hold that do and the
    // wait above would not end.
    a.beforeUndo = [&] { undoGate.Wait(); };
    a.beforeDo = [&] { redoGate.Wait(); };
    events_->Take();

    // Undo returns before its task has run; until then the stack is busy.
    ASSERT_EQ(0, Call(kUndo));
    // The undo task is still held at its gate, so the redo is refused with 7 and is not queued.
    EXPECT_EQ(7, Call(kRedo));
    EXPECT_EQ("Command stack is busy", LastMessage());
    undoGate.Open();
    // Undo hands out no future, so the test polls until the history shows that the undo has ended.
    ASSERT_TRUE(cmdtest::WaitUntil([&] { return StackSize() == Counts(0, 1); }));
    ASSERT_EQ(0, Call(kRedo));
    // While the redo is held, the size query gives no counts, and the helper reports -1 for both.
    EXPECT_EQ(Counts(-1, -1), StackSize());
    redoGate.Open();
    ASSERT_TRUE(cmdtest::WaitUntil([&] { return StackSize() == Counts(1, 0); }));
    // The refused redo left no line, and the asynchronous undo and redo keep the same event order
    // as synchronous ones.
    EXPECT_EQ((Lines{"before 1 A", "after 1 A", "size 0 1", "before 2 A", "after 2 A", "size 1 0"}),
        events_->Lines());
}

// Named tasks and the caller's own tasks share the stack's executer but leave no trace in its
// history or events. The counter runs is raised by both kinds, so its total shows that each
// accepted call ran once.
TEST_F(CommandsStackTest, PlainTasksRunOnTheStacksExecuterOutsideTheHistory)
{
    Script& a = NewScript("A");
    ASSERT_EQ(0, Do(a));
    events_->Take();

    // A named task from the repository, and the caller's own task.
    std::atomic<int> runs{0};
    cmdtest::Registration count = cmdtest::Registration::Task("Count",
        cmdtest::FunctionTaskFactoryObject::Create([&](int32_t name, void*, ServiceObject** task) {
            // The comma expression counts the run and then gives SO_OK as the task's code.
            BasicServiceObjectPtr made = MakeTask([&](ServiceObject*) { return runs.fetch_add(1), SO_OK; }, name);
            TaskApi::SetResultHolder(made.get(), NumberHolderObject::Create().get());
            *task = made.Detach();
            return SO_OK;
        }));
    int userData = 0;
    BasicServiceObjectPtr holder;
    ASSERT_EQ(0, CommandsStackApi::ExecuteTask(stack_.get(), count.Name(), &userData, holder.Receive()));
    int result = 0;
    ASSERT_EQ(0, ResultHolderApi::GetResult(holder.get(), &result));
    EXPECT_EQ(42, result);
    EXPECT_EQ(6, cmdtest::Raw<ExecuteTaskFn>(stack_.get(), kExecuteTask, sotest::Atom("NoSuchTask"), &userData,
                     nullptr));
    EXPECT_EQ("Task not found", LastMessage());

    BasicServiceObjectPtr own = cmdtest::FunctionTask([&] { return runs.fetch_add(1), SO_OK; });
    ASSERT_EQ(0, CommandsStackApi::Execute(stack_.get(), own.get()));
    // After a synchronous run only the test's own reference is left, so the same task can be run
    // again below.
    EXPECT_EQ(1, own->GetRefCount(own.get()));

    // Asynchronous ones tell the caller's handler after the stack's step.
    std::atomic<int> told{0};
    BasicServiceObjectPtr handler = FunctionHandlerObject::Create([&](ServiceObject*) { told.fetch_add(1); });
    BasicServiceObjectPtr future;
    ASSERT_EQ(0, CommandsStackApi::ExecuteAsyncEx(stack_.get(), own.get(), handler.get(), future.Receive()));
    ASSERT_EQ(0, FutureApi::Wait(future.get()));
    ASSERT_EQ(0, CommandsStackApi::ExecuteTaskAsyncWithCompletionHandler(stack_.get(), count.Name(), &userData,
                     handler.get(), future.Receive()));
    ASSERT_EQ(0, FutureApi::Wait(future.get()));
    ASSERT_EQ(0, CommandsStackApi::ExecuteTaskAsync(stack_.get(), count.Name(), &userData, future.Receive()));
    ASSERT_EQ(0, FutureApi::Wait(future.get()));
    ASSERT_EQ(0, CommandsStackApi::ExecuteAsync(stack_.get(), own.get(), future.Receive()));
    ASSERT_EQ(0, FutureApi::Wait(future.get()));
    // Four asynchronous runs were started, but only the first two were given the handler.
    EXPECT_EQ(2, told.load());
    // One ExecuteTask, one Execute and four asynchronous runs make 6; the unknown name ran
    // nothing.
    EXPECT_EQ(6, runs.load());
    EXPECT_EQ(Lines{}, events_->Lines());
    // The history still holds only A, done at the start.
    EXPECT_EQ(Counts(1, 0), StackSize());
}

TEST_F(CommandsStackTest, TheNotificationsAreThoseOfTheStacksOwnExecuter)
{
    BasicServiceObjectPtr execute;
    BasicServiceObjectPtr progress;
    ASSERT_EQ(0, CommandsStackApi::GetExecuteNotification(stack_.get(), execute.Receive()));
    ASSERT_EQ(0, CommandsStackApi::GetProgressNotification(stack_.get(), progress.Receive()));
    EXPECT_STREQ("ExecuteNotification", execute->interfaceName);
    EXPECT_STREQ("ProgressNotification", progress->interfaceName);
    BasicServiceObjectPtr again;
    ASSERT_EQ(0, CommandsStackApi::GetExecuteNotification(stack_.get(), again.Receive()));
    // Asking again gives the same object, so a subscription made through one request is seen by
    // users of another.
    EXPECT_EQ(execute.get(), again.get());
    BasicServiceObjectPtr other;
    ASSERT_EQ(0, CommandsStackApi::GetExecuteNotification(cmdtest::NewStack().get(), other.Receive()));
    // A second stack has an executer of its own and therefore another notification object.
    EXPECT_NE(execute.get(), other.get());

    // The stack's runs are reported there.
    std::atomic<int> begun{0};
    // Subscribes to the event at index 0 of the notification and passes the counter's address as
    // user data, because the callback captures nothing.
    void* handle = SOEvent::SubscribeAt<ServiceObject*, ServiceObject*, int32_t>(execute.get(), 0,
        [](ServiceObject*, ServiceObject*, int32_t, void* user) { static_cast<std::atomic<int>*>(user)->fetch_add(1); },
        nullptr, &begun);
    ASSERT_NE(nullptr, handle);
    Script& a = NewScript("A");
    ASSERT_EQ(0, Do(a));
    EXPECT_EQ(1, begun.load());
    // The subscription holds the address of a local counter, so it has to end before the test
    // returns.
    SOEvent::UnsubscribeAt<>(execute.get(), 0, handle);
}

// A factory registered by another module, through its own request of
// "CommandsManager" and "TasksRepository", is found by a stack made here.
TEST_F(CommandsStackTest, AStackFindsFactoriesRegisteredByAnotherModule)
{
    BasicServiceObjectPtr registrar = cmdtest::RegisterFromAnotherModule();
    Script& r = NewScript("R");
    // This stack came from a separate request of the manager, yet it finds the command, since
    // registrations belong to the process's one manager.
    ASSERT_EQ(0, RawDo(sotest::Atom("RegistrarCommand"), &r));
    EXPECT_EQ((Lines{"before 0 R", "size 1 0", "after 0 R"}), events_->Lines());
    int counter = 0;
    ASSERT_EQ(0, CommandsStackApi::ExecuteTask(stack_.get(), sotest::Atom("RegistrarTask"), &counter, nullptr));
    // The registered task adds one to the int passed as its user data, which proves that it ran
    // and received this pointer.
    EXPECT_EQ(1, counter);
    using UnregisterFn = int32_t(SL_STDCALL*)(ServiceObject*);
    // Calls the registrar's entry at index 1 by position, using the signature declared just above.
    EXPECT_EQ(0, SODetails::CallEntry<UnregisterFn>(registrar.get(), 1));
    // The same stack no longer finds the name, so it looks the factory up for each do and does not
    // remember an earlier find.
    EXPECT_EQ(6, RawDo(sotest::Atom("RegistrarCommand"), &r));
}

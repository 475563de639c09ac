// Transactions: the commands done between BeginCommandTransaction and
// EndCommandTransaction become one history entry, undone and redone as a
// whole, with the members already handled put back when one fails.
#include "CommandsTestSupport.h"

#include <commands-manager/details/CommandsStack.h>
#include <task/details/TaskExecuter.h>

#include <gtest/gtest.h>

#include <deque>
#include <thread>

using SODetails::BasicServiceObjectPtr;
using namespace CommandsStackApi;
using Lines = std::vector<std::string>;
using Size = std::pair<int64_t, int64_t>;
using cmdtest::Script;

namespace {

class TransactionTest : public cmdtest::StackTest {
protected:
    // One transaction entry of the scripts.
    void Transaction(std::initializer_list<Script*> scripts)
    {
        ASSERT_EQ(0, Call(kBeginCommandTransaction));
        for (Script* script : scripts) {
            Do(*script);
        }
        ASSERT_EQ(0, Call(kEndCommandTransaction));
    }
};

} // namespace

TEST_F(TransactionTest, ATransactionIsOneEntryUndoneAndRedoneAsAWhole)
{
    Script& a = NewScript("A");
    Script& b = NewScript("B");
    Script& c = NewScript("C");
    Transaction({&a, &b, &c});
    EXPECT_EQ((Lines{"before 0 A", "after 0 A", "before 0 B", "after 0 B", "before 0 C", "after 0 C", "size 1 0"}),
        events_->Take());
    EXPECT_EQ(Size(1, 0), StackSize());

    ASSERT_EQ(0, Call(kUndo));
    EXPECT_EQ((Lines{"before 1 T", "before 1 C", "after 1 C", "before 1 B", "after 1 B", "before 1 A", "after 1 A",
                  "after 1 T", "size 0 1"}),
        events_->Take());
    ASSERT_EQ(0, Call(kRedo));
    EXPECT_EQ((Lines{"before 2 T", "before 2 A", "after 2 A", "before 2 B", "after 2 B", "before 2 C", "after 2 C",
                  "after 2 T", "size 1 0"}),
        events_->Take());
    // The members live in the transaction entry only.
    EXPECT_EQ(1, a.liveCommands.load());
}

// Redoing A, B, C where B's redo fails: A is undone again, C is not touched,
// the cursor stays and Redo reports B's failure.
TEST_F(TransactionTest, AFailedRedoPutsBackTheMembersBeforeIt)
{
    Script& a = NewScript("A");
    Script& b = NewScript("B", {0, 7});
    Script& c = NewScript("C");
    Transaction({&a, &b, &c});
    ASSERT_EQ(0, Call(kUndo));
    events_->Take();

    EXPECT_EQ(7, Call(kRedo));
    EXPECT_EQ("B failed", cmdtest::LastMessage(stack_.get()));
    EXPECT_EQ((Lines{"before 2 T", "before 2 A", "after 2 A", "before 2 B", "before 1 A", "after 1 A"}),
        events_->Take());
    EXPECT_EQ(Size(0, 1), StackSize());
    EXPECT_EQ(1, c.doRuns.load());
    EXPECT_EQ(2, a.undoRuns.load());
}

// Undoing A, B, C where B's undo fails: C is redone again, A is not touched.
TEST_F(TransactionTest, AFailedUndoPutsBackTheMembersAfterIt)
{
    Script& a = NewScript("A");
    Script& b = NewScript("B", {0}, {9999});
    Script& c = NewScript("C");
    Transaction({&a, &b, &c});
    events_->Take();

    EXPECT_EQ(9999, Call(kUndo));
    EXPECT_EQ((Lines{"before 1 T", "before 1 C", "after 1 C", "before 1 B", "before 2 C", "after 2 C"}),
        events_->Take());
    EXPECT_EQ(Size(1, 0), StackSize());
    EXPECT_EQ(0, a.undoRuns.load());
}

TEST_F(TransactionTest, OnlyCommandsThatSucceedBecomeMembers)
{
    Script& a = NewScript("A");
    Script& one = NewScript("One", {1});
    Script& failing = NewScript("Failing", {7});
    ASSERT_EQ(0, Call(kBeginCommandTransaction));
    EXPECT_EQ(0, Do(a));
    EXPECT_EQ(0, Do(one));
    EXPECT_EQ(7, Do(failing));
    ASSERT_EQ(0, Call(kEndCommandTransaction));
    events_->Take();
    ASSERT_EQ(0, Call(kUndo));
    EXPECT_EQ((Lines{"before 1 T", "before 1 A", "after 1 A", "after 1 T", "size 0 1"}), events_->Take());
}

// A transaction without members records nothing: an entry without commands
// would drop what could be redone and stand in the history doing nothing.
TEST_F(TransactionTest, ATransactionWithoutMembersRecordsNothing)
{
    Script& a = NewScript("A");
    Script& failing = NewScript("Failing", {7});
    ASSERT_EQ(0, Do(a));
    ASSERT_EQ(0, Call(kUndo));
    events_->Take();

    Transaction({});
    Transaction({&failing});
    ASSERT_EQ(0, Call(kEndCommandTransaction)); // without Begin
    EXPECT_EQ((Lines{"before 0 Failing"}), events_->Take());
    EXPECT_EQ(Size(0, 1), StackSize());
    ASSERT_EQ(0, Call(kRedo));
    EXPECT_EQ(Size(1, 0), StackSize());
}

TEST_F(TransactionTest, TransactionsDoNotNest)
{
    Script& a = NewScript("A");
    Script& b = NewScript("B");
    ASSERT_EQ(0, Call(kBeginCommandTransaction));
    ASSERT_EQ(0, Call(kBeginCommandTransaction));
    ASSERT_EQ(0, Do(a));
    ASSERT_EQ(0, Call(kEndCommandTransaction));
    // Closed by the first End: B is an entry of its own.
    ASSERT_EQ(0, Do(b));
    ASSERT_EQ(0, Call(kEndCommandTransaction));
    EXPECT_EQ(Size(2, 0), StackSize());
}

TEST_F(TransactionTest, InsideATransactionTheOwnerMayUseTheStackAndNobodyElse)
{
    Script& a = NewScript("A");
    Script& b = NewScript("B");
    Script& async = NewScript("Async");
    ASSERT_EQ(0, Do(a));
    ASSERT_EQ(0, Call(kBeginCommandTransaction));
    ASSERT_EQ(0, Do(b));
    // Undo, Redo and the counts work on the history as outside a transaction.
    EXPECT_EQ(Size(1, 0), StackSize());
    ASSERT_EQ(0, Call(kUndo));
    EXPECT_EQ(Size(0, 1), StackSize());

    EXPECT_EQ(7, cmdtest::Raw<DoAsyncFn>(stack_.get(), kDoAsync, edit_.Name(), &async, nullptr));
    EXPECT_EQ("Can't use async commands while in a transaction", cmdtest::LastMessage(stack_.get()));
    EXPECT_EQ(7, cmdtest::Raw<DoAsyncExFn>(stack_.get(), kDoAsyncEx, edit_.Name(), &async, nullptr, nullptr));
    EXPECT_TRUE(async.ids.empty());

    std::thread other([&] {
        Script& c = NewScript("C");
        EXPECT_EQ(7, Do(c));
        EXPECT_EQ("Command stack is busy", cmdtest::LastMessage(stack_.get()));
        EXPECT_EQ(Size(-1, -1), StackSize());
        EXPECT_EQ(7, Call(kEndCommandTransaction));
        EXPECT_TRUE(c.ids.empty());
    });
    other.join();
    ASSERT_EQ(0, Call(kEndCommandTransaction));
    // The transaction's entry replaced what could be redone.
    EXPECT_EQ(Size(1, 0), StackSize());
    EXPECT_EQ(0, a.liveCommands.load());
}

TEST_F(TransactionTest, TheTransactionCommandHasNoIdentifierNameOrThirdKind)
{
    Script& a = NewScript("A");
    Transaction({&a});
    ASSERT_EQ(0, Call(kUndo));
    BasicServiceObjectPtr transaction = events_->LastTransaction();
    ASSERT_TRUE(transaction);
    EXPECT_EQ(12u, transaction->tableSize);
    int32_t word = 77;
    EXPECT_EQ(1, CommandApi::GetUniqueCommandID(transaction.get(), &word));
    EXPECT_EQ(1, CommandApi::GetCommandName(transaction.get(), &word));
    ServiceObject* task = nullptr;
    EXPECT_EQ(1, CommandApi::GetCommandTask(transaction.get(), 2, &task));
    EXPECT_EQ(77, word);
    EXPECT_EQ(nullptr, task);
    EXPECT_EQ(3, cmdtest::Raw<CommandApi::GetCommandTaskFn>(transaction.get(), CommandApi::kGetCommandTask, 0,
                     nullptr));
    BasicServiceObjectPtr forward;
    ASSERT_EQ(0, CommandApi::GetCommandTask(transaction.get(), 0, forward.Receive()));
    int32_t name = 0;
    ASSERT_EQ(0, TaskApi::GetTaskName(forward.get(), &name));
    EXPECT_EQ(-1, name);

    // Tasks of a transaction whose stack is gone do nothing and say so.
    stack_.Reset();
    events_.reset();
    ASSERT_EQ(0, CommandApi::GetCommandTask(transaction.get(), 0, forward.Receive()));
    BasicServiceObjectPtr executer = sotest::Service("TaskExecuter");
    EXPECT_EQ(2, cmdtest::Raw<TaskExecuterApi::ExecuteTaskFn>(executer.get(), TaskExecuterApi::kExecuteTask,
                     forward.get()));
    EXPECT_EQ(1, a.doRuns.load());
}

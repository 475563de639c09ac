// The stack under threads: the queue lock while an asynchronous command
// runs, Clear from the owner thread and from others racing the completion
// step, a stack released while its command runs, and the registries'
// clean-up while commands are made.
#include "CommandsTestSupport.h"

#include <commands-manager/details/CommandsStack.h>
#include <task/details/Future.h>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>

using SODetails::BasicServiceObjectPtr;
using namespace CommandsStackApi;
using Lines = std::vector<std::string>;
using Size = std::pair<int64_t, int64_t>;
using cmdtest::Script;

namespace {

class ThreadTest : public cmdtest::StackTest {};

} // namespace

// While an asynchronous command runs, every operation that takes the lock is
// refused at once, on the thread that started it and on any other; they work
// again once its completion step has run.
TEST_F(ThreadTest, TheStackIsBusyWhileAnAsynchronousCommandRuns)
{
    Script& a = NewScript("A");
    Script& b = NewScript("B");
    sotest::Gate gate;
    a.beforeDo = [&] { gate.Wait(); };
    BasicServiceObjectPtr future = DoAsync(a);
    auto refused = [&] {
        EXPECT_EQ(7, Do(b));
        EXPECT_EQ("Command stack is busy", cmdtest::LastMessage(stack_.get()));
        EXPECT_EQ(7, Call(kUndo));
        EXPECT_EQ(7, Call(kRedo));
        EXPECT_EQ(7, Call(kBeginCommandTransaction));
        EXPECT_EQ(Size(-1, -1), StackSize());
    };
    refused();
    std::thread other(refused);
    other.join();
    EXPECT_TRUE(b.ids.empty());
    gate.Open();
    ASSERT_EQ(0, FutureApi::Wait(future.get()));

    EXPECT_EQ(0, Do(b));
    EXPECT_EQ(0, Call(kUndo));
    EXPECT_EQ(Size(1, 1), StackSize());
}

// A Clear from another thread while a command runs waits for that command:
// the completion step records it, raises after-command, then clears.
TEST_F(ThreadTest, AClearFromAnotherThreadLandsAfterTheRunningCommand)
{
    Script& a = NewScript("A");
    sotest::Gate gate;
    a.beforeDo = [&] { gate.Wait(); };
    BasicServiceObjectPtr future = DoAsync(a);
    std::thread clearer([&] { EXPECT_EQ(0, Call(kClear)); });
    clearer.join();
    EXPECT_EQ((Lines{"before 0 A"}), events_->Lines());
    gate.Open();
    ASSERT_EQ(0, FutureApi::Wait(future.get()));
    EXPECT_EQ((Lines{"before 0 A", "size 1 0", "after 0 A", "size 0 0"}), events_->Lines());
    EXPECT_EQ(Size(0, 0), StackSize());
    // The completion step's context lets go of the command just after.
    EXPECT_TRUE(cmdtest::WaitUntil([&] { return a.liveCommands.load() == 0; }));
}

// A Clear from another thread races an asynchronous command: it comes before
// the command takes the lock, while the command runs, during its completion
// step or after it, while the starting call still holds the lock. Whenever it
// comes it lands exactly once, before the next operation: either first, or
// after the command, leaving the history empty.
TEST_F(ThreadTest, AClearRacingACommandAlwaysLands)
{
    constexpr int kRounds = 1000;
    std::atomic<int> requested{0};
    std::atomic<int> cleared{0};
    std::thread clearer([&] {
        for (int round = 0; round < kRounds; ++round) {
            while (requested.load() <= round) {
                std::this_thread::yield();
            }
            // Spreads the Clear over the command's run and completion.
            for (int spin = round % 97; spin > 0; --spin) {
                std::this_thread::yield();
            }
            EXPECT_EQ(0, Call(kClear));
            cleared.store(round + 1);
        }
    });
    // Also when an assertion ends the test early, the clearer finishes its
    // rounds and is joined.
    struct JoinClearer {
        std::thread& thread;
        std::atomic<int>& requested;
        ~JoinClearer()
        {
            requested.store(kRounds);
            thread.join();
        }
    } joinClearer{clearer, requested};
    int deferred = 0;
    for (int round = 0; round < kRounds; ++round) {
        Script& script = NewScript("c" + std::to_string(round));
        requested.store(round + 1);
        // A Clear that finds the lock free holds it while it clears.
        BasicServiceObjectPtr future;
        int32_t status = 0;
        while ((status = cmdtest::Raw<DoAsyncFn>(stack_.get(), kDoAsync, edit_.Name(), &script,
                    future.Receive())) == 7) {
            std::this_thread::yield();
        }
        ASSERT_EQ(0, status);
        ASSERT_EQ(0, FutureApi::Wait(future.get()));
        while (cleared.load() <= round) {
            std::this_thread::yield();
        }
        const std::string name = script.label;
        const Lines command{"before 0 " + name, "size 1 0", "after 0 " + name};
        Lines clearedAfter = command;
        clearedAfter.push_back("size 0 0");
        Lines clearedFirst{"size 0 0"};
        clearedFirst.insert(clearedFirst.end(), command.begin(), command.end());
        const Lines events = events_->Take();
        if (events == clearedAfter) {
            ++deferred;
            ASSERT_EQ(Size(0, 0), StackSize()) << "round " << round;
        } else {
            ASSERT_EQ(clearedFirst, events) << "round " << round;
            ASSERT_EQ(Size(1, 0), StackSize()) << "round " << round;
            ASSERT_EQ(0, Call(kClear));
            events_->Take();
        }
    }
    // Some rounds see the clear wait for the command.
    EXPECT_GT(deferred, 0);
}

// Clear on the thread whose asynchronous command is still pending clears at
// once, while the completion step on a worker may change the history at the
// same moment.
TEST_F(ThreadTest, TheOwnerThreadClearsWhileItsCommandCompletes)
{
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round) {
        Script& script = NewScript("c" + std::to_string(round));
        BasicServiceObjectPtr future = DoAsync(script);
        EXPECT_EQ(0, Call(kClear));
        ASSERT_EQ(0, FutureApi::Wait(future.get()));
        const Size size = StackSize();
        // The command lands on a cleared history, or is cleared with it.
        ASSERT_TRUE(size == Size(1, 0) || size == Size(0, 0)) << size.first << " " << size.second;
        EXPECT_EQ(0, Call(kClear));
        events_->Take();
    }
}

// The last reference to a stack may go while its command runs: the
// completion step still finds its stack, which goes after it.
TEST_F(ThreadTest, AStackReleasedWhileItsCommandRunsGoesAfterIt)
{
    Script& a = NewScript("A");
    sotest::Gate gate;
    a.beforeDo = [&] { gate.Wait(); };
    BasicServiceObjectPtr future = DoAsync(a);
    events_.reset();
    stack_.Reset();
    gate.Open();
    ASSERT_EQ(0, FutureApi::Wait(future.get()));
    EXPECT_TRUE(cmdtest::WaitUntil([&] { return a.liveCommands.load() == 0; }));
}

// "AppIsCleaningUp" empties the process's registries under their mutex while
// other threads make commands: each Do finds the factory or finds none.
TEST_F(ThreadTest, CleaningUpWhileCommandsAreMade)
{
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&] {
            std::deque<Script> scripts; // outlives the stack's commands
            BasicServiceObjectPtr stack = cmdtest::NewStack();
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < 30; ++i) {
                Script& script = scripts.emplace_back("w");
                const int32_t status = cmdtest::Raw<DoFn>(stack.get(), kDo, edit_.Name(), &script, nullptr);
                EXPECT_TRUE(status == 0 || status == 6) << status;
            }
        });
    }
    go.store(true);
    sotest::SendProcessEvent("AppIsCleaningUp");
    for (std::thread& worker : workers) {
        worker.join();
    }
    Script& after = NewScript("after");
    EXPECT_EQ(6, Do(after));
}

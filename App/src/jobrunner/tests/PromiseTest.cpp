// Promises and the "Future" object: waiting, results, cancel, abandoned runs.
#include "JobrunnerTestSupport.h"

#include "PromiseImpl.h"

#include <task/details/Future.h>

#include <gtest/gtest.h>

#include <thread>

using SODetails::BasicServiceObjectPtr;
using jobrunner::MakePromise;
using namespace std::chrono_literals;

namespace {

// One task with its promise and one future. Members are destroyed in reverse order, so the future
// goes first, then this share of the promise, then the task reference.
struct TaskRun {
    BasicServiceObjectPtr task;
    std::shared_ptr<jobrunner::PromiseImpl> promise;
    BasicServiceObjectPtr future;
};

// The body runs later, inside Finish. MakePromise gives the future back through a raw out pointer,
// and the run puts it into a smart pointer at once so that no test has to release it.
TaskRun MakeRun(TaskImpl::Body body)
{
    TaskRun run;
    run.task = jrtest::ProbeTaskObject::Create(std::move(body), 1);
    ServiceObject* future = nullptr;
    run.promise = MakePromise(run.task.get(), &future);
    run.future = BasicServiceObjectPtr(future);
    return run;
}

// Runs the task as a worker would and completes the promise.
void Finish(TaskRun& run)
{
    // TaskApi::Execute can raise a failing status as an exception. It is swallowed because
    // Complete must also follow a failed run: with a body that throws 7, the waits would otherwise
    // not be reached. The task serves as its own controller here, as Execute needs a non-null one.
    try {
        TaskApi::Execute(run.task.get(), run.task.get());
    } catch (const ServiceObjectException&) {
    }
    run.promise->Complete();
}

// Calls the entry straight from the object's table, so a failing status such as 7 or 10 comes back
// as a number the test can compare.
int32_t RawWait(ServiceObject* future)
{
    return SODetails::EntryAt<FutureApi::WaitFn>(future, FutureApi::kWait)(future);
}

int32_t RawGetResult(ServiceObject* future, void* out)
{
    return SODetails::EntryAt<FutureApi::GetResultFn>(future, FutureApi::kGetResult)(future, out);
}

class PromiseTest : public ::testing::Test {
protected:
    void SetUp() override { jrtest::SetUpServices(); }
};

} // namespace

TEST_F(PromiseTest, FutureRecordAndCallByName)
{
    TaskRun run = MakeRun([](ServiceObject*) { return 0; });
    ASSERT_TRUE(run.future);
    EXPECT_STREQ("Future", run.future->interfaceName);
    EXPECT_EQ(16u, run.future->tableSize);
    EXPECT_EQ(SODetails::HashName("Future"), run.future->interfaceId);
    // The future keeps the task alive through its promise.
    EXPECT_EQ(2, run.task->GetRefCount(run.task.get()));

    Finish(run);
    EXPECT_EQ(0, run.future->InvokeMethod(run.future.get(), "Wait"));
    // The 7 is a marker that is neither 0 nor 1, so any answer written by IsCanceled would show.
    uint8_t canceled = 7;
    EXPECT_EQ(1, run.future->InvokeMethod(run.future.get(), "IsCanceled", &canceled));
    EXPECT_EQ(7, canceled); // written nothing
    EXPECT_EQ(1, run.future->InvokeMethod(run.future.get(), "GetResult", static_cast<void*>(nullptr)));
}

TEST_F(PromiseTest, WaitAfterTheEndAnswersTheTasksHasErrorStatus)
{
    TaskRun ok = MakeRun([](ServiceObject*) { return 0; });
    TaskRun one = MakeRun([](ServiceObject*) { return 1; });
    Finish(ok);
    Finish(one);
    EXPECT_EQ(0, RawWait(ok.future.get()));
    EXPECT_EQ(1, RawWait(one.future.get()));
}

TEST_F(PromiseTest, WaitOnAFailedTaskRaisesItsErrorWithThePromisesPlace)
{
    TaskRun run = MakeRun([](ServiceObject*) -> int32_t { SO_THROW(7, u"paper jam"); });
    Finish(run);
    // The error keeps the task's code and message, while function and file name the promise that
    // raised it again for the waiter.
    EXPECT_EQ(7, RawWait(run.future.get()));
    sotest::LastError error = sotest::ReadLastError(run.future.get());
    EXPECT_EQ(7, error.code);
    EXPECT_EQ(u"paper jam", error.message);
    EXPECT_EQ("PromiseImpl::Wait", error.function);
    EXPECT_EQ("App\\src\\jobrunner\\PromiseImpl", error.file);
    // GetResult answers the same without asking for the holder.
    int result = 0;
    EXPECT_EQ(7, RawGetResult(run.future.get(), &result));
    EXPECT_EQ(0, result);
}

TEST_F(PromiseTest, EveryWaiterWakesWhenTheRunEnds)
{
    TaskRun run = MakeRun([](ServiceObject*) { return 0; });
    BasicServiceObjectPtr second = run.promise->CreateFuture();
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    // Three waiters share two futures of one promise: the first future is waited on twice, at the
    // same time.
    for (ServiceObject* future : {run.future.get(), second.get(), run.future.get()}) {
        // The future is captured by value because the loop variable changes; woken can be captured
        // by reference because the threads are joined before it goes out of scope.
        waiters.emplace_back([&woken, future] {
            EXPECT_EQ(0, FutureApi::Wait(future));
            ++woken;
        });
    }
    // Gives the waiters time to block. The zero below shows that none got through before the run
    // ended.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(0, woken.load());
    Finish(run);
    for (std::thread& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(3, woken.load());
}

TEST_F(PromiseTest, GetResultWithANullPointerReturnsAtOnce)
{
    TaskRun run = MakeRun([](ServiceObject*) { return 0; });
    // The run has not ended: a wait would block.
    EXPECT_EQ(1, RawGetResult(run.future.get(), nullptr));
    Finish(run);
}

TEST_F(PromiseTest, GetResultGoesThroughTheTasksHolder)
{
    BasicServiceObjectPtr holder = jrtest::NumberHolderObject::Create(23, 9);
    TaskRun withHolder = MakeRun([&](ServiceObject* controller) { return 0; });
    TaskApi::SetResultHolder(withHolder.task.get(), holder.get());
    Finish(withHolder);
    int result = 0;
    // The status 9 and the value 23 are both the holder's own; the future passes them on
    // unchanged.
    EXPECT_EQ(9, RawGetResult(withHolder.future.get(), &result));
    EXPECT_EQ(23, result);

    TaskRun without = MakeRun([](ServiceObject*) { return 0; });
    Finish(without);
    result = 0;
    // Without a holder the future answers 0 and leaves result alone, whereas TaskImplTest expects
    // 1 from the task's own GetResult in that state.
    EXPECT_EQ(0, RawGetResult(without.future.get(), &result));
    EXPECT_EQ(0, result);
}

TEST_F(PromiseTest, CancelForwardsOnceAndDoesNotWait)
{
    TaskRun run = MakeRun([](ServiceObject*) { return 0; });
    EXPECT_EQ(0, SODetails::EntryAt<FutureApi::CancelFn>(run.future.get(), FutureApi::kCancel)(run.future.get()));
    EXPECT_EQ(1, jrtest::Probe(run.task).cancels.load());
    // The run still starts; the task itself turns it into a cancelled one.
    Finish(run);
    // The body would have given 0, so the 10 shows that the earlier request took effect.
    EXPECT_EQ(10, RawWait(run.future.get()));
}

TEST_F(PromiseTest, AnAbandonedRunCompletesAsCancelledWithoutRunning)
{
    int calls = 0;
    TaskRun run = MakeRun([&](ServiceObject*) {
        ++calls;
        return 0;
    });
    std::thread waiter([&] { EXPECT_EQ(10, RawWait(run.future.get())); });
    std::this_thread::sleep_for(20ms);
    // Abandon ends the promise by itself: the waiter wakes with the status given here although
    // Finish is not called.
    run.promise->Abandon(10);
    waiter.join();
    int result = 0;
    EXPECT_EQ(10, RawGetResult(run.future.get(), &result));
    EXPECT_EQ(0, calls);
}

TEST_F(PromiseTest, APromiseWithoutATaskAnswersFour)
{
    ServiceObject* future = nullptr;
    auto promise = MakePromise(nullptr, &future);
    BasicServiceObjectPtr owned(future);
    // Must come before the wait, which runs on this same thread and would otherwise block.
    promise->Complete();
    EXPECT_EQ(4, RawWait(future));
    EXPECT_EQ(0, SODetails::EntryAt<FutureApi::CancelFn>(future, FutureApi::kCancel)(future));
}

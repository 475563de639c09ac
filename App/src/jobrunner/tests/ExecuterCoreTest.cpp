// The executer core on private instances: synchronous runs and what their
// failures become, asynchronous runs, and the clean-up at
// "UIAppIsCleaningUp" (also raced by submitters).
#include "JobrunnerTestSupport.h"

#include "NotificationControllers.h"
#include "Notifications.h"
#include "TaskControllers.h"
#include "TaskExecuterImpl.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <thread>

using SODetails::BasicServiceObjectPtr;
using namespace jobrunner;
using namespace std::chrono_literals;

namespace {

BasicServiceObjectPtr Share(ServiceObject* object)
{
    return BasicServiceObjectPtr::Share(object);
}

// A text shorter than the prefix simply compares unequal, since compare cuts the requested length
// to what is there.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The length check has to come first: with a longer suffix the unsigned subtraction would wrap
// round and compare would throw std::out_of_range.
bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The status of a future's Wait entry, failures included.
int32_t WaitStatus(const BasicServiceObjectPtr& future)
{
    return SODetails::EntryAt<FutureApi::WaitFn>(future.get(), FutureApi::kWait)(future.get());
}

// A body that waits until its task is asked to cancel, then ends cancelled.
int32_t WaitForCancel(ServiceObject* controller)
{
    uint8_t requested = 0;
    // The loop also ends when IsCancel itself fails, so a broken controller cannot keep the body
    // spinning for ever.
    while (TaskControllerApi::IsCancel(controller, &requested) == 0 && requested == 0) {
        std::this_thread::sleep_for(1ms);
    }
    return TASK_CANCELLED;
}

class ExecuterCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        jrtest::SetUpServices();
        // Discards lines left over from earlier work, because the tests compare exact line counts.
        jrtest::TakeLogLines();
        log_.SubscribeExecute(notification_.get());
    }

    BasicServiceObjectPtr SyncNotice(ServiceObject* task)
    {
        // This overload takes no future, which is why the begin events of such runs read
        // "future=0".
        return ExecuteNotificationControllerObject::Create(Share(task), notification_);
    }
    BasicServiceObjectPtr Controller(ServiceObject* task, bool async)
    {
        // The empty pointer means no progress controller; these tests look at execute events only.
        return TaskControllerObject::Create(async, Share(task), BasicServiceObjectPtr());
    }
    // Queues a run on the core; the future follows it. Its events go to the
    // given notification, by default the one the test log listens to.
    BasicServiceObjectPtr Submit(TaskExecuterImpl& core, ServiceObject* task, ServiceObject* notification = nullptr)
    {
        ServiceObject* future = nullptr;
        // Two futures come from one promise: the raw one is returned to the test, and the one from
        // CreateFuture goes into the notice, whose begin event then reads "future=1".
        std::shared_ptr<PromiseImpl> promise = MakePromise(task, &future);
        BasicServiceObjectPtr notice = ExecuteNotificationControllerObject::Create(Share(task),
            promise->CreateFuture(), BasicServiceObjectPtr(),
            notification != nullptr ? Share(notification) : notification_);
        core.ExecuteTaskAsync(task, Controller(task, true), std::move(notice), std::move(promise));
        return BasicServiceObjectPtr(future);
    }

    // Declared ahead of log_, so it is destroyed after it and outlives the log that subscribed to
    // it.
    BasicServiceObjectPtr notification_ = ExecuteNotificationObject::Create();
    jrtest::EventLog log_;
};

} // namespace

TEST_F(ExecuterCoreTest, ANullTaskIsABadParameterAndTheControllerIsStillReleased)
{
    TaskExecuterImpl core(2);
    BasicServiceObjectPtr controller = Controller(nullptr, false);
    // The first pass uses the overload without notice and the second the one with it; both must
    // raise the same error.
    for (int withNotice = 0; withNotice < 2; ++withNotice) {
        try {
            if (withNotice != 0) {
                core.ExecuteTask(nullptr, controller, SyncNotice(nullptr));
            } else {
                core.ExecuteTask(nullptr, controller);
            }
            ADD_FAILURE() << "no exception";
        } catch (const ServiceObjectException& error) {
            EXPECT_EQ(3, error.Code());
            EXPECT_EQ(u"Bad param", error.Message());
            EXPECT_EQ("TaskExecuterImpl::ExecuteTask", error.Function());
            EXPECT_EQ("App\\src\\jobrunner\\TaskExecuterImpl", error.File());
        }
        // The count is back at the test's own reference, so the core kept none when it threw. The
        // same controller can therefore serve the next pass.
        EXPECT_EQ(1, controller->GetRefCount(controller.get()));
    }
    EXPECT_TRUE(log_.Lines().empty());
    // Here the task is real, but the notice and the promise are empty. The asynchronous entry must
    // throw in the calling thread and again let go of the controller.
    EXPECT_THROW(core.ExecuteTaskAsync(MakeTask(nullptr).get(), controller, BasicServiceObjectPtr(), nullptr),
        ServiceObjectException);
    EXPECT_EQ(1, controller->GetRefCount(controller.get()));
}

// What a synchronous run with notice reports, by what the task does.
TEST_F(ExecuterCoreTest, SynchronousRunsReportBeginThenEndOrFail)
{
    struct Case {
        const char* name;
        TaskImpl::Body body;
        int32_t raised; // 0 when the run passes
        std::vector<std::string> events;
        std::u16string message;
        std::string entryLine; // what the task's Execute entry logs
    };
    // A returned status, even 9, counts as a normal end; only a throw or a cancellation raises.
    // For "throws code 7" the code 7 and the text "x" appear in both the exception and the fail
    // event, while a std::runtime_error is turned into code 4 with its what() text. The cancelled
    // case is logged by the task's entry at level 2, the thrown ones at level 1.
    const Case cases[] = {
        {"returns 0", [](ServiceObject*) { return 0; }, 0, {"begin 1 async=0 future=0", "end 1 async=0"}, u"", ""},
        {"returns 1", [](ServiceObject*) { return 1; }, 0, {"begin 1 async=0 future=0", "end 1 async=0"}, u"", ""},
        {"returns 9", [](ServiceObject*) { return 9; }, 0, {"begin 1 async=0 future=0", "end 1 async=0"}, u"", ""},
        {"throws code 7", [](ServiceObject*) -> int32_t { SO_THROW(7, u"x"); }, 7,
            {"begin 1 async=0 future=0", "fail 1 async=0 code=7 text=x"}, u"x",
            "1|SOImpl::CppTaskBase::ExecuteImpl::staticF|Task::Execute() failed, code: 7"},
        {"throws runtime_error", [](ServiceObject*) -> int32_t { throw std::runtime_error("disk full"); }, 4,
            {"begin 1 async=0 future=0", "fail 1 async=0 code=4 text=disk full"}, u"disk full",
            "1|SOImpl::CppTaskBase::ExecuteImpl::staticF|Task::Execute() failed, code: 4"},
        {"cancelled before", nullptr, 10,
            {"begin 1 async=0 future=0", "fail 1 async=0 code=10 text=Task::Execute() failed, code: 10"},
            u"Task::Execute() failed, code: 10",
            "2|SOImpl::CppTaskBase::ExecuteImpl::staticF|Task::Execute() failed, code: 10"},
    };
    TaskExecuterImpl core(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A log per case starts empty, so each comparison sees one run's events. The fixture's
        // log_ listens to the same notification and gathers them too, but is not read in this
        // test.
        jrtest::EventLog log;
        log.SubscribeExecute(notification_.get());
        BasicServiceObjectPtr task = MakeTask(c.body, -1, 1);
        // The missing body marks the cancelled case: the task is cancelled before it is handed
        // over, so there is nothing to call.
        if (!c.body) {
            TaskApi::Cancel(task.get());
        }
        int32_t raised = 0;
        std::u16string message;
        try {
            core.ExecuteTask(task.get(), Controller(task.get(), false), SyncNotice(task.get()));
        } catch (const ServiceObjectException& error) {
            raised = error.Code();
            message = error.Message();
        }
        EXPECT_EQ(c.raised, raised);
        EXPECT_EQ(c.message, message);
        EXPECT_EQ(c.events, log.Lines());
        // Taking the lines also empties the store, which keeps one case's output from being
        // counted in the next.
        const std::vector<std::string> logged = jrtest::TakeLogLines();
        if (c.raised == 0) {
            EXPECT_TRUE(logged.empty());
        } else {
            // The task's Execute entry logs its failure, then the executer
            // logs the error it raised at level 1.
            ASSERT_EQ(2u, logged.size());
            EXPECT_EQ(c.entryLine, logged[0]);
            EXPECT_TRUE(StartsWith(logged[1], "1|"));
            // The separator is part of the suffix, so the text after it must match the whole
            // message and not just its tail.
            EXPECT_TRUE(EndsWith(logged[1], "|" + jrtest::Utf8(c.message.c_str()))) << logged[1];
        }
    }
}

TEST_F(ExecuterCoreTest, FailuresOfTheExecutersOwnCodeBecomeCodeFour)
{
    // Entries that throw straight through the table stand for failures
    // raised inside the executer's own module.
    struct ThrowingTask : jrtest::HandMadeRecord<3> {
        ThrowingTask() : HandMadeRecord("Task") {}
    };
    ThrowingTask standard;
    // The unary plus turns the lambda into a plain function pointer, which is what the record's
    // entry holds.
    standard.Set(TaskApi::kExecute, +[](ServiceObject*, ServiceObject*) -> int32_t {
        throw std::runtime_error("out of memory");
    });
    ThrowingTask unknown;
    unknown.Set(TaskApi::kExecute, +[](ServiceObject*, ServiceObject*) -> int32_t { throw 42; });

    TaskExecuterImpl core(2);
    // The exception reaches the caller with its original type; code 4 shows up only in the fail
    // event.
    EXPECT_THROW(core.ExecuteTask(standard.get(), Controller(standard.get(), false), SyncNotice(standard.get())),
        std::runtime_error);
    // An int carries no text, so the event falls back to "Unknown error!" and the log to a longer
    // sentence.
    EXPECT_THROW(core.ExecuteTask(unknown.get(), Controller(unknown.get(), false), SyncNotice(unknown.get())), int);
    // The hand-made task has no user data entry: it is named -1.
    EXPECT_EQ((std::vector<std::string>{"begin -1 async=0 future=0", "fail -1 async=0 code=4 text=out of memory",
                  "begin -1 async=0 future=0", "fail -1 async=0 code=4 text=Unknown error!"}),
        log_.Lines());
    const std::vector<std::string> logged = jrtest::TakeLogLines();
    // One line for each run, where the previous test had two: these hand-made entries do not log
    // their own failure, so only the executer's line remains.
    ASSERT_EQ(2u, logged.size());
    EXPECT_TRUE(StartsWith(logged[0], "1|")) << logged[0];
    EXPECT_NE(std::string::npos, logged[0].find("TaskExecuterImpl::ExecuteTask")) << logged[0];
    EXPECT_TRUE(EndsWith(logged[0], "|out of memory"));
    EXPECT_TRUE(EndsWith(logged[1], "|Unknown error! Something strange has happened here."));

    // The plain run logs the same way and reports nothing.
    EXPECT_THROW(core.ExecuteTask(standard.get(), Controller(standard.get(), false)), std::runtime_error);
    EXPECT_EQ(1u, jrtest::TakeLogLines().size());
    // Still the four events of the two runs with notice, two from each; the run without notice
    // added none.
    EXPECT_EQ(4u, log_.Lines().size());
}

TEST_F(ExecuterCoreTest, AnAsynchronousRunReportsOnTheWorkerAndCompletesItsFuture)
{
    TaskExecuterImpl core(2);
    // Written on the worker and read here only after Wait has returned, which puts the write
    // before the read.
    std::thread::id ranOn;
    BasicServiceObjectPtr task = MakeTask(
        [&](ServiceObject* controller) {
            ranOn = std::this_thread::get_id();
            // Starts at 0, so a controller that leaves it untouched makes the body return 5
            // instead of 0.
            uint8_t async = 0;
            TaskControllerApi::IsAsync(controller, &async);
            return async == 1 ? 0 : 5;
        },
        -1, 2);
    BasicServiceObjectPtr future = Submit(core, task.get());
    EXPECT_EQ(0, FutureApi::Wait(future.get()));
    EXPECT_NE(std::this_thread::get_id(), ranOn);
    EXPECT_EQ((std::vector<std::string>{"begin 2 async=1 future=1", "end 2 async=1"}), log_.Lines());

    // A null controller reaches Execute as null.
    struct RecordingTask : jrtest::HandMadeRecord<3> {
        RecordingTask() : HandMadeRecord("Task") { Set(TaskApi::kExecute, &Execute); }
        static int32_t SL_STDCALL Execute(ServiceObject* self, ServiceObject* controller)
        {
            // The entry receives the address of the record base. The cast therefore goes to that
            // base first and then down to the derived type, instead of reinterpreting the pointer
            // as RecordingTask directly.
            static_cast<RecordingTask*>(reinterpret_cast<jrtest::HandMadeRecord<3>*>(self))->seen = controller;
            return 0;
        }
        // A non-null starting value tells "called with null" apart from "not called at all".
        ServiceObject* seen = reinterpret_cast<ServiceObject*>(1);
    } recording;
    ServiceObject* rawFuture = nullptr;
    std::shared_ptr<PromiseImpl> promise = MakePromise(recording.get(), &rawFuture);
    BasicServiceObjectPtr recordingFuture(rawFuture);
    core.ExecuteTaskAsync(recording.get(), BasicServiceObjectPtr(), SyncNotice(recording.get()), promise);
    // The task has no HasError entry: the finished run answers 1.
    EXPECT_EQ(1, FutureApi::Wait(recordingFuture.get()));
    EXPECT_EQ(nullptr, recording.seen);
}

TEST_F(ExecuterCoreTest, CleanupCancelsRunningTasksRunsQueuedOnesThenDropsRequests)
{
    // Two workers matter here: the two tasks that wait for a cancel occupy both, so tasks 2, 3 and
    // 4 have to stay queued.
    TaskExecuterImpl core(2);
    core.SubscribeToCleanup();
    jrtest::RunMonitor monitor;
    std::vector<BasicServiceObjectPtr> running;
    std::vector<BasicServiceObjectPtr> queued;
    std::vector<BasicServiceObjectPtr> futures;
    for (int i = 0; i < 2; ++i) {
        running.push_back(jrtest::ProbeTaskObject::Create(
            [&, i](ServiceObject* controller) {
                monitor.Started(i);
                // The status is kept until Finished has been counted, so the monitor records the
                // end of the body before the run itself can complete.
                const int32_t status = WaitForCancel(controller);
                monitor.Finished();
                return status;
            },
            i));
        futures.push_back(Submit(core, running.back().get()));
    }
    // Without this wait the clean-up could find one of the first two tasks still queued, and the
    // cancel counts below would not hold.
    ASSERT_TRUE(monitor.WaitForStarted(2));
    for (int i = 2; i < 5; ++i) {
        queued.push_back(jrtest::ProbeTaskObject::Create(
            [&, i](ServiceObject*) {
                monitor.Started(i);
                monitor.Finished();
                return 0;
            },
            i));
        futures.push_back(Submit(core, queued.back().get()));
    }

    jrtest::SendProcessEvent("UIAppIsCleaningUp");
    // The handler returned only after all five had finished.
    EXPECT_TRUE(monitor.WaitForFinished(5, 0s));
    for (const BasicServiceObjectPtr& task : running) {
        EXPECT_EQ(1, jrtest::Probe(task).cancels.load());
    }
    // Queued tasks are not asked to cancel; they run normally once the cancelled ones free the
    // workers.
    for (const BasicServiceObjectPtr& task : queued) {
        EXPECT_EQ(0, jrtest::Probe(task).cancels.load());
    }
    // Task 0 returned TASK_CANCELLED, seen here as 10, and the queued task 4 returned 0.
    EXPECT_EQ(10, WaitStatus(futures[0]));
    EXPECT_EQ(0, WaitStatus(futures[4]));

    // Afterwards a request is accepted and dropped; its future still returns.
    int calls = 0;
    BasicServiceObjectPtr late = MakeTask(
        [&](ServiceObject*) {
            ++calls;
            return 0;
        },
        -1, 9);
    // Compared again after the late request, to show that a dropped run raises neither a begin nor
    // an end event.
    const size_t eventsBefore = log_.Lines().size();
    BasicServiceObjectPtr lateFuture = Submit(core, late.get());
    EXPECT_EQ(10, WaitStatus(lateFuture));
    EXPECT_EQ(0, calls);
    EXPECT_EQ(eventsBefore, log_.Lines().size());
    // A second clean-up finds no pool and returns.
    jrtest::SendProcessEvent("UIAppIsCleaningUp");
}

TEST_F(ExecuterCoreTest, ATaskRefusingToCancelIsLoggedAndTheCleanupGoesOn)
{
    TaskExecuterImpl core(3);
    jrtest::RunMonitor monitor;
    jrtest::Gate gate;
    std::vector<BasicServiceObjectPtr> tasks;
    for (int i = 0; i < 2; ++i) {
        // The last argument, 7, is the failure code that the task's Cancel answers with; it
        // returns in the log as "Task::Cancel() failed, code: 7".
        tasks.push_back(jrtest::ProbeTaskObject::Create(
            [&, i](ServiceObject*) {
                monitor.Started(i);
                gate.Wait();
                return 0;
            },
            i, 7));
        Submit(core, tasks.back().get());
    }
    ASSERT_TRUE(monitor.WaitForStarted(2));
    // The runs end once both tasks have been asked (and refused).
    std::thread opener([&] {
        // This needs a thread of its own, because the clean-up below blocks until the runs end and
        // they are held at the gate. Once the two counts add up to 2 the gate opens, both bodies
        // return and the clean-up can finish.
        while (jrtest::Probe(tasks[0]).cancels.load() + jrtest::Probe(tasks[1]).cancels.load() < 2) {
            std::this_thread::sleep_for(1ms);
        }
        gate.Open();
    });
    // Called directly, as this core was not subscribed to the process event.
    core.OnUIAppIsCleaningUp();
    opener.join();
    EXPECT_EQ(1, jrtest::Probe(tasks[0]).cancels.load());
    EXPECT_EQ(1, jrtest::Probe(tasks[1]).cancels.load());
    // Each refusal: the task's Cancel entry logs its failure, then the
    // executer logs the error it raised.
    const std::vector<std::string> logged = jrtest::TakeLogLines();
    ASSERT_EQ(4u, logged.size());
    // Two refusals give four lines, read in pairs at 0 and 2: the entry's line first, then the
    // executer's.
    for (size_t i = 0; i < logged.size(); i += 2) {
        EXPECT_TRUE(EndsWith(logged[i], "|Task::Cancel() failed, code: 7")) << logged[i];
        EXPECT_TRUE(StartsWith(logged[i + 1], "1|") && EndsWith(logged[i + 1], "|cancel refused")) << logged[i + 1];
    }
    // The pool was stopped all the same.
    int calls = 0;
    BasicServiceObjectPtr late = MakeTask([&](ServiceObject*) {
        ++calls;
        return 0;
    });
    BasicServiceObjectPtr future = Submit(core, late.get());
    EXPECT_EQ(10, WaitStatus(future));
    EXPECT_EQ(0, calls);
}

// The follow-up is submitted from inside a running job, so the pool cannot become idle before it
// is queued. The clean-up then has to wait for it as well.
TEST_F(ExecuterCoreTest, ARequestMadeWhileTheCleanupWaitsStillRuns)
{
    TaskExecuterImpl core(2);
    std::atomic<bool> followUpRan{false};
    BasicServiceObjectPtr followUp = MakeTask([&](ServiceObject*) {
        followUpRan = true;
        return 0;
    });
    jrtest::RunMonitor monitor;
    BasicServiceObjectPtr followUpFuture;
    BasicServiceObjectPtr first = MakeTask([&](ServiceObject* controller) {
        monitor.Started(0);
        // Returning from here proves that the clean-up has started, since nothing else in this
        // test cancels the task.
        WaitForCancel(controller);
        // Asked to cancel: the clean-up has begun and waits for the pool.
        followUpFuture = Submit(core, followUp.get());
        return 0;
    });
    Submit(core, first.get());
    ASSERT_TRUE(monitor.WaitForStarted(1));
    // Returns only when both runs are over, so followUpFuture, assigned on a worker, can be read
    // afterwards.
    core.OnUIAppIsCleaningUp();
    EXPECT_TRUE(followUpRan.load());
    EXPECT_EQ(0, FutureApi::Wait(followUpFuture.get()));
}

TEST_F(ExecuterCoreTest, SubmittersRacingTheCleanupEitherRunOrAreDropped)
{
    constexpr int kRounds = 500;
    constexpr int kSubmitters = 3;
    // Bounded: the clean-up keeps accepting requests until the pool runs dry.
    constexpr int kRequestsEach = 40;
    // A fixed seed repeats the same sequence of delays on each execution, although the thread
    // scheduling still varies.
    std::mt19937 random(12345);
    // Without subscribers: the race is about the pool, not the events.
    const BasicServiceObjectPtr quiet = ExecuteNotificationObject::Create();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        TaskExecuterImpl core(4);
        core.SubscribeToCleanup();
        std::atomic<int> ran{0};
        auto submitOne = [&](std::vector<BasicServiceObjectPtr>& futures) {
            BasicServiceObjectPtr task = MakeTask([&](ServiceObject*) {
                ++ran;
                return 0;
            });
            futures.push_back(Submit(core, task.get(), quiet.get()));
        };
        // One list for each submitter and one more for the late request. No two threads append to
        // the same vector, so no lock is needed.
        std::vector<std::vector<BasicServiceObjectPtr>> futures(kSubmitters + 1);
        std::vector<std::thread> submitters;
        for (int s = 0; s < kSubmitters; ++s) {
            submitters.emplace_back([&, s] {
                for (int i = 0; i < kRequestsEach; ++i) {
                    submitOne(futures[s]);
                }
            });
        }
        // A pause of 0 to 299 microseconds moves the clean-up to different points of the
        // submissions from round to round.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
        jrtest::SendProcessEvent("UIAppIsCleaningUp");
        // The submitters must be joined before the lists are read, as they may still be appending
        // after the event has been handled.
        for (std::thread& submitter : submitters) {
            submitter.join();
        }
        // Made after the clean-up: dropped.
        submitOne(futures[kSubmitters]);
        int completed = 0;
        int dropped = 0;
        for (const auto& list : futures) {
            for (const BasicServiceObjectPtr& future : list) {
                // Waiting on each future also checks that none is left hanging: a request either
                // ran and gives 0 or was dropped and gives 10.
                const int32_t status = WaitStatus(future);
                if (status == 0) {
                    ++completed;
                } else {
                    ASSERT_EQ(10, status);
                    ++dropped;
                }
            }
        }
        // Each body that ran must match exactly one future with status 0, so no dropped request
        // was executed and no executed one was reported as dropped.
        EXPECT_EQ(ran.load(), completed);
        // Three submitters with 40 requests each, plus the late one, make 121 futures to account
        // for.
        EXPECT_EQ(kSubmitters * kRequestsEach + 1, completed + dropped);
        // The late request alone guarantees one drop, even in a round where the submitters all
        // finished before the clean-up.
        EXPECT_GE(dropped, 1);
    }
}

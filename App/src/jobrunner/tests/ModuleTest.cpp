// The jobrunner module as other modules use it: "TaskExecuter" and
// "TaskExecuterFactory" through the service provider, the shared executer
// core and its pool, and the process's clean-up. The last tests end the
// core for the process; they run in processes of their own.
#include "JobrunnerTestSupport.h"

#include <task/details/CompletionHandler.h>
#include <task/details/ExecuteNotificationController.h>
#include <task/details/Future.h>
#include <task/details/ProgressNotificationController.h>
#include <task/details/TaskController.h>
#include <task/details/TaskExecuter.h>

#include <service-common/Registration.h>

#include <atom/atom.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <thread>

using SODetails::BasicServiceObjectPtr;
using namespace std::chrono_literals;

namespace {

// Calls the wait entry straight from the table, so the status of a failed or cancelled run comes
// back as a plain number to compare, for example 10. The entry is not checked for null, so the
// future has to offer it.
int32_t WaitStatus(const BasicServiceObjectPtr& future)
{
    return SODetails::EntryAt<FutureApi::WaitFn>(future.get(), FutureApi::kWait)(future.get());
}

// Calls a table entry directly and returns its bare status, which suits calls that are meant to
// fail. Fn must be named by the caller and has to match the entry, since nothing else ties the
// index to a signature; the object itself is passed as the first argument.
template <class Fn, class... Args>
int32_t Raw(ServiceObject* object, uint32_t entry, Args... args)
{
    return SODetails::EntryAt<Fn>(object, entry)(object, args...);
}

BasicServiceObjectPtr ExecuteNotificationOf(ServiceObject* executer)
{
    BasicServiceObjectPtr notification;
    EXPECT_EQ(0, TaskExecuterApi::GetExecuteNotification(executer, notification.Receive()));
    return notification;
}

BasicServiceObjectPtr ProgressNotificationOf(ServiceObject* executer)
{
    BasicServiceObjectPtr notification;
    EXPECT_EQ(0, TaskExecuterApi::GetProgressNotification(executer, notification.Receive()));
    return notification;
}

// A completion handler counting its calls and the threads they came on.
class CountingHandler {
public:
    int32_t Completed(ServiceObject*)
    {
        // Stored before the count goes up, so whoever reads a count of 1 from the atomic also sees
        // the thread that made the call.
        thread = std::this_thread::get_id();
        ++calls;
        return SO_OK;
    }
    std::atomic<int> calls{0};
    std::thread::id thread;
};
using CountingHandlerObject =
    SODetails::ServiceObjectCppTheConcrete<CompletionHandlerApi::Interface<CountingHandler>, CountingHandler>;

// A caller's execute controller: records what the executer tells it.
class CallerNotice {
public:
    int32_t TaskBegin()
    {
        lines.push_back("begin");
        return SO_OK;
    }
    int32_t TaskEnd()
    {
        lines.push_back("end");
        return SO_OK;
    }
    int32_t TaskFail(uint32_t code, const char16_t* text)
    {
        lines.push_back("fail " + std::to_string(code) + " " + jrtest::Utf8(text));
        return SO_OK;
    }
    // Has no lock of its own: read it only after a synchronous run has returned or the future of
    // an asynchronous one has been waited for.
    std::vector<std::string> lines;
};
using CallerNoticeObject = SODetails::ServiceObjectCppTheConcrete<
    ExecuteNotificationControllerApi::Interface<CallerNotice>, CallerNotice>;

// Gives each test a fresh executer, so log_ holds only the runs made through that object. The log
// is declared last and therefore goes first, unsubscribing while the executer still exists.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        jrtest::SetUpServices();
        executer_ = sotest::Service("TaskExecuter");
        ASSERT_TRUE(executer_);
        // The pointer returned here is a temporary; the log keeps its own reference to the
        // notification.
        log_.SubscribeExecute(ExecuteNotificationOf(executer_.get()).get());
    }

    BasicServiceObjectPtr executer_;
    jrtest::EventLog log_;
};

} // namespace

TEST_F(ModuleTest, ReflectionListsTheTwoServices)
{
    // Opens the module directly to read its exported list, which the service provider would not
    // show.
    void* module = dlopen(ZURA_MODULES_DIR "/jobrunner.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, module) << dlerror();
    auto reflect = reinterpret_cast<ReflectServiceObjectInfoFn>(dlsym(module, "ReflectServiceObjectInfo"));
    ASSERT_NE(nullptr, reflect);
    ServiceObjectInfoPair* pairs = nullptr;
    int32_t count = 0;
    ASSERT_EQ(0, reflect(&pairs, &count));
    std::set<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        // Copied into strings, so the comparison does not depend on memory that belongs to the
        // module.
        names.insert(pairs[i].name);
    }
    EXPECT_EQ((std::set<std::string>{"TaskExecuter", "TaskExecuterFactory"}), names);
    dlclose(module);

    BasicServiceObjectPtr factory = sotest::Service("TaskExecuterFactory");
    ASSERT_TRUE(factory);
    EXPECT_STREQ("TaskExecuterFactory", factory->interfaceName);
    // Table sizes count four bytes per entry: 4 means the single CreateExecuter entry, and 32
    // means eight entries.
    EXPECT_EQ(4u, factory->tableSize);
    EXPECT_STREQ("TaskExecuter", executer_->interfaceName);
    EXPECT_EQ(32u, executer_->tableSize);
    EXPECT_EQ(SODetails::HashName("TaskExecuter"), executer_->interfaceId);
    // A new object per request.
    EXPECT_NE(executer_.get(), sotest::Service("TaskExecuter").get());
}

TEST_F(ModuleTest, ASynchronousFailureReachesTheCallerAndTheSubscribers)
{
    // A code raised with SO_THROW comes out as the status of ExecuteTask, and its text can be read
    // from the executer as the last error.
    BasicServiceObjectPtr failing = MakeTask([](ServiceObject*) -> int32_t { SO_THROW(7, u"x"); }, -1, 1);
    EXPECT_EQ(7, Raw<TaskExecuterApi::ExecuteTaskFn>(executer_.get(), TaskExecuterApi::kExecuteTask, failing.get()));
    sotest::LastError error = sotest::ReadLastError(executer_.get());
    EXPECT_EQ(7, error.code);
    EXPECT_EQ(u"x", error.message);

    // A standard C++ exception has no code of its own: it is answered as 4, with what() as the
    // error text.
    BasicServiceObjectPtr throwing =
        MakeTask([](ServiceObject*) -> int32_t { throw std::runtime_error("no more paper"); }, -1, 2);
    EXPECT_EQ(4, Raw<TaskExecuterApi::ExecuteTaskFn>(executer_.get(), TaskExecuterApi::kExecuteTask, throwing.get()));
    EXPECT_EQ(u"no more paper", sotest::ReadLastError(executer_.get()).message);

    BasicServiceObjectPtr fine = MakeTask([](ServiceObject*) { return 0; }, -1, 3);
    EXPECT_EQ(0, TaskExecuterApi::ExecuteTask(executer_.get(), fine.get()));
    // Each run reports a begin and then either a fail or an end, never both, so three runs give
    // six lines. The fail lines carry the same codes, 7 and 4, that the caller received.
    EXPECT_EQ((std::vector<std::string>{"begin 1 async=0 future=0", "fail 1 async=0 code=7 text=x",
                  "begin 2 async=0 future=0", "fail 2 async=0 code=4 text=no more paper",
                  "begin 3 async=0 future=0", "end 3 async=0"}),
        log_.Lines());
    EXPECT_EQ(3, Raw<TaskExecuterApi::ExecuteTaskFn>(executer_.get(), TaskExecuterApi::kExecuteTask, nullptr));
}

TEST_F(ModuleTest, ExecutersFromTheFactoryHaveTheirOwnNotifications)
{
    BasicServiceObjectPtr factory = sotest::Service("TaskExecuterFactory");
    BasicServiceObjectPtr first;
    BasicServiceObjectPtr second;
    ASSERT_EQ(0, TaskExecuterFactoryApi::CreateExecuter(factory.get(), first.Receive()));
    ASSERT_EQ(0, TaskExecuterFactoryApi::CreateExecuter(factory.get(), second.Receive()));
    EXPECT_NE(first.get(), second.get());
    // The factory hands over the only reference, so the caller's pointer alone decides how long
    // the executer lives.
    EXPECT_EQ(1, first->GetRefCount(first.get()));
    EXPECT_EQ(3, Raw<TaskExecuterFactoryApi::CreateExecuterFn>(factory.get(), 0, nullptr));

    BasicServiceObjectPtr notification = ExecuteNotificationOf(first.get());
    BasicServiceObjectPtr again = ExecuteNotificationOf(first.get());
    EXPECT_EQ(notification.get(), again.get());
    // One reference belongs to the executer, and one each to `notification` and `again`: every
    // request for the notification adds a reference that the caller must release.
    EXPECT_EQ(3, notification->GetRefCount(notification.get()));
    EXPECT_NE(notification.get(), ExecuteNotificationOf(second.get()).get());
    EXPECT_EQ(3, Raw<TaskExecuterApi::GetExecuteNotificationFn>(first.get(), TaskExecuterApi::kGetExecuteNotification,
                     nullptr));
    EXPECT_EQ(3, Raw<TaskExecuterApi::GetProgressNotificationFn>(first.get(),
                     TaskExecuterApi::kGetProgressNotification, nullptr));

    jrtest::EventLog firstLog;
    firstLog.SubscribeExecute(notification.get());
    std::set<std::thread::id> threads;
    // The two bodies may run at the same time on different pool threads, and std::set does not
    // allow unguarded inserts.
    std::mutex threadsLock;
    auto body = [&](ServiceObject*) {
        std::lock_guard lock(threadsLock);
        threads.insert(std::this_thread::get_id());
        return 0;
    };
    BasicServiceObjectPtr one = MakeTask(body, -1, 1);
    BasicServiceObjectPtr two = MakeTask(body, -1, 2);
    BasicServiceObjectPtr oneFuture;
    BasicServiceObjectPtr twoFuture;
    // The tasks go to different executers, while firstLog listens to the first one only. A line
    // about task 2 in it would mean that the executers share a notification.
    ASSERT_EQ(0, TaskExecuterApi::ExecuteTaskAsync(first.get(), one.get(), oneFuture.Receive()));
    ASSERT_EQ(0, TaskExecuterApi::ExecuteTaskAsync(second.get(), two.get(), twoFuture.Receive()));
    EXPECT_EQ(0, FutureApi::Wait(oneFuture.get()));
    EXPECT_EQ(0, FutureApi::Wait(twoFuture.get()));
    // The waiter wakes once the end has been reported.
    EXPECT_EQ((std::vector<std::string>{"begin 1 async=1 future=1", "end 1 async=1"}), firstLog.Lines());
    // Both ran on the one pool, not on this thread.
    EXPECT_FALSE(threads.empty());
    // The set may hold one or two ids, depending on whether one worker took both runs, so only the
    // absence of the calling thread is certain.
    EXPECT_EQ(0u, threads.count(std::this_thread::get_id()));
}

TEST_F(ModuleTest, CallersControllerRunsWithoutNotifications)
{
    // Neither 7 nor -1 is an answer the call gives here, so a value left untouched can be told
    // from one that was written.
    uint8_t async = 7;
    int32_t asyncStatus = -1;
    BasicServiceObjectPtr holder = jrtest::NumberHolderObject::Create(61);
    // Capturing locals by reference works because this run is synchronous and ends before they do.
    BasicServiceObjectPtr task = MakeTask(
        [&](ServiceObject* controller) {
            asyncStatus = TaskControllerApi::IsAsync(controller, &async);
            // The caller's controller offers only IsCancel, yet the result is accepted: it is kept
            // in the task, which is why TaskApi::GetResult finds 61 below.
            return TaskControllerApi::SetResult(controller, holder.get());
        },
        -1, 4);
    BasicServiceObjectPtr controller = jrtest::CancelOnlyControllerObject::Create();
    EXPECT_EQ(0, TaskExecuterApi::ExecuteTaskWithTaskController(executer_.get(), task.get(), controller.get()));
    // IsAsync is absent from the caller's table, so the answer is 1 and `async` keeps its 7.
    EXPECT_EQ(1, asyncStatus);
    EXPECT_EQ(7, async);
    int result = 0;
    EXPECT_EQ(0, TaskApi::GetResult(task.get(), &result));
    EXPECT_EQ(61, result);
    // A run under the caller's own controller raises no begin or end on the executer's
    // notification.
    EXPECT_TRUE(log_.Lines().empty());
    EXPECT_EQ(3, Raw<TaskExecuterApi::ExecuteTaskWithTaskControllerFn>(executer_.get(),
                     TaskExecuterApi::kExecuteTaskWithTaskController, task.get(), nullptr));
}

TEST_F(ModuleTest, NoticeRunsReportToTheGivenControllersOrToTheObjectsOwn)
{
    jrtest::EventLog progressLog;
    progressLog.SubscribeProgress(ProgressNotificationOf(executer_.get()).get());
    BasicServiceObjectPtr task = MakeTask(
        [](ServiceObject* controller) {
            BasicServiceObjectPtr progress;
            // Which progress controller the body receives depends on how the run was started; the
            // body itself is the same in all three runs below.
            TaskControllerApi::GetProgressController(controller, progress.Receive());
            ProgressNotificationControllerApi::SetProgress(progress.get(), 50.0f);
            return 0;
        },
        -1, 5);
    // Both null: like ExecuteTask.
    EXPECT_EQ(0, TaskExecuterApi::ExecuteTaskWithNotice(executer_.get(), task.get(), nullptr, nullptr));
    EXPECT_EQ((std::vector<std::string>{"begin 5 async=0 future=0", "end 5 async=0"}), log_.Lines());
    EXPECT_EQ(std::vector<std::string>{"progress 5 50"}, progressLog.Lines());

    // The caller's execute controller hears the run instead.
    BasicServiceObjectPtr notice = CallerNoticeObject::Create();
    EXPECT_EQ(0, TaskExecuterApi::ExecuteTaskWithNotice(executer_.get(), task.get(), notice.get(), nullptr));
    EXPECT_EQ((std::vector<std::string>{"begin", "end"}), CallerNoticeObject::ImplOf(notice.get()).lines);
    // Still the two lines of the first run: a given execute controller replaces the object's own
    // notification rather than adding to it.
    EXPECT_EQ(2u, log_.Lines().size());

    BasicServiceObjectPtr asyncNotice = CallerNoticeObject::Create();
    BasicServiceObjectPtr future;
    ASSERT_EQ(0, TaskExecuterApi::ExecuteTaskAsyncWithNotice(executer_.get(), task.get(), asyncNotice.get(), nullptr,
                     future.Receive()));
    // The notice is written on a pool thread without a lock, so its lines may be read only after
    // this wait.
    EXPECT_EQ(0, FutureApi::Wait(future.get()));
    EXPECT_EQ((std::vector<std::string>{"begin", "end"}), CallerNoticeObject::ImplOf(asyncNotice.get()).lines);
    // The progress argument was null in all three runs, so progress kept going to the executer's
    // own notification even where the execute notice was replaced.
    EXPECT_EQ(3u, progressLog.Lines().size()); // one per run on this object
}

TEST_F(ModuleTest, AsynchronousRunsTellTheCompletionHandlerAndRunWithoutAFuture)
{
    BasicServiceObjectPtr handler = CountingHandlerObject::Create();
    BasicServiceObjectPtr task = MakeTask([](ServiceObject*) { return 0; }, -1, 6);
    BasicServiceObjectPtr future;
    ASSERT_EQ(0, TaskExecuterApi::ExecuteTaskAsyncWithCompletionHandler(executer_.get(), task.get(), handler.get(),
                     future.Receive()));
    // The handler has been called by the time the waiter wakes, so the count can be checked at
    // once.
    EXPECT_EQ(0, FutureApi::Wait(future.get()));
    auto& counting = CountingHandlerObject::ImplOf(handler.get());
    EXPECT_EQ(1, counting.calls.load());
    EXPECT_NE(std::this_thread::get_id(), counting.thread);

    // Nobody can wait for a run without a future, but it happens.
    jrtest::RunMonitor monitor;
    BasicServiceObjectPtr unwatched = MakeTask(
        [&](ServiceObject*) {
            monitor.Started(7);
            monitor.Finished();
            return 0;
        },
        -1, 7);
    ASSERT_EQ(0, TaskExecuterApi::ExecuteTaskAsync(executer_.get(), unwatched.get(), nullptr));
    // Finished is called inside the body, so this wait can return before the executer has reported
    // the end of run 7.
    ASSERT_TRUE(monitor.WaitForFinished(1));
    // Polls for that last line, the fourth, as there is no future to wait on. It gives up after
    // 1000 sleeps of at least 1 ms, and the comparison below then shows what is missing.
    for (int i = 0; i < 1000 && log_.Lines().size() < 4; ++i) {
        std::this_thread::sleep_for(1ms);
    }
    // Run 7 is also reported with future=1: its subscribers are given a future even though the
    // caller asked for none.
    EXPECT_EQ((std::vector<std::string>{"begin 6 async=1 future=1", "end 6 async=1", "begin 7 async=1 future=1",
                  "end 7 async=1"}),
        log_.Lines());
    EXPECT_EQ(3, Raw<TaskExecuterApi::ExecuteTaskAsyncFn>(executer_.get(), TaskExecuterApi::kExecuteTaskAsync,
                     nullptr, nullptr));
}

TEST_F(ModuleTest, BlockingRunsStartInSubmissionOrderOnAllWorkers)
{
    // Has to equal the pool's number of threads, or the counts below do not hold.
    // hardware_concurrency may answer 0 or a small number, so four is the least: 2 cores give 4
    // workers, 8 cores give 8.
    const int workers = static_cast<int>(std::max(4u, std::thread::hardware_concurrency()));
    // Three runs more than there are workers, so some must wait in the queue.
    const int runs = workers + 3;
    jrtest::RunMonitor monitor;
    std::vector<std::unique_ptr<jrtest::Gate>> gates;
    std::vector<BasicServiceObjectPtr> futures;
    // All gates are made before the first submission, because running bodies index this vector
    // from other threads and a growing vector could move its elements under them.
    for (int i = 0; i < runs; ++i) {
        gates.push_back(std::make_unique<jrtest::Gate>());
    }
    for (int i = 0; i < runs; ++i) {
        BasicServiceObjectPtr task = MakeTask(
            [&, i](ServiceObject*) {
                monitor.Started(i);
                gates[i]->Wait();
                monitor.Finished();
                return 0;
            },
            -1, i);
        futures.emplace_back();
        ASSERT_EQ(0, TaskExecuterApi::ExecuteTaskAsync(executer_.get(), task.get(), futures.back().Receive()));
    }
    ASSERT_TRUE(monitor.WaitForStarted(workers));
    // Leaves time for a run beyond the worker count to show itself; without the pause a pool that
    // is too large could slip through.
    std::this_thread::sleep_for(50ms);
    std::vector<int> first = monitor.StartOrder();
    ASSERT_EQ(static_cast<size_t>(workers), first.size()) << "more runs than workers";
    // Workers that start together may report in any order, so only the set is checked: the first
    // batch must be exactly the runs 0 to workers - 1.
    std::sort(first.begin(), first.end());
    for (int i = 0; i < workers; ++i) {
        EXPECT_EQ(i, first[i]);
    }
    // Frees one worker at a time, which makes the order exact. With 4 workers and 7 runs, opening
    // gate 0 lets run 4 start, gate 1 run 5 and gate 2 run 6; waiting for next + 1 starts ensures
    // that the last entry is the new run.
    for (int next = workers; next < runs; ++next) {
        gates[next - workers]->Open();
        ASSERT_TRUE(monitor.WaitForStarted(next + 1));
        EXPECT_EQ(next, monitor.StartOrder().back());
    }
    // The remaining runs are still blocked, and the waits below would not return unless every gate
    // is open.
    for (auto& gate : gates) {
        gate->Open();
    }
    for (const BasicServiceObjectPtr& future : futures) {
        EXPECT_EQ(0, FutureApi::Wait(future.get()));
    }
    // Equality checks both sides: the pool used all its workers and never ran more bodies than
    // that at once.
    EXPECT_EQ(workers, monitor.MaxConcurrent());
}

// Ends the core's pool for this process.
TEST_F(ModuleTest, CleanupCancelsRunningRunsFinishesQueuedOnesAndDropsLaterRequests)
{
    const int workers = static_cast<int>(std::max(4u, std::thread::hardware_concurrency()));
    jrtest::RunMonitor monitor;
    std::vector<BasicServiceObjectPtr> tasks;
    std::vector<BasicServiceObjectPtr> futures;
    // Keeps every task as well as its future, because the cancel counts are read from the tasks
    // afterwards.
    auto submit = [&](TaskImpl::Body body, int id) {
        tasks.push_back(jrtest::ProbeTaskObject::Create(std::move(body), id));
        futures.emplace_back();
        ASSERT_EQ(0, TaskExecuterApi::ExecuteTaskAsync(executer_.get(), tasks.back().get(), futures.back().Receive()));
    };
    for (int i = 0; i < workers; ++i) {
        submit(
            [&, i](ServiceObject* controller) {
                monitor.Started(i);
                uint8_t requested = 0;
                // Holds a worker until its run is asked to cancel. The loop also ends if IsCancel
                // itself fails, so a broken controller cannot keep the body spinning.
                while (TaskControllerApi::IsCancel(controller, &requested) == 0 && requested == 0) {
                    std::this_thread::sleep_for(1ms);
                }
                monitor.Finished();
                return 10;
            },
            i);
    }
    // Every worker must be occupied before more is submitted, otherwise the next three runs could
    // start at once instead of queueing.
    ASSERT_TRUE(monitor.WaitForStarted(workers));
    for (int i = workers; i < workers + 3; ++i) {
        submit(
            [&, i](ServiceObject*) {
                monitor.Started(i);
                monitor.Finished();
                return 0;
            },
            i);
    }
    jrtest::SendProcessEvent("UIAppIsCleaningUp");
    // A timeout of zero means no waiting: all bodies, running and queued, must have finished by
    // the time the clean-up event returns.
    EXPECT_TRUE(monitor.WaitForFinished(workers + 3, 0s));
    for (int i = 0; i < workers + 3; ++i) {
        // Only runs that had started are cancelled, once each. With 4 workers, tasks 0 to 3 count
        // one cancel and end with the 10 their bodies return; tasks 4 to 6 count none, run
        // normally and end with 0.
        EXPECT_EQ(i < workers ? 1 : 0, jrtest::Probe(tasks[i]).cancels.load()) << i;
        EXPECT_EQ(i < workers ? 10 : 0, WaitStatus(futures[i])) << i;
    }

    bool ran = false;
    BasicServiceObjectPtr late = MakeTask([&](ServiceObject*) {
        ran = true;
        return 0;
    });
    BasicServiceObjectPtr future;
    const size_t events = log_.Lines().size();
    EXPECT_EQ(0, TaskExecuterApi::ExecuteTaskAsync(executer_.get(), late.get(), future.Receive()));
    // A request after the clean-up is accepted with 0 and still yields a future that can be waited
    // on; the status 10 tells that the run was dropped.
    EXPECT_EQ(10, WaitStatus(future));
    EXPECT_FALSE(ran);
    // A dropped run is silent: subscribers hear neither a begin nor a failure.
    EXPECT_EQ(events, log_.Lines().size());
    // Synchronous runs go on as before.
    EXPECT_EQ(0, TaskExecuterApi::ExecuteTask(executer_.get(), late.get()));
    EXPECT_TRUE(ran);
}

// Ends atom's singleton storage for this process.
TEST_F(ModuleTest, RunEntriesFailOnceTheSingletonStorageIsGone)
{
    BasicServiceObjectPtr task = MakeTask([](ServiceObject*) { return 0; });
    // The core exists, with a live pool, when the storage goes.
    BasicServiceObjectPtr future;
    ASSERT_EQ(0, TaskExecuterApi::ExecuteTaskAsync(executer_.get(), task.get(), future.Receive()));
    ASSERT_EQ(0, ClearSingletonStaticDataStorage());
    EXPECT_EQ(0, WaitStatus(future)); // the pool ran its queue when the core went

    using namespace TaskExecuterApi;
    ServiceObject* none = nullptr;
    EXPECT_EQ(4, Raw<ExecuteTaskFn>(executer_.get(), kExecuteTask, task.get()));
    EXPECT_EQ(4, Raw<ExecuteTaskAsyncFn>(executer_.get(), kExecuteTaskAsync, task.get(), &none));
    // A refused asynchronous request leaves the future pointer as it was, so there is nothing to
    // release.
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(4, Raw<ExecuteTaskWithNoticeFn>(executer_.get(), kExecuteTaskWithNotice, task.get(), nullptr, nullptr));
    BasicServiceObjectPtr notification;
    // Only the run entries fail; the executer still hands out its notification.
    EXPECT_EQ(0, Raw<GetExecuteNotificationFn>(executer_.get(), kGetExecuteNotification, notification.Receive()));
}

// Execute and progress notifications, their controllers and the task
// controllers, driven directly.
#include "JobrunnerTestSupport.h"

#include "NotificationControllers.h"
#include "Notifications.h"
#include "TaskControllers.h"

#include <task/details/CompletionHandler.h>

#include <gtest/gtest.h>

#include <thread>

using SODetails::BasicServiceObjectPtr;
using namespace jobrunner;

namespace {

BasicServiceObjectPtr Share(ServiceObject* object)
{
    // Takes a further reference, so the object built from the result owns its share while the
    // test's own pointer stays valid.
    return BasicServiceObjectPtr::Share(object);
}

// A completion handler that records its calls and fails with a given code.
class RecordingHandler {
public:
    explicit RecordingHandler(int32_t failure = 0) : failure_(failure) {}
    int32_t Completed(ServiceObject* task)
    {
        int32_t userData = -1;
        TaskApi::GetTaskUserData(task, &userData);
        // Recorded before the throw, so calls that fail are counted too.
        completed.push_back(userData);
        if (failure_ != 0) {
            SO_THROW(failure_, u"handler failed");
        }
        return SO_OK;
    }
    std::vector<int32_t> completed;

private:
    int32_t failure_;
};
using RecordingHandlerObject =
    SODetails::ServiceObjectCppTheConcrete<CompletionHandlerApi::Interface<RecordingHandler>, RecordingHandler>;

// A handler made by hand: Completed answers 5 and there is no GetLastError
// entry, so the failure carries no error of its own.
struct SilentHandler : jrtest::HandMadeRecord<1> {
    // Entry 0 is the only one in the table, so a caller that looks for an error entry finds none.
    SilentHandler() : HandMadeRecord("CompletionHandler") { Set(0, &Completed); }
    static int32_t SL_STDCALL Completed(ServiceObject* self, ServiceObject*)
    {
        // The cast relies on the record's ServiceObject being the very first member: a virtual
        // function or a field placed before it would shift the address and break this.
        ++reinterpret_cast<SilentHandler*>(self)->calls;
        return 5;
    }
    int calls = 0;
};

// A caller's controller with all four entries; SetResult only counts.
class FullController {
public:
    int32_t IsCancel(uint8_t* requested)
    {
        *requested = 0;
        return SO_OK;
    }
    // Answers 1, so a flag of 1 read through a proxy shows that this controller was asked.
    int32_t IsAsync(uint8_t* async)
    {
        *async = 1;
        return SO_OK;
    }
    int32_t SetResult(ServiceObject*)
    {
        // The count stays 0 as long as the proxy stores results in the task instead of passing
        // them on.
        ++setResults;
        return SO_OK;
    }
    int32_t GetProgressController(ServiceObject** progress)
    {
        *progress = nullptr;
        // A code the other entries here do not use, so seeing 9 outside proves that the caller's
        // answer came through unchanged.
        return 9;
    }
    int setResults = 0;
};
using FullControllerObject =
    SODetails::ServiceObjectCppTheConcrete<TaskControllerApi::Interface<FullController>, FullController>;

// Builds the notifications directly, with no executer or pool, so events are raised on the thread
// that calls a controller.
class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        jrtest::SetUpServices();
        // Discards what earlier tests in this process logged, so a test that compares log lines
        // sees only its own.
        jrtest::TakeLogLines();
    }

    BasicServiceObjectPtr execute_ = ExecuteNotificationObject::Create();
    BasicServiceObjectPtr progress_ = ProgressNotificationObject::Create();
    // The user data 3 is the "3" that names the task in the event lines below.
    BasicServiceObjectPtr task_ = MakeTask([](ServiceObject*) { return 0; }, -1, 3);
};

} // namespace

TEST_F(NotificationTest, RecordsOfTheNotificationsAndControllers)
{
    BasicServiceObjectPtr notice = ExecuteNotificationControllerObject::Create(Share(task_.get()), execute_);
    BasicServiceObjectPtr progress = ProgressNotificationControllerObject::Create(Share(task_.get()), progress_);
    BasicServiceObjectPtr controller = TaskControllerObject::Create(false, Share(task_.get()), progress);
    struct Expected {
        ServiceObject* object;
        const char* name;
        uint32_t tableSize;
    };
    // At four bytes per entry, 36 is nine entries, three for each of the three execute events, and
    // 48 is twelve, three for each of the four progress events. The controllers have one entry per
    // method: 12 is three and 16 is four.
    for (const Expected& e : {Expected{execute_.get(), "ExecuteNotification", 36},
             Expected{progress_.get(), "ProgressNotification", 48},
             Expected{notice.get(), "ExecuteNotificationController", 12},
             Expected{progress.get(), "ProgressNotificationController", 16},
             Expected{controller.get(), "TaskController", 16}}) {
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(e.name, e.object->interfaceName);
        EXPECT_EQ(e.tableSize, e.object->tableSize);
        EXPECT_EQ(SODetails::HashName(e.name), e.object->interfaceId);
    }
    // Without subscribers every entry still answers 0.
    EXPECT_EQ(0, ExecuteNotificationControllerApi::TaskBegin(notice.get()));
    EXPECT_EQ(0, ExecuteNotificationControllerApi::TaskEnd(notice.get()));
    EXPECT_EQ(0, ExecuteNotificationControllerApi::TaskFail(notice.get(), 7, u"x"));
    EXPECT_EQ(0, ProgressNotificationControllerApi::SetProgress(progress.get(), 5.0f));
    // Entries are reachable by name too.
    EXPECT_EQ(0, notice->InvokeMethod(notice.get(), "TaskBegin"));
    EXPECT_EQ(0, progress->InvokeMethod(progress.get(), "SetProgressState", uint32_t{4}, int32_t{1}));
}

TEST_F(NotificationTest, SynchronousAndAsynchronousBeginCarryTheirFutureAndFlag)
{
    jrtest::EventLog log;
    log.SubscribeExecute(execute_.get());
    BasicServiceObjectPtr future = MakeTask(nullptr); // any object lent as the future
    // The form without a future makes a synchronous notice, reported as async=0 future=0; the
    // longer form takes a future and a handler, either of which may be empty, and reports async=1.
    BasicServiceObjectPtr sync = ExecuteNotificationControllerObject::Create(Share(task_.get()), execute_);
    BasicServiceObjectPtr async =
        ExecuteNotificationControllerObject::Create(Share(task_.get()), future, BasicServiceObjectPtr(), execute_);
    ExecuteNotificationControllerApi::TaskBegin(sync.get());
    ExecuteNotificationControllerApi::TaskEnd(sync.get());
    ExecuteNotificationControllerApi::TaskBegin(async.get());
    // The code arrives unsigned and is reported signed: 0xFFFFFFF0 is 2^32 - 16, which subscribers
    // see as -16.
    ExecuteNotificationControllerApi::TaskFail(async.get(), 0xFFFFFFF0u, u"negative");
    EXPECT_EQ((std::vector<std::string>{"begin 3 async=0 future=0", "end 3 async=0", "begin 3 async=1 future=1",
                  "fail 3 async=1 code=-16 text=negative"}),
        log.Lines());
}

TEST_F(NotificationTest, SubscribersAreCalledInSubscriptionOrderUntilTheyUnsubscribe)
{
    // Collects the calls of all three subscribers in one place, so their relative order can be
    // compared.
    struct Seen {
        std::vector<int> order;
        int released = 0;
    } seen;
    struct Subscriber {
        Seen* seen;
        int id;
    };
    // Captures nothing, as it is passed as a plain callback; what it needs arrives through the
    // user pointer.
    auto onEnd = [](ServiceObject*, int32_t, void* user) {
        auto* s = static_cast<Subscriber*>(user);
        s->seen->order.push_back(s->id);
    };
    auto onRelease = [](void* user) { ++static_cast<Subscriber*>(user)->seen->released; };
    Subscriber subscribers[] = {{&seen, 1}, {&seen, 2}, {&seen, 3}};
    void* handles[3];
    for (int i = 0; i < 3; ++i) {
        // Each subscription has its own user pointer and release callback, so the release count
        // tells how many subscriptions have ended.
        handles[i] = SOEvent::SubscribeAt<ServiceObject*, int32_t>(execute_.get(), ExecuteNotificationApi::kOnTaskEnd,
            onEnd, onRelease, &subscribers[i]);
        ASSERT_NE(nullptr, handles[i]);
    }
    BasicServiceObjectPtr notice = ExecuteNotificationControllerObject::Create(Share(task_.get()), execute_);
    ExecuteNotificationControllerApi::TaskEnd(notice.get());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), seen.order);

    EXPECT_EQ(0, (SOEvent::UnsubscribeAt<ServiceObject*, int32_t>(execute_.get(), ExecuteNotificationApi::kOnTaskEnd,
                     handles[1])));
    // The release callback has already run when the unsubscribe call returns, so the subscriber's
    // data is no longer needed from here on.
    EXPECT_EQ(1, seen.released);
    // The same handle again, or a handle of another event, changes nothing.
    SOEvent::UnsubscribeAt<ServiceObject*, int32_t>(execute_.get(), ExecuteNotificationApi::kOnTaskEnd, handles[1]);
    SOEvent::UnsubscribeAt<ServiceObject*, int32_t>(execute_.get(), ExecuteNotificationApi::kOnTaskBegin, handles[2]);
    // A second release would make this 2. That subscriber 3 survived the mismatched call shows
    // below, where it is still called.
    EXPECT_EQ(1, seen.released);
    seen.order.clear();
    ExecuteNotificationControllerApi::TaskEnd(notice.get());
    // Removing the middle subscriber leaves the order of the others as it was.
    EXPECT_EQ((std::vector<int>{1, 3}), seen.order);
    // The subscribers live on this stack: leave no node behind.
    for (void* handle : {handles[0], handles[2]}) {
        SOEvent::UnsubscribeAt<ServiceObject*, int32_t>(execute_.get(), ExecuteNotificationApi::kOnTaskEnd, handle);
    }
    EXPECT_EQ(3, seen.released);
}

TEST_F(NotificationTest, TaskFailWithoutTextTellsTheHandlerAndRaisesNothing)
{
    jrtest::EventLog log;
    log.SubscribeExecute(execute_.get());
    BasicServiceObjectPtr handler = RecordingHandlerObject::Create();
    // An empty future is enough for the asynchronous form; the handler is what matters here.
    BasicServiceObjectPtr notice =
        ExecuteNotificationControllerObject::Create(Share(task_.get()), BasicServiceObjectPtr(), handler, execute_);
    auto fail = SODetails::EntryAt<ExecuteNotificationControllerApi::TaskFailFn>(notice.get(),
        ExecuteNotificationControllerApi::kTaskFail);
    // This 3 is the answer to a missing text, while the 3 in the next check is the task's user
    // data. The handler is told even though the call is refused, so whoever waits for completion
    // is not left out.
    EXPECT_EQ(3, fail(notice.get(), 7, nullptr));
    EXPECT_EQ(std::vector<int32_t>{3}, RecordingHandlerObject::ImplOf(handler.get()).completed);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(NotificationTest, AHandlerFailingAtTheEndTurnsItIntoAFailure)
{
    jrtest::EventLog log;
    log.SubscribeExecute(execute_.get());
    // Each call of this handler raises code 5 with the text "handler failed".
    BasicServiceObjectPtr handler = RecordingHandlerObject::Create(5);
    BasicServiceObjectPtr notice =
        ExecuteNotificationControllerObject::Create(Share(task_.get()), BasicServiceObjectPtr(), handler, execute_);
    // The handler's failure does not reach the caller: TaskEnd answers 0, and subscribers get a
    // fail event with the handler's code and text in place of the end event.
    EXPECT_EQ(0, SODetails::EntryAt<ExecuteNotificationControllerApi::TaskEndFn>(notice.get(),
                     ExecuteNotificationControllerApi::kTaskEnd)(notice.get()));
    EXPECT_EQ(std::vector<std::string>{"fail 3 async=1 code=5 text=handler failed"}, log.Lines());
    // The handler's entry logs its failure; the controller then logs the
    // error with the handler's own place.
    EXPECT_EQ((std::vector<std::string>{"1|SOImpl::CppCompletionHandlerBase::CompletedImpl::staticF|"
                                        "CompletionHandler::Completed() failed, code: 5",
                  "1|Completed|handler failed"}),
        jrtest::TakeLogLines());

    // A failing handler on TaskFail is logged and the failure goes out as it was.
    ExecuteNotificationControllerApi::TaskFail(notice.get(), 7, u"original");
    EXPECT_EQ("fail 3 async=1 code=7 text=original", log.Lines().back());
    // One call for the end and one for the failure.
    EXPECT_EQ(2u, RecordingHandlerObject::ImplOf(handler.get()).completed.size());
}

TEST_F(NotificationTest, AHandlerFailingWithoutAnErrorOfItsOwnLetsTheEndThrough)
{
    jrtest::EventLog log;
    log.SubscribeExecute(execute_.get());
    // Lives on the stack without real reference counting, so it is declared before the notice and
    // outlives it.
    SilentHandler handler;
    BasicServiceObjectPtr notice = ExecuteNotificationControllerObject::Create(Share(task_.get()),
        BasicServiceObjectPtr(), Share(handler.get()), execute_);
    // The handler's bare 5 carries no error to report, so unlike a raised failure it does not turn
    // the end into a fail event.
    EXPECT_EQ(0, ExecuteNotificationControllerApi::TaskEnd(notice.get()));
    EXPECT_EQ(1, handler.calls);
    EXPECT_EQ(std::vector<std::string>{"end 3 async=1"}, log.Lines());
}

TEST_F(NotificationTest, ProgressValuesAndTextsPassThroughUnchanged)
{
    jrtest::EventLog log;
    log.SubscribeProgress(progress_.get());
    BasicServiceObjectPtr progress = ProgressNotificationControllerObject::Create(Share(task_.get()), progress_);
    using namespace ProgressNotificationControllerApi;
    // Values are not clamped to a percentage: -1 and 250 arrive as they were given.
    EXPECT_EQ(0, SetProgress(progress.get(), -1.0f));
    EXPECT_EQ(0, SetProgress(progress.get(), 250.0f));
    // A null text is a valid value here, unlike in TaskFail, and reaches subscribers as null,
    // which the log writes as "null".
    EXPECT_EQ(0, SetProgressText(progress.get(), nullptr));
    EXPECT_EQ(0, SetProgressText(progress.get(), u"Converting file: a.epub ..."));
    EXPECT_EQ(0, SetProgressAction(progress.get(), u"Opening"));
    EXPECT_EQ(0, SetProgressState(progress.get(), 0x1A, 0));
    // The mask passes as it is, 0x05 as 5 and 0x1A above as 26, but the switch is reduced to 0 or
    // 1: the 7 given here is reported as on=1.
    EXPECT_EQ(0, SetProgressState(progress.get(), 0x05, 7));
    EXPECT_EQ((std::vector<std::string>{"progress 3 -1", "progress 3 250", "text 3 null",
                  "text 3 Converting file: a.epub ...", "action 3 Opening", "state 3 mask=26 on=0",
                  "state 3 mask=5 on=1"}),
        log.Lines());
}

TEST_F(NotificationTest, ConcurrentRaisesOfOneEventDoNotInterleave)
{
    // Detects overlap with a pair of subscribers: the first one enters and the second one leaves.
    // This depends on subscribers being called in subscription order, so `first` has to be
    // subscribed before `second`.
    struct Trace {
        std::atomic<int> inside{0};
        std::atomic<int> overlaps{0};
        std::atomic<int> calls{0};
    } trace;
    auto first = [](ServiceObject*, float, void* user) {
        auto* t = static_cast<Trace*>(user);
        // fetch_add returns the value from before: 0 when no other raise is between its two
        // subscribers, and more when another thread got in.
        if (t->inside.fetch_add(1) != 0) {
            ++t->overlaps;
        }
    };
    auto second = [](ServiceObject*, float, void* user) {
        auto* t = static_cast<Trace*>(user);
        ++t->calls;
        t->inside.fetch_sub(1);
    };
    using namespace ProgressNotificationApi;
    ASSERT_NE(nullptr, (SOEvent::SubscribeAt<ServiceObject*, float>(progress_.get(), kOnProgressChanged, first,
                           nullptr, &trace)));
    ASSERT_NE(nullptr, (SOEvent::SubscribeAt<ServiceObject*, float>(progress_.get(), kOnProgressChanged, second,
                           nullptr, &trace)));
    // All threads raise through this one controller, and so through the same event of the same
    // notification.
    BasicServiceObjectPtr progress = ProgressNotificationControllerObject::Create(Share(task_.get()), progress_);
    std::vector<std::thread> raisers;
    for (int t = 0; t < 4; ++t) {
        raisers.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                ProgressNotificationControllerApi::SetProgress(progress.get(), static_cast<float>(i));
            }
        });
    }
    for (std::thread& raiser : raisers) {
        // Joining first makes the counters final and keeps `trace` alive for as long as any thread
        // can raise.
        raiser.join();
    }
    // Four threads with 500 raises each; a smaller number would mean that a raise was lost.
    EXPECT_EQ(2000, trace.calls.load());
    EXPECT_EQ(0, trace.overlaps.load());
}

TEST_F(NotificationTest, TaskControllerForwardsToTheTaskAndItsProgressController)
{
    BasicServiceObjectPtr progress = ProgressNotificationControllerObject::Create(Share(task_.get()), progress_);
    BasicServiceObjectPtr controller = TaskControllerObject::Create(true, Share(task_.get()), progress);
    using namespace TaskControllerApi;
    // Starts at 9 so that a written 0 or 1 can be told from an untouched flag.
    uint8_t flag = 9;
    EXPECT_EQ(0, IsCancel(controller.get(), &flag));
    EXPECT_EQ(0, flag);
    // The controller exists already, so the 1 it answers next shows that it asks the task each
    // time rather than keeping a copy.
    TaskApi::Cancel(task_.get());
    EXPECT_EQ(0, IsCancel(controller.get(), &flag));
    EXPECT_EQ(1, flag);
    EXPECT_EQ(0, IsAsync(controller.get(), &flag));
    // Comes from the `true` given when the controller was created, not from the task.
    EXPECT_EQ(1, flag);

    BasicServiceObjectPtr holder = jrtest::NumberHolderObject::Create(0);
    EXPECT_EQ(0, SetResult(controller.get(), holder.get()));
    EXPECT_EQ(2, holder->GetRefCount(holder.get())); // the task holds it

    BasicServiceObjectPtr handedOut;
    EXPECT_EQ(0, GetProgressController(controller.get(), handedOut.Receive()));
    EXPECT_EQ(progress.get(), handedOut.get());
    // The references belong to `progress`, the controller and `handedOut`; the returned pointer is
    // one the caller has to release.
    EXPECT_EQ(3, progress->GetRefCount(progress.get()));

    // Null out pointers are refused; without a task there is nothing to ask.
    auto* raw = controller.get();
    EXPECT_EQ(3, SODetails::EntryAt<IsCancelFn>(raw, kIsCancel)(raw, nullptr));
    EXPECT_EQ(3, SODetails::EntryAt<IsAsyncFn>(raw, kIsAsync)(raw, nullptr));
    EXPECT_EQ(3, SODetails::EntryAt<SetResultFn>(raw, kSetResult)(raw, nullptr));
    EXPECT_EQ(3, SODetails::EntryAt<GetProgressControllerFn>(raw, kGetProgressController)(raw, nullptr));
    // Has a progress controller but no task. Every entry that depends on the task answers 1 and
    // leaves its output alone, and so does GetProgressController, although it would have an object
    // to give.
    BasicServiceObjectPtr empty = TaskControllerObject::Create(false, BasicServiceObjectPtr(), progress);
    flag = 9;
    EXPECT_EQ(1, IsCancel(empty.get(), &flag));
    EXPECT_EQ(9, flag);
    EXPECT_EQ(1, SetResult(empty.get(), holder.get()));
    ServiceObject* none = nullptr;
    EXPECT_EQ(1, GetProgressController(empty.get(), &none));
    EXPECT_EQ(nullptr, none);
}

TEST_F(NotificationTest, ProxyAsksTheCallersControllerAndStoresResultsInTheTask)
{
    using namespace TaskControllerApi;
    BasicServiceObjectPtr cancelOnly = jrtest::CancelOnlyControllerObject::Create();
    BasicServiceObjectPtr proxy = TaskControllerProxyObject::Create(Share(task_.get()), cancelOnly);
    uint8_t flag = 9;
    EXPECT_EQ(0, IsCancel(proxy.get(), &flag));
    // The task itself was never cancelled: the 1 is the answer of the caller's controller.
    EXPECT_EQ(1, flag);
    // The caller's controller has no IsAsync: answered 1, output untouched.
    flag = 9;
    EXPECT_EQ(1, IsAsync(proxy.get(), &flag));
    EXPECT_EQ(9, flag);
    ServiceObject* none = nullptr;
    // The proxy does not make up a progress controller of its own when the caller's table has
    // none.
    EXPECT_EQ(1, GetProgressController(proxy.get(), &none));

    BasicServiceObjectPtr full = FullControllerObject::Create();
    BasicServiceObjectPtr fullProxy = TaskControllerProxyObject::Create(Share(task_.get()), full);
    BasicServiceObjectPtr holder = jrtest::NumberHolderObject::Create(0);
    EXPECT_EQ(0, SetResult(fullProxy.get(), holder.get()));
    // The full controller does offer SetResult, yet it is not called: results always go to the
    // task, whatever the caller's table contains.
    EXPECT_EQ(0, FullControllerObject::ImplOf(full.get()).setResults);
    BasicServiceObjectPtr stored;
    // The body sets no result, so the holder stored before this run is the one found after it.
    ASSERT_EQ(0, TaskApi::Execute(task_.get(), fullProxy.get()));
    EXPECT_EQ(0, TaskApi::GetResultHolder(task_.get(), stored.Receive()));
    EXPECT_EQ(holder.get(), stored.get());
    // Where the caller's controller has the entry, its status is passed back as it is, even a
    // failure.
    EXPECT_EQ(9, GetProgressController(fullProxy.get(), &none));
    EXPECT_EQ(0, IsAsync(fullProxy.get(), &flag));
    EXPECT_EQ(1, flag);
}

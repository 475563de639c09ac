// TaskImpl through its entries: error-code states, cancel, results.
#include "JobrunnerTestSupport.h"

#include <task/Task.h>

#include <gtest/gtest.h>

#include <stdexcept>

using SODetails::BasicServiceObjectPtr;

namespace {

// The entry is called with the signature of HasError, so pass an entry that takes the task alone;
// one with an out pointer would be called without its argument.
int32_t RawEntry(ServiceObject* task, TaskApi::Entry entry)
{
    return SODetails::EntryAt<TaskApi::HasErrorFn>(task, entry)(task);
}

// Starts from -1 so that a code left unwritten can't pass for the 0 of success.
int32_t ErrorCode(ServiceObject* task)
{
    int32_t code = -1;
    EXPECT_EQ(0, TaskApi::GetErrorCode(task, &code));
    return code;
}

// Starts from 2, so an answer left unwritten would read as cancelled and fail the tests that
// expect false. This is the outcome of a run; the request made by Cancel is read with IsCancel.
bool IsCanceled(ServiceObject* task)
{
    uint8_t canceled = 2;
    EXPECT_EQ(0, TaskApi::IsCanceled(task, &canceled));
    return canceled != 0;
}

// Any non-null controller: TaskImpl only hands it to the body.
ServiceObject* AnyController(const BasicServiceObjectPtr& object)
{
    return object.get();
}

class TaskImplTest : public ::testing::Test {
protected:
    void SetUp() override { jrtest::SetUpServices(); }
    // Used for its address alone, as the non-null controller that Execute demands. Fixture members
    // are built before SetUp, so this task exists before SetUpServices is called for the test.
    BasicServiceObjectPtr controller_ = MakeTask(nullptr);
};

} // namespace

TEST_F(TaskImplTest, RecordLayoutNameAndUserData)
{
    BasicServiceObjectPtr task = MakeTask(nullptr, jrtest::Atom("Task_Test"), 42);
    EXPECT_STREQ("Task", task->interfaceName);
    EXPECT_EQ(44u, task->tableSize);
    EXPECT_EQ(SODetails::HashName("Task"), task->interfaceId);
    int32_t name = 0;
    int32_t userData = 0;
    EXPECT_EQ(0, TaskApi::GetTaskName(task.get(), &name));
    EXPECT_EQ(jrtest::Atom("Task_Test"), name);
    EXPECT_EQ(0, TaskApi::GetTaskUserData(task.get(), &userData));
    EXPECT_EQ(42, userData);

    BasicServiceObjectPtr anonymous = MakeTask(nullptr);
    EXPECT_EQ(0, TaskApi::GetTaskName(anonymous.get(), &name));
    // Both -1 values are the defaults of a task made without name and user data. The variables
    // still hold the atom and 42 from above, so the checks also prove that the entries write them.
    EXPECT_EQ(-1, name);
    EXPECT_EQ(0, TaskApi::GetTaskUserData(anonymous.get(), &userData));
    EXPECT_EQ(-1, userData);

    // Every out pointer is checked; so is the controller of Execute.
    auto* raw = task.get();
    using namespace TaskApi;
    // Status 3 answers a null argument. The calls go through the raw entries to compare that
    // status directly.
    EXPECT_EQ(3, SODetails::EntryAt<GetTaskNameFn>(raw, kGetTaskName)(raw, nullptr));
    EXPECT_EQ(3, SODetails::EntryAt<GetTaskUserDataFn>(raw, kGetTaskUserData)(raw, nullptr));
    EXPECT_EQ(3, SODetails::EntryAt<ExecuteFn>(raw, kExecute)(raw, nullptr));
    EXPECT_EQ(3, SODetails::EntryAt<IsCancelFn>(raw, kIsCancel)(raw, nullptr));
    EXPECT_EQ(3, SODetails::EntryAt<IsCanceledFn>(raw, kIsCanceled)(raw, nullptr));
    EXPECT_EQ(3, SODetails::EntryAt<SetResultHolderFn>(raw, kSetResultHolder)(raw, nullptr));
    EXPECT_EQ(3, SODetails::EntryAt<GetResultHolderFn>(raw, kGetResultHolder)(raw, nullptr));
    EXPECT_EQ(3, SODetails::EntryAt<GetResultFn>(raw, kGetResult)(raw, nullptr));
    EXPECT_EQ(3, SODetails::EntryAt<GetErrorCodeFn>(raw, kGetErrorCode)(raw, nullptr));
}

TEST_F(TaskImplTest, NewTaskReportsCodeFourWithEmptyMessage)
{
    BasicServiceObjectPtr task = MakeTask(nullptr);
    // A task that has not run carries code 4 from the start, so asking for its error or its result
    // too early fails instead of looking like success. It does not count as cancelled.
    EXPECT_EQ(4, ErrorCode(task.get()));
    EXPECT_FALSE(IsCanceled(task.get()));
    EXPECT_EQ(4, RawEntry(task.get(), TaskApi::kHasError));
    sotest::LastError error = sotest::ReadLastError(task.get());
    EXPECT_EQ(4, error.code);
    EXPECT_EQ(u"", error.message);
    EXPECT_EQ("TaskImpl::HasError", error.function);
}

// What a run leaves behind, by what the body does.
TEST_F(TaskImplTest, OutcomeOfARunByBody)
{
    struct Case {
        const char* name;
        TaskImpl::Body body;
        // What the Execute entry itself returns, which in these cases equals the code stored in
        // the task.
        int32_t executeStatus;
        int32_t code;
        int32_t hasError;       // status of HasError
        std::u16string message; // last error after HasError, when it fails
    };
    // A status returned by the body and a code thrown with SO_THROW end up the same: 7 from
    // Execute, 7 as stored code, 7 from HasError. They differ in the message, which only the throw
    // supplies. A standard exception has no code of its own and becomes 4 with an empty message,
    // so the text "boom" is not kept.
    const Case cases[] = {
        {"success", [](ServiceObject*) { return 0; }, 0, 0, 0, u""},
        {"one", [](ServiceObject*) { return 1; }, 1, 1, 1, u""},
        {"cancelled by body", [](ServiceObject*) { return 10; }, 10, 10, 10, u""},
        {"returns 7", [](ServiceObject*) { return 7; }, 7, 7, 7, u""},
        {"throws code 7", [](ServiceObject*) -> int32_t { SO_THROW(7, u"x"); }, 7, 7, 7, u"x"},
        {"throws runtime_error", [](ServiceObject*) -> int32_t { throw std::runtime_error("boom"); }, 4, 4, 4, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh task per case keeps one outcome from leaking into the next.
        BasicServiceObjectPtr task = MakeTask(c.body);
        auto execute = SODetails::EntryAt<TaskApi::ExecuteFn>(task.get(), TaskApi::kExecute);
        EXPECT_EQ(c.executeStatus, execute(task.get(), AnyController(controller_)));
        EXPECT_EQ(c.code, ErrorCode(task.get()));
        EXPECT_EQ(c.hasError, RawEntry(task.get(), TaskApi::kHasError));
        // The last error is read for statuses other than 0, 1 and 10, which leaves the two cases
        // with 7 and the one with 4. The message column is not compared for the others.
        if (c.hasError != 0 && c.hasError != 1 && c.hasError != 10) {
            EXPECT_EQ(c.message, sotest::ReadLastError(task.get()).message);
        }
        // Cancelled means exactly code 10, so a body that returns 10 counts as cancelled even
        // though Cancel was not called.
        EXPECT_EQ(c.code == 10, IsCanceled(task.get()));
    }
}

TEST_F(TaskImplTest, CancelBeforeExecuteSkipsTheBody)
{
    int calls = 0;
    BasicServiceObjectPtr task = MakeTask([&](ServiceObject*) {
        ++calls;
        return 0;
    });
    uint8_t requested = 2;
    // The first query must overwrite the marker 2 with 0; the one after Cancel must give 1. The
    // request is visible before the task has run.
    EXPECT_EQ(0, TaskApi::IsCancel(task.get(), &requested));
    EXPECT_EQ(0, requested);
    EXPECT_EQ(0, TaskApi::Cancel(task.get()));
    EXPECT_EQ(0, TaskApi::IsCancel(task.get(), &requested));
    EXPECT_EQ(1, requested);
    auto execute = SODetails::EntryAt<TaskApi::ExecuteFn>(task.get(), TaskApi::kExecute);
    // The body would have returned 0, so the 10 comes from the task noticing the request before
    // calling it.
    EXPECT_EQ(10, execute(task.get(), AnyController(controller_)));
    EXPECT_EQ(0, calls);
    EXPECT_TRUE(IsCanceled(task.get()));
    EXPECT_EQ(10, RawEntry(task.get(), TaskApi::kHasError));

    // Fetching the holder accepts the outcome.
    ServiceObject* holder = reinterpret_cast<ServiceObject*>(1);
    EXPECT_EQ(0, TaskApi::GetResultHolder(task.get(), &holder));
    // The pointer started as a non-null dummy, so null here shows that the entry wrote it.
    EXPECT_EQ(nullptr, holder);
    // Reading the holder of a cancelled task changes the task: its code goes from 10 to 0. Checks
    // of the cancelled state must therefore come before this call, as they do above.
    EXPECT_FALSE(IsCanceled(task.get()));
    EXPECT_EQ(0, ErrorCode(task.get()));
    EXPECT_EQ(0, RawEntry(task.get(), TaskApi::kHasError));
}

TEST_F(TaskImplTest, ResultsThroughTheHolder)
{
    BasicServiceObjectPtr holder = jrtest::NumberHolderObject::Create(17);
    BasicServiceObjectPtr task = MakeTask([&](ServiceObject*) { return 0; });
    int result = 0;

    // Before a run the task's failure (4) is reported instead of a result.
    auto getResult = SODetails::EntryAt<TaskApi::GetResultFn>(task.get(), TaskApi::kGetResult);
    // The raw entry is used because the expected answer is a failure.
    EXPECT_EQ(4, getResult(task.get(), &result));
    EXPECT_EQ("TaskImpl::GetResult", sotest::ReadLastError(task.get()).function);

    ASSERT_EQ(0, TaskApi::Execute(task.get(), AnyController(controller_)));
    // A successful task without a holder has nothing to give.
    EXPECT_EQ(1, TaskApi::GetResult(task.get(), &result));
    EXPECT_EQ(0, result);

    EXPECT_EQ(0, TaskApi::SetResultHolder(task.get(), holder.get()));
    // One reference belongs to the test and one to the task.
    EXPECT_EQ(2, holder->GetRefCount(holder.get()));
    // Setting the same holder again keeps the count.
    EXPECT_EQ(0, TaskApi::SetResultHolder(task.get(), holder.get()));
    EXPECT_EQ(2, holder->GetRefCount(holder.get()));
    EXPECT_EQ(0, TaskApi::GetResult(task.get(), &result));
    EXPECT_EQ(17, result);

    BasicServiceObjectPtr fetched;
    // Receive supplies the out pointer; the reference that comes with the holder then belongs to
    // fetched.
    EXPECT_EQ(0, TaskApi::GetResultHolder(task.get(), fetched.Receive()));
    EXPECT_EQ(holder.get(), fetched.get());
    EXPECT_EQ(3, holder->GetRefCount(holder.get()));

    // Replacing the holder releases the old one; destroying the task the new.
    BasicServiceObjectPtr other = jrtest::NumberHolderObject::Create(5);
    EXPECT_EQ(0, TaskApi::SetResultHolder(task.get(), other.get()));
    // Down from 3 to 2: the task let go of its reference, while the test and fetched keep theirs.
    EXPECT_EQ(2, holder->GetRefCount(holder.get()));
    EXPECT_EQ(2, other->GetRefCount(other.get()));
    // Drops the test's reference to the task, which destroys it and takes the count of the second
    // holder from 2 to 1.
    task.Reset();
    EXPECT_EQ(1, other->GetRefCount(other.get()));
}

TEST_F(TaskImplTest, FailedTaskReportsItsOwnErrorFromResultEntries)
{
    BasicServiceObjectPtr task = MakeTask([](ServiceObject*) -> int32_t { SO_THROW(7, u"disk on fire"); });
    auto execute = SODetails::EntryAt<TaskApi::ExecuteFn>(task.get(), TaskApi::kExecute);
    EXPECT_EQ(7, execute(task.get(), AnyController(controller_)));
    EXPECT_EQ(u"disk on fire", sotest::ReadLastError(task.get()).message);

    int result = 0;
    auto getResult = SODetails::EntryAt<TaskApi::GetResultFn>(task.get(), TaskApi::kGetResult);
    // The stored code and message are reported again, but the function names the entry that was
    // asked, not the place where the body failed.
    EXPECT_EQ(7, getResult(task.get(), &result));
    sotest::LastError error = sotest::ReadLastError(task.get());
    EXPECT_EQ(7, error.code);
    EXPECT_EQ(u"disk on fire", error.message);
    EXPECT_EQ("TaskImpl::GetResult", error.function);

    ServiceObject* holder = nullptr;
    auto getHolder = SODetails::EntryAt<TaskApi::GetResultHolderFn>(task.get(), TaskApi::kGetResultHolder);
    EXPECT_EQ(7, getHolder(task.get(), &holder));
    EXPECT_EQ("TaskImpl::GetResultHolder", sotest::ReadLastError(task.get()).function);
    // Asking for the holder does not clear a failure. The 7 stays, unlike the 10 of a cancelled
    // task, which the same entry resets to 0.
    EXPECT_EQ(7, ErrorCode(task.get()));

    // A later run overwrites the outcome.
    BasicServiceObjectPtr again = MakeTask([n = 0](ServiceObject*) mutable { return n++ == 0 ? 7 : 0; });
    // The counter lives in the lambda and survives between runs of the same task: the first run
    // sees n as 0 and gives 7, the second sees 1 and gives 0.
    EXPECT_EQ(7, SODetails::EntryAt<TaskApi::ExecuteFn>(again.get(), TaskApi::kExecute)(again.get(),
        AnyController(controller_)));
    EXPECT_EQ(0, TaskApi::Execute(again.get(), AnyController(controller_)));
    EXPECT_EQ(0, ErrorCode(again.get()));
}

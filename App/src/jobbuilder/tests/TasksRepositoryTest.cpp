// The task repository: registrations and task creation on private
// repositories, its clean-up, and "TasksRepository" as other modules see it.
#include "CommandsTestSupport.h"
#include "TasksRepositoryServiceObject.h"

#include <task/details/TasksRepository.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using SODetails::BasicServiceObjectPtr;
using namespace TasksRepositoryApi;

namespace {

// Only the address matters: creation refuses null user data, and the factories defined here never
// read the value.
int g_userData = 0;

// A factory making tasks named by the request, counting its calls.
struct CountingFactory {
    // Atomic because the clean-up race below reaches one factory from three threads.
    std::atomic<int> calls{0};
    // The lambda holds this, so the struct must outlive the last creation through the repository.
    // The atomic member also keeps the struct from being copied, which would leave the copy's
    // lambda counting on the original.
    BasicServiceObjectPtr object = cmdtest::FunctionTaskFactoryObject::Create(
        [this](int32_t name, void*, ServiceObject** task) {
            calls.fetch_add(1);
            *task = MakeTask([](ServiceObject*) { return SO_OK; }, name).Detach();
            return SO_OK;
        });
};

// Gives each test a repository of its own, so registrations cannot leak from one test into the
// next. It still listens for the process-wide clean-up event, which is how the tests empty it.
class TasksRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cmdtest::SetUpServices();
        repository_ = jobbuilder::TasksRepositoryServiceObject::Create(
            std::make_shared<jobbuilder::TasksRepositoryImpl>(sotest::Atom("AppIsCleaningUp")));
    }

    int32_t Register(const char* name, ServiceObject* factory)
    {
        // Raw hands a refusal back as a status number, which lets the tests compare it: 3 for a
        // null factory, 8 for a taken name.
        return cmdtest::Raw<RegisterTaskFactoryFn>(repository_.get(), kRegisterTaskFactory, sotest::Atom(name),
            factory);
    }
    int32_t Create(const char* name, BasicServiceObjectPtr& task, void* userData = &g_userData)
    {
        return cmdtest::Raw<CreateTaskFn>(repository_.get(), kCreateTask, sotest::Atom(name), userData,
            task.Receive());
    }
    std::string LastMessage() { return cmdtest::LastMessage(repository_.get()); }

    BasicServiceObjectPtr repository_;
};

int32_t NameOf(const BasicServiceObjectPtr& task)
{
    int32_t name = 0;
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
    // void.
    EXPECT_EQ(0, TaskApi::GetTaskName(task.get(), &name));
    return name;
}

} // namespace

TEST_F(TasksRepositoryTest, OneFactoryPerNameUntilUnregistered)
{
    CountingFactory first;
    CountingFactory second;
    // The 3 is the service object's argument check; the repository itself would answer a null
    // factory with 2.
    EXPECT_EQ(3, Register("Print", nullptr));
    EXPECT_EQ(0, Register("Print", first.object.get()));
    EXPECT_EQ(8, Register("Print", second.object.get()));
    EXPECT_EQ("Task factory already exists", LastMessage());
    // The refused factory is not kept.
    EXPECT_EQ(1, second.object->GetRefCount(second.object.get()));

    BasicServiceObjectPtr task;
    ASSERT_EQ(0, Create("Print", task));
    EXPECT_EQ(sotest::Atom("Print"), NameOf(task));
    EXPECT_EQ(1, first.calls.load());

    // Removing a name that was never registered counts as success.
    EXPECT_EQ(0, cmdtest::Raw<UnRegisterTaskFactoryFn>(repository_.get(), kUnRegisterTaskFactory,
                     sotest::Atom("NeverRegistered")));
    EXPECT_EQ(0, UnRegisterTaskFactory(repository_.get(), sotest::Atom("Print")));
    // Back to the one reference the test holds: unregistering gave up the repository's.
    EXPECT_EQ(1, first.object->GetRefCount(first.object.get()));
    EXPECT_EQ(0, Register("Print", second.object.get()));
    ASSERT_EQ(0, Create("Print", task));
    // Still 1 from the first creation, so the new task came from the second factory.
    EXPECT_EQ(1, first.calls.load());
    EXPECT_EQ(1, second.calls.load());
}

// Each case registers its factory under "Scan", asks for one task and checks four things: the
// status, how often the factory ran, that the caller's pointer stayed null, and that no task was
// left alive.
TEST_F(TasksRepositoryTest, FailedCreationsCallNothingOrPassTheFactorysFailureOn)
{
    std::atomic<int> liveTasks{0};
    struct Case {
        // Labels the case in failure output; the task name asked for is "Scan" throughout.
        const char* name;
        // Empty means that nothing is registered, which is how the unknown name comes about.
        std::function<int32_t(ServiceObject**)> factory;
        void* userData;
        bool nullOut;
        int32_t status;
        const char* message; // null: not checked
        // Expected factory runs: 0 shows that the request was refused before the factory was
        // reached.
        int calls;
    };
    auto tracked = [&liveTasks] {
        liveTasks.fetch_add(1);
        // A shared pointer runs its deleter even for a null pointer, once the last copy is gone.
        // The task's function keeps a copy, so the count drops back exactly when the task is
        // destroyed.
        auto counter = std::shared_ptr<void>(nullptr, [&liveTasks](void*) { liveTasks.fetch_sub(1); });
        return MakeTask([counter](ServiceObject*) { return SO_OK; });
    };
    const Case cases[] = {
        {"unknown name", nullptr, &g_userData, false, 6, "Task not found", 0},
        {"null user data", [](ServiceObject**) { return SO_OK; }, nullptr, false, 3, nullptr, 0},
        {"null out pointer", [](ServiceObject**) { return SO_OK; }, &g_userData, true, 3, nullptr, 0},
        {"success without a task", [](ServiceObject**) { return SO_OK; }, &g_userData, false, 2, "Not initialized",
            1},
        {"factory failure", [](ServiceObject**) -> int32_t { SO_THROW(7, u"no printer"); }, &g_userData, false, 7,
            "no printer", 1},
        {"task written, then a failure",
            [&](ServiceObject** task) -> int32_t {
                *task = tracked().Detach();
                // Thrown after the task was written: the caller must see 5 and a null pointer, and
                // the live count must go from 1 back to 0.
                SO_THROW(5, u"half done");
            },
            &g_userData, false, 5, "half done", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        BasicServiceObjectPtr factory;
        if (c.factory) {
            // Refers to this round's locals, so the factory has to be unregistered before the
            // round ends.
            factory = cmdtest::FunctionTaskFactoryObject::Create([&](int32_t, void*, ServiceObject** task) {
                ++calls;
                return c.factory(task);
            });
            ASSERT_EQ(0, Register("Scan", factory.get()));
        }
        ServiceObject* task = nullptr;
        EXPECT_EQ(c.status, cmdtest::Raw<CreateTaskFn>(repository_.get(), kCreateTask, sotest::Atom("Scan"),
                                c.userData, c.nullOut ? nullptr : &task));
        if (c.message != nullptr) {
            EXPECT_EQ(c.message, LastMessage());
        }
        EXPECT_EQ(nullptr, task);
        EXPECT_EQ(c.calls, calls);
        EXPECT_EQ(0, liveTasks.load());
        // Frees the name for the next case, whose registration would otherwise be refused with 8
        // and stop the test.
        UnRegisterTaskFactory(repository_.get(), sotest::Atom("Scan"));
    }
}

// The outer factory registers and creates while its own creation is still running. If the registry
// holds its mutex during the factory call, the same thread must be able to take it again, or this
// test would hang.
TEST_F(TasksRepositoryTest, AFactoryMayUseTheRepositoryOnItsOwnThread)
{
    CountingFactory inner;
    BasicServiceObjectPtr outer = cmdtest::FunctionTaskFactoryObject::Create(
        [&](int32_t, void* userData, ServiceObject** task) {
            EXPECT_EQ(0, Register("Inner", inner.object.get()));
            return CreateTask(repository_.get(), sotest::Atom("Inner"), userData, task);
        });
    ASSERT_EQ(0, Register("Outer", outer.get()));
    BasicServiceObjectPtr task;
    ASSERT_EQ(0, Create("Outer", task));
    // The inner factory names its task after the name it was asked for, so "Inner" shows that the
    // nested creation's task came out through the outer one.
    EXPECT_EQ(sotest::Atom("Inner"), NameOf(task));
}

TEST_F(TasksRepositoryTest, CleaningUpReleasesEveryFactory)
{
    CountingFactory factory;
    ASSERT_EQ(0, Register("Print", factory.object.get()));
    // One reference is the test's, the other the repository's.
    EXPECT_EQ(2, factory.object->GetRefCount(factory.object.get()));
    // The event's callbacks run on the sending thread, so the registry is already empty when the
    // next line looks.
    sotest::SendProcessEvent("AppIsCleaningUp");
    EXPECT_EQ(1, factory.object->GetRefCount(factory.object.get()));
    BasicServiceObjectPtr task;
    EXPECT_EQ(6, Create("Print", task));
    // Registrations work again afterwards.
    EXPECT_EQ(0, Register("Print", factory.object.get()));
    EXPECT_EQ(0, Create("Print", task));
}

// The clean-up empties the registry under its mutex while tasks are made on
// other threads: each creation either finds the factory or finds none.
TEST_F(TasksRepositoryTest, CleaningUpWhileTasksAreMadeElsewhere)
{
    // Each round sets 3 threads making 5 tasks each against one clean-up: 15 creations a round,
    // 3000 in all.
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        CountingFactory factory;
        ASSERT_EQ(0, Register("Print", factory.object.get()));
        std::atomic<bool> go{false};
        std::vector<std::thread> makers;
        for (int t = 0; t < 3; ++t) {
            makers.emplace_back([&] {
                // Spins so that the makers start together with the clean-up instead of finishing
                // before it.
                while (!go.load()) {
                }
                for (int i = 0; i < 5; ++i) {
                    ServiceObject* task = nullptr;
                    const int32_t status = cmdtest::Raw<CreateTaskFn>(repository_.get(), kCreateTask,
                        sotest::Atom("Print"), &g_userData, &task);
                    // 0 when the creation got in before the clean-up, 6 when it came after; no
                    // other outcome is allowed.
                    EXPECT_TRUE(status == 0 || status == 6) << status;
                    // Takes over the caller's reference so that the task is released; it stays
                    // empty after a 6.
                    BasicServiceObjectPtr made(task);
                }
            });
        }
        go.store(true);
        sotest::SendProcessEvent("AppIsCleaningUp");
        for (std::thread& maker : makers) {
            // Joined before the count is read, since a running creation may hold a reference to
            // the factory, and the makers use this round's locals.
            maker.join();
        }
        // The clean-up has dropped the registration, which also leaves "Print" free for the next
        // round.
        EXPECT_EQ(1, factory.object->GetRefCount(factory.object.get()));
    }
}

// "TasksRepository" through the provider: a new object per request, all on
// the process's one repository, so that a factory registered through one
// object is found through another (and by another module).
TEST(TasksRepositoryModuleTest, EveryRequestReachesTheOneRepository)
{
    cmdtest::SetUpServices();
    BasicServiceObjectPtr first = cmdtest::Repository();
    BasicServiceObjectPtr second = cmdtest::Repository();
    ASSERT_TRUE(first && second);
    // Two requests give two objects; only the repository behind them is shared.
    EXPECT_NE(first.get(), second.get());
    EXPECT_STREQ("TasksRepository", first->interfaceName);
    EXPECT_EQ(SODetails::HashName("TasksRepository"), first->interfaceId);
    EXPECT_EQ(12u, first->tableSize);

    CountingFactory factory;
    ASSERT_EQ(0, RegisterTaskFactory(first.get(), sotest::Atom("Print"), factory.object.get()));
    ServiceObject* task = nullptr;
    // By name, with the arguments in table order.
    ASSERT_EQ(0,
        second->InvokeMethod(second.get(), "CreateTask", sotest::Atom("Print"), static_cast<void*>(&g_userData),
            &task));
    BasicServiceObjectPtr made(task);
    EXPECT_EQ(1, factory.calls.load());
    // Refused because of the registration made through the first object.
    EXPECT_EQ(8, second->InvokeMethod(second.get(), "RegisterTaskFactory", sotest::Atom("Print"),
                     factory.object.get()));
    EXPECT_EQ(0, second->InvokeMethod(second.get(), "UnRegisterTaskFactory", sotest::Atom("Print")));
    // The removal through the second object is seen through the first.
    EXPECT_EQ(6,
        first->InvokeMethod(first.get(), "CreateTask", sotest::Atom("Print"), static_cast<void*>(&g_userData), &task));

    // A factory registered by another module, through its own request.
    BasicServiceObjectPtr registrar = cmdtest::RegisterFromAnotherModule();
    // Declared before the task that is made with its address, so it is destroyed after it.
    int counter = 0;
    BasicServiceObjectPtr registrarTask;
    ASSERT_EQ(0, CreateTask(first.get(), sotest::Atom("RegistrarTask"), &counter, registrarTask.Receive()));
    EXPECT_EQ(sotest::Atom("RegistrarTask"), NameOf(registrarTask));
}

// The commands manager: registrations, command identifiers and clean-up on
// private managers, and "CommandsManager" as other modules see it.
#include "CommandsManagerServiceObject.h"
#include "CommandsTestSupport.h"

#include <commands-manager/details/CommandsManager.h>

#include <gtest/gtest.h>

using SODetails::BasicServiceObjectPtr;
using namespace CommandsManagerApi;

namespace {

// Gives each test a manager of its own, so registrations and the identifier count start afresh and
// stay apart from the process's one manager. The helpers return the numeric status of the raw
// call, which lets a test compare failures as plain numbers.
class CommandsManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cmdtest::SetUpServices();
        // The atom names the process event on which this manager lets go of its factories; the
        // clean-up test below sends the same event.
        manager_ = actionstack::CommandsManagerServiceObject::Create(
            std::make_shared<actionstack::CommandsManagerImpl>(sotest::Atom("AppIsCleaningUp")));
    }

    int32_t Register(const char* name, ServiceObject* factory)
    {
        return cmdtest::Raw<RegisterCommandFactoryFn>(manager_.get(), kRegisterCommandFactory, sotest::Atom(name),
            factory);
    }
    int32_t Create(const char* name, cmdtest::Script& script)
    {
        ServiceObject* command = nullptr;
        const int32_t status =
            cmdtest::Raw<CreateCommandFn>(manager_.get(), kCreateCommand, sotest::Atom(name), &script, &command);
        // Takes over the reference from the call, so the command is released when the helper
        // returns. Tests that count live commands after Create rely on this.
        BasicServiceObjectPtr made(command);
        // Holds for each call made through this helper: status 0 comes with a command, and a
        // failure leaves the out pointer null.
        EXPECT_EQ(status == 0, made.get() != nullptr);
        return status;
    }
    std::string LastMessage() { return cmdtest::LastMessage(manager_.get()); }

    BasicServiceObjectPtr manager_;
};

} // namespace

// A name belongs to the first factory registered for it. A second one gets status 8 until the name
// is unregistered, and a null factory gets 3.
TEST_F(CommandsManagerTest, OneFactoryPerNameUntilUnregistered)
{
    int firstCalls = 0;
    BasicServiceObjectPtr first = cmdtest::FunctionCommandFactoryObject::Create(
        [&](int32_t name, const CommandFactoryApi::CommandCreationRecord* record, ServiceObject** command) {
            // Counts only the commands made by the first factory, which tells later which of the
            // two factories a creation reached.
            ++firstCalls;
            return cmdtest::FunctionCommandFactory::MakeScripted(name, record, command);
        });
    BasicServiceObjectPtr second = cmdtest::FunctionCommandFactoryObject::Create();
    EXPECT_EQ(3, Register("Rotate", nullptr));
    EXPECT_EQ(0, Register("Rotate", first.get()));
    EXPECT_EQ(8, Register("Rotate", second.get()));
    EXPECT_EQ("Command factory [Rotate] already exists", LastMessage());
    // Only the test's own reference is left, so the refused registration kept none.
    EXPECT_EQ(1, second->GetRefCount(second.get()));

    cmdtest::Script script("rotate");
    EXPECT_EQ(0, Create("Rotate", script));
    EXPECT_EQ(1, firstCalls);

    // Unregistering an unknown name counts as success, unlike creating a command by an unknown
    // name, which gives 6.
    EXPECT_EQ(0, cmdtest::Raw<UnRegisterCommandFactoryFn>(manager_.get(), kUnRegisterCommandFactory,
                     sotest::Atom("NeverRegistered")));
    EXPECT_EQ(0, UnRegisterCommandFactory(manager_.get(), sotest::Atom("Rotate")));
    // The manager gave back its reference together with the name.
    EXPECT_EQ(1, first->GetRefCount(first.get()));
    EXPECT_EQ(0, Register("Rotate", second.get()));
    EXPECT_EQ(0, Create("Rotate", script));
    // Still 1 after the second creation, so that command came from the second factory.
    EXPECT_EQ(1, firstCalls);
    EXPECT_EQ(0, script.liveCommands.load());
}

// Identifiers run 1, 2, ... and only a command made uses one up.
TEST_F(CommandsManagerTest, IdentifiersAreUsedOnlyByCommandsMade)
{
    cmdtest::Script script("made");
    // The temporary that holds the factory ends with this statement; from here on the manager's
    // own reference keeps the factory alive.
    ASSERT_EQ(0, Register("Rotate", cmdtest::FunctionCommandFactoryObject::Create().get()));
    // Fails by throwing. Both the code 7 and the text have to reach the caller of CreateCommand
    // unchanged.
    ASSERT_EQ(0, Register("Broken", cmdtest::FunctionCommandFactoryObject::Create(
                                        [](int32_t, const CommandFactoryApi::CommandCreationRecord*,
                                            ServiceObject**) -> int32_t { SO_THROW(7, u"cannot rotate"); })
                                        .get()));
    // Reports success but hands out no command, which the manager has to turn into a failure of
    // its own, status 2.
    ASSERT_EQ(0, Register("Empty", cmdtest::FunctionCommandFactoryObject::Create(
                                       [](int32_t, const CommandFactoryApi::CommandCreationRecord*,
                                           ServiceObject**) { return SO_OK; })
                                       .get()));

    EXPECT_EQ(0, Create("Rotate", script));
    EXPECT_EQ(6, Create("Unknown", script));
    EXPECT_EQ("Command not found", LastMessage());
    EXPECT_EQ(7, Create("Broken", script));
    EXPECT_EQ("cannot rotate", LastMessage());
    EXPECT_EQ(2, Create("Empty", script));
    EXPECT_EQ("Not initialized", LastMessage());
    ServiceObject* command = nullptr;
    // Null user data and, in the next call, a null out pointer are each refused with 3.
    EXPECT_EQ(3, cmdtest::Raw<CreateCommandFn>(manager_.get(), kCreateCommand, sotest::Atom("Rotate"), nullptr,
                     &command));
    EXPECT_EQ(3, cmdtest::Raw<CreateCommandFn>(manager_.get(), kCreateCommand, sotest::Atom("Rotate"), &script,
                     nullptr));
    // Five failed calls lie between the first command and this one, yet it gets identifier 2.
    EXPECT_EQ(0, Create("Rotate", script));

    // The creation record as the factory saw it, and the command's own answer.
    EXPECT_EQ((std::vector<int32_t>{1, 2}), script.ids);
    BasicServiceObjectPtr made;
    // The third command made, hence identifier 3 below. It is held here so that it can be asked
    // for its identifier and name itself.
    ASSERT_EQ(0, CreateCommand(manager_.get(), sotest::Atom("Rotate"), &script, made.Receive()));
    int32_t id = 0;
    int32_t name = 0;
    EXPECT_EQ(0, CommandApi::GetUniqueCommandID(made.get(), &id));
    EXPECT_EQ(0, CommandApi::GetCommandName(made.get(), &name));
    EXPECT_EQ(3, id);
    EXPECT_EQ(sotest::Atom("Rotate"), name);
}

TEST_F(CommandsManagerTest, CleaningUpReleasesTheFactoriesButNotTheIdentifiers)
{
    cmdtest::Script script("rotate");
    BasicServiceObjectPtr factory = cmdtest::FunctionCommandFactoryObject::Create();
    ASSERT_EQ(0, Register("Rotate", factory.get()));
    EXPECT_EQ(0, Create("Rotate", script));
    sotest::SendProcessEvent("AppIsCleaningUp");
    // Read straight after the event is sent, so the factory has to be released by the time the
    // sending call returns.
    EXPECT_EQ(1, factory->GetRefCount(factory.get()));
    EXPECT_EQ(6, Create("Rotate", script));
    // Clean-up does not close the manager: the same name can be registered again and works as
    // before.
    ASSERT_EQ(0, Register("Rotate", factory.get()));
    EXPECT_EQ(0, Create("Rotate", script));
    // The command made after clean-up gets 2; the count goes on and does not start again at 1.
    EXPECT_EQ((std::vector<int32_t>{1, 2}), script.ids);
}

// "CommandsManager" through the provider: a new object per request, all on
// the process's one manager.
TEST(CommandsManagerModuleTest, EveryRequestReachesTheOneManager)
{
    cmdtest::SetUpServices();
    BasicServiceObjectPtr first = cmdtest::Manager();
    BasicServiceObjectPtr second = cmdtest::Manager();
    ASSERT_TRUE(first && second);
    // Two requests give two objects. That they share one manager shows below, where a factory
    // registered through the first is found through the second.
    EXPECT_NE(first.get(), second.get());
    EXPECT_STREQ("CommandsManager", first->interfaceName);
    EXPECT_EQ(SODetails::HashName("CommandsManager"), first->interfaceId);
    EXPECT_EQ(16u, first->tableSize);

    cmdtest::Script script("shared");
    BasicServiceObjectPtr factory = cmdtest::FunctionCommandFactoryObject::Create();
    ASSERT_EQ(0, RegisterCommandFactory(first.get(), sotest::Atom("Shared"), factory.get()));
    ServiceObject* command = nullptr;
    // By name, with the arguments in table order.
    ASSERT_EQ(0,
        second->InvokeMethod(second.get(), "CreateCommand", sotest::Atom("Shared"), static_cast<void*>(&script),
            &command));
    BasicServiceObjectPtr made(command);
    EXPECT_EQ(1, script.liveCommands.load());
    // The name was taken through the first object, so the second one is refused as well.
    EXPECT_EQ(8, second->InvokeMethod(second.get(), "RegisterCommandFactory", sotest::Atom("Shared"), factory.get()));
    EXPECT_EQ(u"Command factory [Shared] already exists", sotest::ReadLastError(second.get()).message);
    // The process's manager outlives this test, so the name is freed again for whatever runs
    // later.
    EXPECT_EQ(0, second->InvokeMethod(second.get(), "UnRegisterCommandFactory", sotest::Atom("Shared")));

    ServiceObject* stack = nullptr;
    ASSERT_EQ(0, first->InvokeMethod(first.get(), "CreateCommandsStack", &stack));
    BasicServiceObjectPtr held(stack);
    EXPECT_STREQ("CommandsStack", stack->interfaceName);
    EXPECT_EQ(SODetails::HashName("CommandsStack"), stack->interfaceId);
    EXPECT_EQ(104u, stack->tableSize);
    // The new stack arrives with a single reference, the one that held has taken over.
    EXPECT_EQ(1, stack->GetRefCount(stack));
    EXPECT_EQ(3, cmdtest::Raw<CreateCommandsStackFn>(first.get(), kCreateCommandsStack, nullptr));
}

// At "AppIsCleaningUp" the process's manager and repository both let go of
// their factories: making a command or a task by a registered name gives 6.
TEST(CommandsManagerModuleTest, CleaningUpEmptiesBothRegistries)
{
    cmdtest::SetUpServices();
    BasicServiceObjectPtr manager = cmdtest::Manager();
    BasicServiceObjectPtr repository = cmdtest::Repository();
    BasicServiceObjectPtr commands = cmdtest::FunctionCommandFactoryObject::Create();
    // Makes a task under the requested name and passes its reference to the caller through the out
    // pointer.
    BasicServiceObjectPtr tasks =
        cmdtest::FunctionTaskFactoryObject::Create([](int32_t name, void*, ServiceObject** task) {
            *task = MakeTask([](ServiceObject*) { return SO_OK; }, name).Detach();
            return SO_OK;
        });
    const int32_t name = sotest::Atom("Crop");
    ASSERT_EQ(0, RegisterCommandFactory(manager.get(), name, commands.get()));
    ASSERT_EQ(0, TasksRepositoryApi::RegisterTaskFactory(repository.get(), name, tasks.get()));
    cmdtest::Script script("crop");
    ServiceObject* made = nullptr;
    ASSERT_EQ(0, cmdtest::Raw<CreateCommandFn>(manager.get(), kCreateCommand, name, &script, &made));
    // Takes ownership before the same out variable is used again for the task.
    BasicServiceObjectPtr command(made);
    ASSERT_EQ(0,
        cmdtest::Raw<TasksRepositoryApi::CreateTaskFn>(repository.get(), TasksRepositoryApi::kCreateTask, name, &script,
            &made));
    BasicServiceObjectPtr task(made);

    sotest::SendProcessEvent("AppIsCleaningUp");
    // Each registry held one reference to its factory; after the event only the test's own is left
    // on both.
    EXPECT_EQ(1, commands->GetRefCount(commands.get()));
    EXPECT_EQ(1, tasks->GetRefCount(tasks.get()));
    // Cleared so that the last check can show that neither failed call wrote to it. The two
    // objects made earlier are owned by command and task.
    made = nullptr;
    EXPECT_EQ(6, cmdtest::Raw<CreateCommandFn>(manager.get(), kCreateCommand, name, &script, &made));
    EXPECT_EQ("Command not found", cmdtest::LastMessage(manager.get()));
    EXPECT_EQ(6,
        cmdtest::Raw<TasksRepositoryApi::CreateTaskFn>(repository.get(), TasksRepositoryApi::kCreateTask, name, &script,
            &made));
    EXPECT_EQ("Task not found", cmdtest::LastMessage(repository.get()));
    EXPECT_EQ(nullptr, made);
}

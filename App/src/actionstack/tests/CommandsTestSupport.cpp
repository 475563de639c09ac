/*
 * Gives the command tests a stack to work on, temporary factory registrations and a text record of
 * the stack's events. StackTest creates the stack in SetUp and attaches a StackEvents, whose
 * subscribed callbacks append lines under a mutex. Do and DoAsync pass a Script's address to the
 * stack as user data, so the script has to outlive the commands made from it. TearDown therefore
 * drops the recorder, then the stack, and polls the scripts' live command counts until they reach
 * zero.
 */
#include "CommandsTestSupport.h"

#include <commands-manager/details/CommandsManager.h>
#include <task/details/TasksRepository.h>

#include <support-proxy/Charsetkit.h>

#include <hubloader/hubloader.h>

#include <gtest/gtest.h>

#include <thread>

namespace cmdtest {
namespace {

using namespace CommandsStackApi;

StackEvents& EventsOf(void* userData)
{
    return *static_cast<StackEvents*>(userData);
}

void SL_STDCALL OnBefore(int32_t action, ServiceObject* command, ServiceObject*, void* user)
{
    EventsOf(user).AddCommandEvent("before", action, command);
}

void SL_STDCALL OnAfter(int32_t action, ServiceObject* command, ServiceObject*, void* user)
{
    EventsOf(user).AddCommandEvent("after", action, command);
}

void SL_STDCALL OnSize(uint32_t undoCount, uint32_t redoCount, void* user)
{
    EventsOf(user).Add("size " + std::to_string(undoCount) + " " + std::to_string(redoCount));
}

// Same order as handles_: the destructor pairs kEvents[i] with handles_[i] to unsubscribe, so a
// change here needs the same change in the StackEvents constructor.
constexpr uint32_t kEvents[3] = {kOnBeforeCommand, kOnAfterCommand, kOnSizeChanged};

} // namespace

void SetUpServices()
{
    sotest::UseBuildModules();
}

BasicServiceObjectPtr Manager()
{
    return sotest::Service(CommandsManagerApi::kServiceName);
}

BasicServiceObjectPtr Repository()
{
    return sotest::Service(TasksRepositoryApi::kServiceName);
}

BasicServiceObjectPtr NewStack()
{
    BasicServiceObjectPtr stack;
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failure
    // the pointer is still returned, and StackTest::SetUp checks it.
    EXPECT_EQ(0, CommandsManagerApi::CreateCommandsStack(Manager().get(), stack.Receive()));
    return stack;
}

BasicServiceObjectPtr RegisterFromAnotherModule()
{
    SetUpServices();
    // The provider has to know the service before the lookup below can find it; entry 0 of the
    // object then makes it register its factories.
    EXPECT_EQ(0, ServiceProviderRegService("CommandsTestRegistrar", "CommandsTestRegistrar", COMMANDS_TEST_REGISTRAR,
                     "single", 0));
    BasicServiceObjectPtr registrar = sotest::Service("CommandsTestRegistrar");
    using RegisterFn = int32_t(SL_STDCALL*)(ServiceObject*);
    EXPECT_EQ(0, SODetails::CallEntry<RegisterFn>(registrar.get(), 0));
    return registrar;
}

std::string Utf8(std::u16string_view text)
{
    return Charsetkit::Utf16ToUtf8(text);
}

std::string LastMessage(ServiceObject* object)
{
    return Utf8(sotest::ReadLastError(object).message);
}

Registration::Registration(BasicServiceObjectPtr registry, bool commands, int32_t name)
    : registry_(std::move(registry)), commands_(commands), name_(name)
{
}

// Takes over registry_ so that only the new object unregisters; the destructor treats an empty
// registry_ as nothing to do.
Registration::Registration(Registration&& other) noexcept
    : registry_(std::move(other.registry_)), commands_(other.commands_), name_(other.name_)
{
}

Registration Registration::Command(const char* name, BasicServiceObjectPtr factory)
{
    if (!factory) {
        factory = FunctionCommandFactoryObject::Create();
    }
    const int32_t atom = sotest::Atom(name);
    BasicServiceObjectPtr manager = Manager();
    EXPECT_EQ(0, CommandsManagerApi::RegisterCommandFactory(manager.get(), atom, factory.get()));
    return Registration(std::move(manager), true, atom);
}

Registration Registration::Task(const char* name, BasicServiceObjectPtr factory)
{
    const int32_t atom = sotest::Atom(name);
    BasicServiceObjectPtr repository = Repository();
    EXPECT_EQ(0, TasksRepositoryApi::RegisterTaskFactory(repository.get(), atom, factory.get()));
    return Registration(std::move(repository), false, atom);
}

Registration::~Registration()
{
    if (!registry_) {
        return;
    }
    if (commands_) {
        CommandsManagerApi::UnRegisterCommandFactory(registry_.get(), name_);
    } else {
        TasksRepositoryApi::UnRegisterTaskFactory(registry_.get(), name_);
    }
}

BasicServiceObjectPtr FunctionTask(std::function<int32_t()> body)
{
    return MakeTask([body = std::move(body)](ServiceObject*) { return body(); });
}

// Keeps its own reference to the stack, so the handles can still be unsubscribed after the caller
// has let go of it. The callbacks receive this as user data, so the recorder must stay at one
// address.
StackEvents::StackEvents(ServiceObject* stack) : stack_(BasicServiceObjectPtr::Share(stack))
{
    handles_[0] = SOEvent::SubscribeAt<int32_t, ServiceObject*, ServiceObject*>(stack, kOnBeforeCommand, &OnBefore,
        nullptr, this);
    handles_[1] = SOEvent::SubscribeAt<int32_t, ServiceObject*, ServiceObject*>(stack, kOnAfterCommand, &OnAfter,
        nullptr, this);
    handles_[2] = SOEvent::SubscribeAt<uint32_t, uint32_t>(stack, kOnSizeChanged, &OnSize, nullptr, this);
    for (void* handle : handles_) {
        EXPECT_NE(nullptr, handle);
    }
}

StackEvents::~StackEvents()
{
    for (size_t i = 0; i < 3; ++i) {
        if (handles_[i] != nullptr) {
            SOEvent::UnsubscribeAt<>(stack_.get(), kEvents[i], handles_[i]);
        }
    }
}

std::vector<std::string> StackEvents::Lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> StackEvents::Take()
{
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
}

BasicServiceObjectPtr StackEvents::LastTransaction() const
{
    std::lock_guard lock(mutex_);
    return lastTransaction_;
}

void StackEvents::AddCommandEvent(const char* kind, int32_t action, ServiceObject* command)
{
    // The label is worked out before the lock is taken, which keeps the calls into the command
    // outside it. Kind "before", action 1 and label "c0" give the line "before 1 c0".
    const std::string label = Label(command);
    std::lock_guard lock(mutex_);
    lines_.push_back(std::string(kind) + " " + std::to_string(action) + " " + label);
    if (label == "T") {
        lastTransaction_ = BasicServiceObjectPtr::Share(command);
    }
}

void StackEvents::Add(std::string line)
{
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

std::string Label(ServiceObject* command)
{
    // The type id is read once from a throwaway command and kept for later calls. probe is
    // declared before made, so it still exists when that command's destructor lowers liveCommands.
    static const uint32_t scriptedType = [] {
        Script probe("probe");
        BasicServiceObjectPtr made = ScriptedCommandObject::Create(&probe, 0, 0);
        return SODetails::ConcreteTypeId(made.get());
    }();
    if (command != nullptr && SODetails::ConcreteTypeId(command) == scriptedType) {
        return ScriptedCommandObject::ImplOf(command).Label();
    }
    // Any command of another type ends up here, and so does null.
    return "T";
}

std::pair<int64_t, int64_t> Size(ServiceObject* stack)
{
    uint32_t undoCount = 0;
    uint32_t redoCount = 0;
    // The unsigned 32-bit counts are returned as signed 64-bit values, so -1 cannot be mistaken
    // for a count.
    if (Raw<GetStackSizeFn>(stack, kGetStackSize, &undoCount, &redoCount) != 0) {
        return {-1, -1};
    }
    return {undoCount, redoCount};
}

bool WaitUntil(const std::function<bool()>& predicate, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The predicate is tested before the clock, so it runs at least once even with a zero timeout.
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void StackTest::SetUp()
{
    SetUpServices();
    stack_ = NewStack();
    ASSERT_TRUE(stack_);
    events_ = std::make_unique<StackEvents>(stack_.get());
}

void StackTest::TearDown()
{
    // The recorder goes first because it holds a reference to the stack, and possibly to the last
    // transaction; while it lived, the Reset below could not let the stack go.
    events_.reset();
    stack_.Reset();
    EXPECT_TRUE(WaitUntil([this] {
        for (const Script& script : scripts_) {
            if (script.liveCommands.load() != 0) {
                return false;
            }
        }
        return true;
    }));
}

Script& StackTest::NewScript(std::string label, std::vector<int32_t> doCodes, std::vector<int32_t> undoCodes)
{
    // A deque keeps references to its elements valid when it grows at the end, so earlier scripts
    // stay where their commands point.
    return scripts_.emplace_back(std::move(label), std::move(doCodes), std::move(undoCodes));
}

int32_t StackTest::Do(Script& script)
{
    return Raw<DoFn>(stack_.get(), kDo, edit_.Name(), &script, nullptr);
}

BasicServiceObjectPtr StackTest::DoAsync(Script& script)
{
    BasicServiceObjectPtr future;
    EXPECT_EQ(0, Raw<DoAsyncFn>(stack_.get(), kDoAsync, edit_.Name(), &script, future.Receive()));
    return future;
}

int32_t StackTest::Call(Entry entry)
{
    return Raw<NoArgumentFn>(stack_.get(), entry);
}

} // namespace cmdtest

// Helpers of the commands tests: the services through the provider, command
// factory registrations, and a recorder of a stack's events.
#pragma once
#include "TestCommands.h"
#include "TestSupport.h"

#include <commands-manager/details/CommandsStack.h>

#include <service-common/BasicServiceObjectPtr.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cmdtest {

// Points the provider at the build's modules.
void SetUpServices();
BasicServiceObjectPtr Manager();
BasicServiceObjectPtr Repository();
// A new stack from "CommandsManager".
BasicServiceObjectPtr NewStack();

// The registrar test module's object after it has registered its factories
// ("RegistrarCommand", "RegistrarTask") through its own requests.
BasicServiceObjectPtr RegisterFromAnotherModule();

// Calls an entry without the client's result check: the status as it is.
template <class Fn, class... Args>
int32_t Raw(ServiceObject* object, uint32_t entry, Args... args)
{
    return SODetails::EntryAt<Fn>(object, entry)(object, args...);
}

// The message of the calling thread's last error.
std::string LastMessage(ServiceObject* object);
std::string Utf8(std::u16string_view text);

// Registers a factory with "CommandsManager" (or "TasksRepository") for the
// test's duration.
class Registration {
public:
    // A command factory; by default one of ScriptedCommands.
    static Registration Command(const char* name, BasicServiceObjectPtr factory = {});
    static Registration Task(const char* name, BasicServiceObjectPtr factory);
    Registration(Registration&& other) noexcept;
    Registration& operator=(Registration&&) = delete;
    ~Registration();

    int32_t Name() const { return name_; }

private:
    Registration(BasicServiceObjectPtr registry, bool commands, int32_t name);
    BasicServiceObjectPtr registry_;
    bool commands_ = true;
    int32_t name_ = -1;
};

// A plain task whose body runs the function and returns its code.
BasicServiceObjectPtr FunctionTask(std::function<int32_t()> body);

// The events of a stack as lines: "before <action> <label>", "after <action>
// <label>", "size <undo> <redo>"; a command is labelled by its script, a
// transaction "T".
class StackEvents {
public:
    explicit StackEvents(ServiceObject* stack);
    ~StackEvents();
    StackEvents(const StackEvents&) = delete;
    StackEvents& operator=(const StackEvents&) = delete;

    std::vector<std::string> Lines() const;
    // The command of the last event about a transaction entry.
    BasicServiceObjectPtr LastTransaction() const;
    // The lines so far, forgetting them.
    std::vector<std::string> Take();
    void Add(std::string line);
    void AddCommandEvent(const char* kind, int32_t action, ServiceObject* command);

private:
    BasicServiceObjectPtr stack_;
    void* handles_[3] = {};
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    BasicServiceObjectPtr lastTransaction_;
};

std::string Label(ServiceObject* command);

// The stack's (undo, redo) counts; (-1, -1) when GetStackSize fails.
std::pair<int64_t, int64_t> Size(ServiceObject* stack);

// Polls until the predicate holds; false after the timeout.
bool WaitUntil(const std::function<bool()>& predicate, std::chrono::seconds timeout = std::chrono::seconds(60));

// A new stack with its events recorded, and the command "Edit" registered
// with ScriptedCommands.
class StackTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Releases the stack and waits until every command of the scripts is
    // gone: an asynchronous step's context may hold the stack on a worker
    // for a moment after the test has seen its outcome.
    void TearDown() override;

    // A script that lives as long as the test's stack.
    Script& NewScript(std::string label, std::vector<int32_t> doCodes = {SO_OK},
        std::vector<int32_t> undoCodes = {SO_OK});
    // "Edit" on the script, through the entry without the client's check.
    int32_t Do(Script& script);
    BasicServiceObjectPtr DoAsync(Script& script);
    int32_t Call(CommandsStackApi::Entry entry);
    std::pair<int64_t, int64_t> StackSize() { return Size(stack_.get()); }
    std::string LastMessage() { return cmdtest::LastMessage(stack_.get()); }

    Registration edit_ = Registration::Command("Edit");
    // Declared first: the commands in the stack point at their scripts.
    std::deque<Script> scripts_;
    BasicServiceObjectPtr stack_;
    std::unique_ptr<StackEvents> events_;
};

} // namespace cmdtest

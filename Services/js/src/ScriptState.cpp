#include <jsengine/ScriptState.h>

#include "Interpreter.h"

#include <js/JavaScriptSlots.h>

#include <mujs.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace jsengine {
namespace {

// How long a fresh runner may take to make its state. Not part of the run's
// bound: a loaded machine (or a sanitizer's start-up) must not make a short
// script fail.
constexpr std::chrono::seconds kStartBound{20};

std::string HowItEnded(int status)
{
    if (WIFSIGNALED(status)) {
        return std::string("ended by signal ") + std::to_string(WTERMSIG(status)) + " (" + ::strsignal(WTERMSIG(status))
            + ")";
    }
    if (WIFEXITED(status)) {
        return "ended with status " + std::to_string(WEXITSTATUS(status));
    }
    return "ended";
}

// Releases the spawn's attributes and file actions however the spawn went.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

std::string ScriptState::DefaultRunner()
{
    Dl_info info{};
    std::filesystem::path holder;
    if (::dladdr(reinterpret_cast<void*>(&ScriptState::DefaultRunner), &info) != 0 && info.dli_fname != nullptr) {
        holder = info.dli_fname;
    }
    if (!holder.has_parent_path()) {
        // The main program holds this code: its path is the executable's.
        std::error_code error;
        holder = std::filesystem::read_symlink("/proc/self/exe", error);
    }
    return (holder.parent_path() / kRunnerProgramName).string();
}

ScriptState::ScriptState() : ScriptState(std::chrono::milliseconds(jsapi::kMaxRunMilliseconds), DefaultRunner()) {}

ScriptState::ScriptState(std::chrono::milliseconds runBound, std::string runner)
    : runBound_(runBound), runnerProgram_(std::move(runner))
{
    state_ = NewBoundedState(memory_);
}

ScriptState::~ScriptState()
{
    StopRunner();
    if (state_ != nullptr) {
        js_freestate(state_);
    }
}

std::string ScriptState::StartRunner()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return std::string("no socket for the script runner (") + std::strerror(errno) + ")";
    }
    // The runner gets its end of the socket as descriptor 0, output to
    // nowhere, the caller's standard error for a sanitizer's report, and no
    // other descriptor of ours; signals as a new program has them.
    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, ends[1], 0);
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // The runner's own alarm is a backstop for a caller that is gone or
    // stuck; the caller ends a late run well before it.
    std::string seconds = std::to_string(runBound_.count() / 1000 + 2);
    char* arguments[] = {runnerProgram_.data(), seconds.data(), nullptr};
    pid_t child = -1;
    const int failed =
        ::posix_spawn(&child, runnerProgram_.c_str(), &setup.actions, &setup.attributes, arguments, environ);
    ::close(ends[1]);
    if (failed != 0) {
        ::close(ends[0]);
        return "the script runner \"" + runnerProgram_ + "\" could not be started (" + std::strerror(failed) + ")";
    }
    runner_ = child;
    channel_ = ends[0];
    char ready = 0;
    if (!ReceiveBytes(channel_, &ready, 1, Clock::now() + kStartBound) || ready != kReady) {
        return "the script runner \"" + runnerProgram_ + "\" did not start: it " + StopRunner();
    }
    return {};
}

std::string ScriptState::StopRunner()
{
    if (runner_ < 0) {
        return {};
    }
    ::close(channel_);
    ::kill(runner_, SIGKILL);
    int status = 0;
    pid_t reaped = -1;
    do {
        reaped = ::waitpid(runner_, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    runner_ = -1;
    channel_ = -1;
    // A runner that is already gone may have been reaped by someone else.
    return reaped > 0 ? HowItEnded(status) : std::string("ended");
}

std::string ScriptState::Compile(const std::string& source)
{
    if (state_ == nullptr) {
        return "The script engine has no state.";
    }
    return CompileIn(state_, source);
}

std::string ScriptState::Run(const std::string& source)
{
    if (state_ == nullptr) {
        return "The script engine has no state.";
    }
    if (source.size() > kMaxSourceBytes) {
        return "RangeError: the script is too long";
    }
    if (runner_ < 0) {
        const std::string failure = StartRunner();
        if (!failure.empty()) {
            return "Error: " + failure;
        }
    }
    const Clock::time_point deadline = Clock::now() + runBound_;
    const auto length = static_cast<uint32_t>(source.size());
    uint32_t size = 0;
    std::string message;
    bool answered = SendBytes(channel_, &length, sizeof length, deadline)
        && SendBytes(channel_, source.data(), source.size(), deadline)
        && ReceiveBytes(channel_, &size, sizeof size, deadline) && size <= kMaxMessage;
    if (answered) {
        message.resize(size);
        answered = ReceiveBytes(channel_, message.data(), size, deadline);
    }
    if (answered) {
        return message;
    }
    // A run that did not answer in time is abandoned with its runner; the
    // next run starts a fresh one.
    const bool late = Clock::now() >= deadline;
    const std::string ending = StopRunner();
    if (late) {
        return "RangeError: the script ran longer than " + std::to_string(runBound_.count())
            + " ms and was stopped (the next script starts without the earlier scripts' globals)";
    }
    return "Error: the script runner \"" + runnerProgram_ + "\" " + ending + " before the script did";
}

std::string CheckSyntax(const std::string& source)
{
    StateMemory memory;
    js_State* scratch = NewBoundedState(memory);
    if (scratch == nullptr) {
        return "The script engine has no state.";
    }
    std::string failure = CompileIn(scratch, source);
    js_freestate(scratch);
    return failure;
}

} // namespace jsengine

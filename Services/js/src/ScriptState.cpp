#include <jsengine/ScriptState.h>

#include <js/JavaScriptSlots.h>

#include <mujs.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace jsengine {
namespace {

using Clock = std::chrono::steady_clock;

// Each block carries its size in front, so that the state's total can be kept.
constexpr size_t kHeader = alignof(std::max_align_t);
// The longest message a run sends back; a script may throw a string of
// any length, and the caller only shows it.
constexpr uint32_t kMaxMessage = 64 * 1024;

size_t& SizeOf(void* block)
{
    return *reinterpret_cast<size_t*>(static_cast<char*>(block) - kHeader);
}

void* Allocate(void* context, void* block, int size)
{
    ScriptState::Memory& memory = *static_cast<ScriptState::Memory*>(context);
    const size_t old = block != nullptr ? SizeOf(block) : 0;
    if (size <= 0) {
        if (block != nullptr) {
            memory.used -= old;
            std::free(static_cast<char*>(block) - kHeader);
        }
        return nullptr;
    }
    const size_t wanted = static_cast<size_t>(size);
    if (wanted > old && memory.used + (wanted - old) > memory.limit) {
        // The interpreter raises "out of memory" inside its own error frame.
        return nullptr;
    }
    char* base = block != nullptr ? static_cast<char*>(block) - kHeader : nullptr;
    char* grown = static_cast<char*>(std::realloc(base, wanted + kHeader));
    if (grown == nullptr) {
        return nullptr;
    }
    memory.used = memory.used - old + wanted;
    void* result = grown + kHeader;
    SizeOf(result) = wanted;
    return result;
}

js_State* NewState(ScriptState::Memory& memory)
{
    memory.limit = static_cast<size_t>(jsapi::kMaxStateMemory);
    return js_newstate(&Allocate, &memory, 0);
}

std::string ErrorAtTop(js_State* state)
{
    const char* text = js_trystring(state, -1, "Error");
    std::string message = text != nullptr ? text : "Error";
    js_pop(state, 1);
    return message;
}

std::string RunIn(js_State* state, const std::string& source)
{
    if (js_ploadstring(state, "[script]", source.c_str()) != 0) {
        return ErrorAtTop(state);
    }
    js_pushundefined(state);
    if (js_pcall(state, 0) != 0) {
        return ErrorAtTop(state);
    }
    js_pop(state, 1);
    js_gc(state, 0);
    return {};
}

// Blocking transfers of the script process, which serves one request at a
// time and has nothing else to wait for.
bool ReceiveAll(int fd, void* data, size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::recv(fd, bytes, size, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool SendAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        bytes += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// Every descriptor but `keep` closed: the script process holds nothing of
// its parent's (no lock, socket or file stays open because of it).
void CloseAllBut(int keep)
{
    const auto kept = static_cast<unsigned>(keep);
    if (kept > 3) {
        ::close_range(3, kept - 1, 0);
    }
    ::close_range(std::max(3u, kept + 1), ~0u, 0);
}

// The script process: runs each text it is sent in its one state and
// answers with the message (empty for success). It ends when its parent's
// end of the socket closes; a run it cannot finish is ended by its parent,
// or by its own alarm should the parent be gone.
[[noreturn]] void ServeRuns(int channel, unsigned alarmSeconds)
{
    CloseAllBut(channel);
    ::signal(SIGALRM, SIG_DFL);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ::sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
    ScriptState::Memory memory;
    js_State* state = NewState(memory);
    if (state == nullptr) {
        ::_exit(1);
    }
    for (;;) {
        uint32_t length = 0;
        if (!ReceiveAll(channel, &length, sizeof length)) {
            ::_exit(0);
        }
        std::string source(length, '\0');
        if (!ReceiveAll(channel, source.data(), length)) {
            ::_exit(0);
        }
        ::alarm(alarmSeconds);
        std::string message = RunIn(state, source);
        ::alarm(0);
        message.resize(std::min<size_t>(message.size(), kMaxMessage));
        const auto size = static_cast<uint32_t>(message.size());
        if (!SendAll(channel, &size, sizeof size) || !SendAll(channel, message.data(), size)) {
            ::_exit(0);
        }
    }
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0) {
            return false;
        }
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left) + 1);
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

// The parent's transfers: non-blocking, each within the run's deadline.
bool SendBefore(int fd, const char* bytes, size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        const ssize_t put = ::send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put > 0) {
            bytes += put;
            size -= static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT, deadline)) {
            continue;
        }
        return false;
    }
    return true;
}

bool ReceiveBefore(int fd, char* bytes, size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        const ssize_t got = ::recv(fd, bytes, size, MSG_DONTWAIT);
        if (got > 0) {
            bytes += got;
            size -= static_cast<size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLIN, deadline)) {
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

std::chrono::milliseconds ScriptState::DefaultRunBound()
{
    return std::chrono::milliseconds(jsapi::kMaxRunMilliseconds);
}

ScriptState::ScriptState(std::chrono::milliseconds runBound) : runBound_(runBound)
{
    state_ = NewState(memory_);
}

ScriptState::~ScriptState()
{
    StopRunner();
    if (state_ != nullptr) {
        js_freestate(state_);
    }
}

bool ScriptState::StartRunner()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return false;
    }
    // The process's own alarm is a backstop for a parent that is gone; the
    // parent ends a late run well before it.
    const auto alarmSeconds = static_cast<unsigned>(runBound_.count() / 1000 + 2);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    if (child == 0) {
        ServeRuns(ends[1], alarmSeconds);
    }
    ::close(ends[1]);
    runner_ = child;
    channel_ = ends[0];
    return true;
}

void ScriptState::StopRunner()
{
    if (runner_ < 0) {
        return;
    }
    ::close(channel_);
    ::kill(runner_, SIGKILL);
    while (::waitpid(runner_, nullptr, 0) < 0 && errno == EINTR) {
    }
    runner_ = -1;
    channel_ = -1;
}

std::string ScriptState::Compile(const std::string& source)
{
    if (state_ == nullptr) {
        return "The script engine has no state.";
    }
    if (js_ploadstring(state_, "[script]", source.c_str()) != 0) {
        return ErrorAtTop(state_);
    }
    js_pop(state_, 1);
    js_gc(state_, 0);
    return {};
}

std::string ScriptState::Run(const std::string& source)
{
    if (state_ == nullptr) {
        return "The script engine has no state.";
    }
    if (source.size() > UINT32_MAX) {
        return "RangeError: the script is too long";
    }
    if (runner_ < 0 && !StartRunner()) {
        return std::string("Error: no process to run the script in (") + std::strerror(errno) + ")";
    }
    const Clock::time_point deadline = Clock::now() + runBound_;
    const auto length = static_cast<uint32_t>(source.size());
    uint32_t size = 0;
    std::string message;
    bool answered = SendBefore(channel_, reinterpret_cast<const char*>(&length), sizeof length, deadline)
        && SendBefore(channel_, source.data(), source.size(), deadline)
        && ReceiveBefore(channel_, reinterpret_cast<char*>(&size), sizeof size, deadline) && size <= kMaxMessage;
    if (answered) {
        message.resize(size);
        answered = ReceiveBefore(channel_, message.data(), size, deadline);
    }
    if (answered) {
        return message;
    }
    // A run that did not answer in time is abandoned with its process; the
    // next run starts a fresh state.
    const bool late = Clock::now() >= deadline;
    StopRunner();
    if (late) {
        return "RangeError: the script ran longer than " + std::to_string(runBound_.count()) + " ms and was stopped";
    }
    return "Error: the script's process ended before the script did";
}

std::string CheckSyntax(const std::string& source)
{
    ScriptState scratch;
    return scratch.Compile(source);
}

} // namespace jsengine

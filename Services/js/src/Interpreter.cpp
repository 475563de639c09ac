/*
 * Wraps mujs for both sides of the script socket: it makes states with bounded memory, compiles or
 * runs texts in them, and moves whole messages over a descriptor. Every block of a state goes
 * through Allocate, which keeps the total in the StateMemory given to NewBoundedState, so that
 * record must outlive the state. Compiling and running answer with an empty string on success, and
 * transfers return false on failure.
 */
#include "Interpreter.h"

#include <js/JavaScriptSlots.h>

#include <mujs.h>

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

namespace jsengine {
namespace {

// Each block carries its size in front, so that the state's total can be kept.
constexpr size_t kHeader = alignof(std::max_align_t);

size_t& SizeOf(void* block)
{
    return *reinterpret_cast<size_t*>(static_cast<char*>(block) - kHeader);
}

void* Allocate(void* context, void* block, int size)
{
    StateMemory& memory = *static_cast<StateMemory*>(context);
    const size_t old = block != nullptr ? SizeOf(block) : 0;
    if (size <= 0) {
        if (block != nullptr) {
            memory.used -= old;
            std::free(static_cast<char*>(block) - kHeader);
        }
        return nullptr;
    }
    const size_t wanted = static_cast<size_t>(size);
    // Only growth is checked, and only by the difference: from 100 to 160 bytes needs 60 more.
    // Shrinking always passes, and a refusal leaves the old block and the total as they were.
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

// Waits until `fd` is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, std::optional<Clock::time_point> deadline)
{
    for (;;) {
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left < 0) {
                return false;
            }
            // The cast drops fractions, so 0.4 ms left would become a zero timeout and a busy
            // loop; the extra millisecond prevents that.
            timeout = static_cast<int>(left) + 1;
        }
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, timeout);
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

enum class Way { kSend, kReceive };

// Moves all the bytes or fails, possibly after moving some, so the stream is out of step after
// false. Calls never block, which leaves waiting to WaitFor and its deadline. A receive of 0 means
// the other end has closed. MSG_NOSIGNAL turns a write to a closed socket into an error instead of
// a fatal signal.
bool Transfer(int fd, Way way, char* bytes, size_t size, std::optional<Clock::time_point> deadline)
{
    while (size > 0) {
        const ssize_t moved = way == Way::kSend ? ::send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT)
                                                : ::recv(fd, bytes, size, MSG_DONTWAIT);
        if (moved > 0) {
            bytes += moved;
            size -= static_cast<size_t>(moved);
            continue;
        }
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        const short events = way == Way::kSend ? POLLOUT : POLLIN;
        if (moved < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, events, deadline)) {
            continue;
        }
        return false;
    }
    return true;
}

std::string ErrorAtTop(js_State* state)
{
    const char* text = js_trystring(state, -1, "Error");
    // Copied before the pop, after which the interpreter may free its text.
    std::string message = text != nullptr ? text : "Error";
    js_pop(state, 1);
    return message;
}

} // namespace

js_State* NewBoundedState(StateMemory& memory)
{
    // Set first, because js_newstate already allocates and a limit of 0 would refuse it.
    memory.limit = static_cast<size_t>(jsapi::kMaxStateMemory);
    return js_newstate(&Allocate, &memory, 0);
}

std::string CompileIn(js_State* state, const std::string& source)
{
    if (js_ploadstring(state, "[script]", source.c_str()) != 0) {
        return ErrorAtTop(state);
    }
    js_pop(state, 1);
    js_gc(state, 0);
    return {};
}

std::string RunIn(js_State* state, const std::string& source)
{
    if (js_ploadstring(state, "[script]", source.c_str()) != 0) {
        return ErrorAtTop(state);
    }
    // The `this` value of the call; js_pcall replaces it and the function with one result or
    // error, popped on either path.
    js_pushundefined(state);
    if (js_pcall(state, 0) != 0) {
        return ErrorAtTop(state);
    }
    js_pop(state, 1);
    js_gc(state, 0);
    return {};
}

bool SendBytes(int fd, const void* data, size_t size, std::optional<Clock::time_point> deadline)
{
    // send() only reads the bytes.
    return Transfer(fd, Way::kSend, static_cast<char*>(const_cast<void*>(data)), size, deadline);
}

bool ReceiveBytes(int fd, void* data, size_t size, std::optional<Clock::time_point> deadline)
{
    return Transfer(fd, Way::kReceive, static_cast<char*>(data), size, deadline);
}

} // namespace jsengine

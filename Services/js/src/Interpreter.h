// What the caller's process and the script runner share: a mujs state with a
// bound on its memory, a run of a text in it, and the frames the two
// processes exchange.
//
// The caller sends a run as a frame (a 32-bit length in the machine's order,
// then the text in UTF-8) and the runner answers with a frame holding the
// run's message (empty for success). The runner writes one byte, kReady,
// once its state is made.
#pragma once
#include <jsengine/ScriptState.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct js_State;

namespace jsengine {

// The runner's file name; it lies beside the module that starts it.
inline constexpr const char* kRunnerProgramName = "zura-js-runner";
inline constexpr char kReady = 'R';
// The longest message a run sends back: a script may throw a string of any
// length, and the caller only shows it.
inline constexpr uint32_t kMaxMessage = 64 * 1024;
// The longest text a run carries: the engine takes at most kMaxScriptLength
// UTF-16 units, at most three UTF-8 bytes each.
inline constexpr uint32_t kMaxSourceBytes = 12u << 20;

// A new state whose blocks are counted in `memory` and refused past the
// state's bound; null when the interpreter cannot make one.
js_State* NewBoundedState(StateMemory& memory);
// Compiles the text without running it; empty on success, else the
// interpreter's message.
std::string CompileIn(js_State* state, const std::string& source);
// Compiles and runs the text in the state's global scope; empty on
// success, else the interpreter's message.
std::string RunIn(js_State* state, const std::string& source);

using Clock = std::chrono::steady_clock;
// Send or receive `size` bytes over the stream socket `fd`, waiting up to
// the deadline (without one, as long as it takes). False when the other end
// closed or the deadline passed.
bool SendBytes(int fd, const void* data, size_t size, std::optional<Clock::time_point> deadline = std::nullopt);
bool ReceiveBytes(int fd, void* data, size_t size, std::optional<Clock::time_point> deadline = std::nullopt);

} // namespace jsengine

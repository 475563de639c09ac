// One state of the JavaScript interpreter (mujs) with a bound on its
// memory and on the time of each run. Scripts see the language's own objects
// only: no viewer objects are defined in a state.
//
// mujs has no way to interrupt a running script, so scripts run in a
// process of the state's own (forked on the first run, holding the state's
// globals from run to run) that can be abandoned: a run past its time bound
// ends that process, and the next run starts a fresh state. Compiling, which
// is linear in the text, is done here in the caller's process.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

struct js_State;

namespace jsengine {

class ScriptState {
public:
    explicit ScriptState(std::chrono::milliseconds runBound = DefaultRunBound());
    ~ScriptState();
    ScriptState(const ScriptState&) = delete;
    ScriptState& operator=(const ScriptState&) = delete;

    static std::chrono::milliseconds DefaultRunBound();

    // False when the interpreter could not make the state.
    bool IsUsable() const noexcept { return state_ != nullptr; }
    // Compiles the text without running it. Empty on success, else the
    // interpreter's message.
    std::string Compile(const std::string& source);
    // Compiles and runs the text in the state's global scope, within the
    // time bound. Empty on success, else the interpreter's message, or the
    // bound's when the run was stopped (the state's globals are then lost).
    std::string Run(const std::string& source);
    // The memory of the compiling state.
    size_t BytesInUse() const noexcept { return memory_.used; }

    struct Memory {
        size_t used = 0;
        size_t limit = 0;
    };

private:
    bool StartRunner();
    void StopRunner();

    std::chrono::milliseconds runBound_;
    Memory memory_;
    js_State* state_ = nullptr;
    pid_t runner_ = -1; // the process that runs the scripts
    int channel_ = -1;  // our end of the socket to it
};

// Compiles the text in a state of its own, so that checking many texts
// leaves nothing behind. Empty on success, else the message.
std::string CheckSyntax(const std::string& source);

} // namespace jsengine

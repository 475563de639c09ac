// One state of the JavaScript interpreter (mujs) with a bound on its memory
// and on the time of each run. Scripts see the language's own objects only:
// no viewer objects are defined in a state.
//
// mujs has no way to interrupt a running script, so a state's scripts run in
// a process of its own, the script runner (started on the first run, holding
// the state's globals from run to run), which the state can abandon: a run
// past its time bound kills the runner and answers with an error, and the
// next run starts a fresh runner, whose state has lost the earlier runs'
// globals. Compiling, which is linear in the text, is done here in the
// caller's process.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

struct js_State;

namespace jsengine {

// The memory a state's blocks take, and the bound they must stay under.
struct StateMemory {
    size_t used = 0;
    size_t limit = 0;
};

class ScriptState {
public:
    // Runs bounded by the engine's bound, in the runner that lies beside
    // the module holding this code.
    ScriptState();
    // Runs bounded by `runBound`, in the runner program `runner`.
    ScriptState(std::chrono::milliseconds runBound, std::string runner);
    ~ScriptState();
    ScriptState(const ScriptState&) = delete;
    ScriptState& operator=(const ScriptState&) = delete;

    // The runner beside the module (or program) that holds this code.
    static std::string DefaultRunner();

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
    // The process of the runner, -1 when none runs.
    pid_t RunnerProcess() const noexcept { return runner_; }

private:
    std::string StartRunner();
    // Kills and reaps the runner; the way it ended, in words.
    std::string StopRunner();

    std::chrono::milliseconds runBound_;
    std::string runnerProgram_;
    StateMemory memory_;
    js_State* state_ = nullptr;
    pid_t runner_ = -1; // the runner's process
    int channel_ = -1;  // our end of the socket to it
};

// Compiles the text in a state of its own, so that checking many texts
// leaves nothing behind. Empty on success, else the message.
std::string CheckSyntax(const std::string& source);

} // namespace jsengine

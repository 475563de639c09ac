// One state of the JavaScript interpreter (mujs) with a bound on its
// memory. Scripts see the language's own objects only: no viewer objects are
// defined in a state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct js_State;

namespace jsengine {

class ScriptState {
public:
    ScriptState();
    ~ScriptState();
    ScriptState(const ScriptState&) = delete;
    ScriptState& operator=(const ScriptState&) = delete;

    // False when the interpreter could not make the state.
    bool IsUsable() const noexcept { return state_ != nullptr; }
    // Compiles the text without running it. Empty on success, else the
    // interpreter's message.
    std::string Compile(const std::string& source);
    // Compiles and runs the text in the state's global scope.
    std::string Run(const std::string& source);
    size_t BytesInUse() const noexcept { return memory_.used; }

private:
    struct Memory {
        size_t used = 0;
        size_t limit = 0;
    };
    static void* Allocate(void* context, void* block, int size);
    std::string ErrorAtTop();

    Memory memory_;
    js_State* state_ = nullptr;
};

// Compiles the text in a state of its own, so that checking many texts
// leaves nothing behind. Empty on success, else the message.
std::string CheckSyntax(const std::string& source);

} // namespace jsengine

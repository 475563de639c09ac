#include <jsengine/ScriptState.h>

#include <js/JavaScriptSlots.h>

#include <mujs.h>

#include <cstdlib>
#include <cstring>

namespace jsengine {
namespace {

// Each block carries its size in front, so that the state's total can be kept.
constexpr size_t kHeader = alignof(std::max_align_t);

size_t& SizeOf(void* block)
{
    return *reinterpret_cast<size_t*>(static_cast<char*>(block) - kHeader);
}

} // namespace

void* ScriptState::Allocate(void* context, void* block, int size)
{
    Memory& memory = *static_cast<Memory*>(context);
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

ScriptState::ScriptState()
{
    memory_.limit = static_cast<size_t>(jsapi::kMaxStateMemory);
    state_ = js_newstate(&ScriptState::Allocate, &memory_, 0);
}

ScriptState::~ScriptState()
{
    if (state_ != nullptr) {
        js_freestate(state_);
    }
}

std::string ScriptState::ErrorAtTop()
{
    const char* text = js_trystring(state_, -1, "Error");
    std::string message = text != nullptr ? text : "Error";
    js_pop(state_, 1);
    return message;
}

std::string ScriptState::Compile(const std::string& source)
{
    if (state_ == nullptr) {
        return "The script engine has no state.";
    }
    if (js_ploadstring(state_, "[script]", source.c_str()) != 0) {
        return ErrorAtTop();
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
    if (js_ploadstring(state_, "[script]", source.c_str()) != 0) {
        return ErrorAtTop();
    }
    js_pushundefined(state_);
    if (js_pcall(state_, 0) != 0) {
        return ErrorAtTop();
    }
    js_pop(state_, 1);
    js_gc(state_, 0);
    return {};
}

std::string CheckSyntax(const std::string& source)
{
    ScriptState scratch;
    return scratch.Compile(source);
}

} // namespace jsengine

// Feeds arbitrary text to the script engine's syntax check, in a state of its
// own and in one state kept across inputs as a document's context is: the
// kept state must stay within its memory bound however many texts it sees.
#include <jsengine/ScriptState.h>
#include <js/JavaScriptSlots.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static jsengine::ScriptState kept;
    const std::string text(reinterpret_cast<const char*>(data), size);
    jsengine::CheckSyntax(text);
    kept.Compile(text);
    if (kept.BytesInUse() > jsapi::kMaxStateMemory) {
        std::abort();
    }
    return 0;
}

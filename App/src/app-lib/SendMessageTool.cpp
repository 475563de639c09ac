// The message-sending action. This system has no window handles that
// another process could name, so a given handle never names a window and
// the action ends with the "incorrect" problem.
#include <app-lib/AppExecOptions.h>

#include <iostream>

namespace {

// E_INVALIDARG; a process leaves with its low byte.
constexpr uint32_t kInvalidArgument = 0x80070057u;

bool WindowExists(uint32_t handle)
{
    return false;
}

} // namespace

int SendMessageTool(const AppExecOptions& options)
{
    const char* problem = nullptr;
    if (!options.Has("sm-hwnd")) {
        problem = "\"sm-hwnd\" param is missing!";
    } else if (!options.Has("sm-msg")) {
        problem = "\"sm-msg\" param is missing!";
    } else if (const uint32_t handle = options.GetUInt("sm-hwnd"); handle == 0 || !WindowExists(handle)) {
        problem = "\"sm-msg\" param is incorrect!";
    }
    if (options.ConsoleAttached()) {
        std::cout << problem << std::endl;
    }
    return static_cast<int>(kInvalidArgument & 0xFFu);
}

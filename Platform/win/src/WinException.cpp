#include "win/WinException.h"

#include <cstring>

namespace WinCommon {

std::string GetSystemErrorMessage(int code)
{
    char buffer[256] = {};
    // The GNU strerror_r returns its text, which may not be the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    const std::string number = std::to_string(code);
    if (text == nullptr || *text == '\0' || std::strncmp(text, "Unknown error", 13) == 0) {
        return number;
    }
    return text;
}

} // namespace WinCommon

/*
 * Turns error codes into text: errno values through the C library, Win32 codes and HRESULTs
 * through fixed tables searched from the top. An unknown errno or Win32 code comes back as its
 * decimal number, but an unknown HRESULT gives an empty string, so a caller of that lookup must
 * cope with having no text. The table texts keep their closing CR LF, which the errno texts do not
 * have.
 */
#include "win/WinException.h"

#include <cstring>

namespace WinCommon {

std::string GetSystemErrorMessage(int code)
{
    char buffer[256] = {};
    // The GNU strerror_r returns its text, which may not be the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    const std::string number = std::to_string(code);
    // glibc answers an unknown code with "Unknown error" and the number. Comparing just the first
    // 13 characters matches it whatever number follows, and the bare number is returned instead.
    if (text == nullptr || *text == '\0' || std::strncmp(text, "Unknown error", 13) == 0) {
        return number;
    }
    return text;
}

std::string GetWin32ErrorMessage(uint32_t code)
{
    // The system's texts of the codes this suite raises, as the Windows
    // message table gives them in US English.
    struct Text {
        uint32_t code;
        const char* text;
    };
    static constexpr Text kTexts[] = {
        {1, "Incorrect function.\r\n"},
        {2, "The system cannot find the file specified.\r\n"},
        {3, "The system cannot find the path specified.\r\n"},
        {5, "Access is denied.\r\n"},
        {6, "The handle is invalid.\r\n"},
        {8, "Not enough memory resources are available to process this command.\r\n"},
        {31, "A device attached to the system is not functioning.\r\n"},
        {87, "The parameter is incorrect.\r\n"},
        {122, "The data area passed to a system call is too small.\r\n"},
        {183, "Cannot create a file when that file already exists.\r\n"},
        {206, "The filename or extension is too long.\r\n"},
        {1168, "Element not found.\r\n"},
    };
    for (const Text& entry : kTexts) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return std::to_string(code);
}

std::string GetHresultMessage(uint32_t hr)
{
    struct Text {
        // Unsigned, so that codes with the top bit set fit without a narrowing conversion, which
        // the braces below would not allow.
        uint32_t hr;
        const char* text;
    };
    static constexpr Text kTexts[] = {
        {0x80004001, "Not implemented\r\n"},
        {0x80004003, "Invalid pointer\r\n"},
        {0x80004005, "Unspecified error\r\n"},
        {0x8000FFFF, "Catastrophic failure\r\n"},
        {0x80040154, "Class not registered\r\n"},
        {0x80070005, "Access is denied.\r\n"},
        {0x8007000E, "Not enough memory resources are available to complete this operation.\r\n"},
        {0x80070057, "The parameter is incorrect.\r\n"},
        {0x800704C7, "The operation was canceled by the user.\r\n"},
    };
    for (const Text& entry : kTexts) {
        if (entry.hr == hr) {
            return entry.text;
        }
    }
    return {};
}

} // namespace WinCommon

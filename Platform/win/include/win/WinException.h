// The exceptions of the single-instance layer: a failure with a message,
// and a system failure that carries the error number and its text. Both
// keep the place that threw them (function, file, line).
#pragma once
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace WinCommon {

// The text of a system error number; the decimal number when the system
// has no text for it.
std::string GetSystemErrorMessage(int code);

// The text of a Windows error code the suite raises: "0" for 0, the US
// English system text (with its line end) for the codes of our table, else
// the code in decimal.
std::string GetWin32ErrorMessage(uint32_t code);

// The US English system text (with its line end) of an HRESULT the suite
// reports; empty for one our table does not hold.
std::string GetHresultMessage(uint32_t hr);

// Marks a WinException that carries a Windows error code, not an errno.
struct Win32Code {
    uint32_t code;
};

class Exception : public std::exception {
public:
    Exception(std::string message, const char* function, const char* file, int line)
        : message_(std::move(message)), function_(function), file_(file), line_(line)
    {
    }
    const char* what() const noexcept override { return message_.c_str(); }

    const std::string& Message() const { return message_; }
    // The system error number, when the failure has one.
    std::optional<int> SystemError() const { return systemError_; }
    const char* Function() const { return function_; }
    const char* File() const { return file_; }
    int Line() const { return line_; }

protected:
    std::string message_;
    std::optional<int> systemError_;
    const char* function_;
    const char* file_;
    int line_;
};

class WinException : public Exception {
public:
    WinException(int code, const char* function, const char* file, int line)
        : Exception(GetSystemErrorMessage(code), function, file, line)
    {
        systemError_ = code;
    }
    // A system error whose message says what was being done.
    WinException(int code, const std::string& doing, const char* function, const char* file, int line)
        : Exception(doing + ": " + GetSystemErrorMessage(code), function, file, line)
    {
        systemError_ = code;
    }
    // A Windows error code and its text (GetWin32ErrorMessage).
    WinException(Win32Code error, const char* function, const char* file, int line)
        : Exception(GetWin32ErrorMessage(error.code), function, file, line)
    {
        systemError_ = static_cast<int>(error.code);
    }
    int Code() const { return *systemError_; }
};

} // namespace WinCommon

#define WINCOMMON_THROW(message) throw ::WinCommon::Exception((message), __PRETTY_FUNCTION__, __FILE__, __LINE__)
#define WINCOMMON_THROW_WIN32(code)                                                                                    \
    throw ::WinCommon::WinException(::WinCommon::Win32Code{static_cast<uint32_t>(code)}, __PRETTY_FUNCTION__,          \
        __FILE__, __LINE__)
#define WINCOMMON_THROW_SYSTEM(code, doing)                                                                            \
    throw ::WinCommon::WinException((code), (doing), __PRETTY_FUNCTION__, __FILE__, __LINE__)

// One log line of the module: collects its text and hands it, with its
// level and place, to the module's "Logger" client when it goes out of
// scope. Logging never fails an operation: without a usable logger the line
// is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Docgraph {

class LogRecord {
public:
    // Levels the module writes.
    enum Level : int32_t { kFailure = 1, kInformation = 3 };

    LogRecord(int32_t level, int32_t line, const char* function) noexcept
        : level_(level), line_(line), function_(function)
    {
    }
    ~LogRecord();
    LogRecord(const LogRecord&) = delete;
    LogRecord& operator=(const LogRecord&) = delete;

    LogRecord& operator<<(std::u16string_view text);
    // UTF-8 text, such as an exception's message.
    LogRecord& operator<<(std::string_view text);
    LogRecord& operator<<(const char* text) { return *this << std::string_view(text); }

private:
    int32_t level_;
    int32_t line_;
    const char* function_;
    std::u16string text_;
};

} // namespace Docgraph

#define DOCGRAPH_LOG(level, function) ::Docgraph::LogRecord(::Docgraph::LogRecord::level, __LINE__, function)

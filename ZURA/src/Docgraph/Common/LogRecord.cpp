#include "Common/LogRecord.h"

#include <support-proxy/LoggerClient.h>

#include "base/CoreStrings.h"

namespace Docgraph {

namespace {
// The place every line of the document entries names.
constexpr const char* kSourceFile = "DocumentEntries.cpp";
} // namespace

LogRecord::~LogRecord()
{
    try {
        // The client asks for "Logger" once per module (other threads wait
        // for that answer) and checks the level on every line.
        LoggerClient::Instance().Log(text_, level_, kSourceFile, line_, function_);
    } catch (...) {
        // A line that cannot be written is dropped.
    }
}

LogRecord& LogRecord::operator<<(std::u16string_view text)
{
    text_.append(text);
    return *this;
}

LogRecord& LogRecord::operator<<(std::string_view text)
{
    text_ += Core::Utf8ToWString(std::string(text));
    return *this;
}

} // namespace Docgraph

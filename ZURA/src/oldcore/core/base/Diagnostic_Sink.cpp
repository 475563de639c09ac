/*
 * Strips a leading "Message: " and everything from the first newline on off an exception's text;
 * text without that prefix is returned whole.
 */
#include "base/Diagnostic_Sink.h"

namespace Core {

std::string DiagnosticMessage(const std::exception& error)
{
    std::string text = error.what();
    static constexpr char kPrefix[] = "Message: ";
    if (text.rfind(kPrefix, 0) != 0)
        return text;
    const size_t end = text.find('\n');
    return text.substr(sizeof kPrefix - 1, end == std::string::npos ? std::string::npos : end - (sizeof kPrefix - 1));
}

} // namespace Core

/*
 * Turns an event handler's failure into one failure-level log line, with a fixed wording when no
 * exception object is given; building the text and logging it share one try block, so nothing
 * thrown reaches the caller.
 */
#include <service-common/EventSubscription.h>

#include <support-proxy/LoggerClient.h>

#include <platform/IgnoreError.h>

#include <string>

namespace SOEvent::detail {

void ReportHandlerFailure(const std::exception* error) noexcept
{
    try {
        const std::string text =
            std::string("An event handler failed: ") + (error != nullptr ? error->what() : "an unknown exception");
        LoggerClient::Instance().Log(text.c_str(), LoggerClient::kFailure, __FILE__, __LINE__, __func__);
    } catch (...) {
        platform::IgnoreError("nothing is left to report a failing log line through");
    }
}

} // namespace SOEvent::detail

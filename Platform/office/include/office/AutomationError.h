// office::AutomationError: a call into the office application that failed:
// the application answered with an error, did not answer in time, or is no
// longer running. The automation objects raise it; their callers catch it
// inside the operation that made the call.
#pragma once

#include <stdexcept>
#include <string>

namespace office {

class AutomationError : public std::runtime_error {
public:
    explicit AutomationError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace office

// The support-library services this module uses: the logger client and the
// locale manager's translation. Everything in the module logs and translates
// through these few calls, so that the clients behind them can be exchanged
// in one place.
#pragma once
#include <service-common/ServiceObjectException.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace jobrunner {

// Log levels of the "Logger" service.
enum LogLevel : int32_t {
    kLogFailure = 1,
    kLogError = 2,
    kLogInformation = 3,
    kLogVerbose = 4,
};

// True when a "Logger" is held and writes lines of this level.
bool IsLogEnabled(int32_t level);

// Hand one line to the "Logger" when one is held, whatever its level. A
// failing status of the logger is raised.
void LogWrite(std::string_view text, int32_t level, const char* file, int32_t line, const char* function);
void LogWrite(std::u16string_view text, int32_t level, const char* file, int32_t line, const char* function);

// Writes the exception's message with its own place, when the level is
// enabled. A failing status of the logger is raised.
void LogException(const ServiceObjectException& error, int32_t level);

// The locale manager's translation of a text shown to the user; the text
// itself when there is no translation. A failing locale manager is raised.
std::u16string Translate(std::u16string_view text);

} // namespace jobrunner

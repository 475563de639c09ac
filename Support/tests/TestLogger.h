// The test "Logger" module (modules/TestLogger.cpp) as tests use it.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sotest {

// Registers the test logger as "Logger" (one shared object, once per
// process) and gives it.
SODetails::BasicServiceObjectPtr ServeTestLogger();

// Takes the lines the logger has kept so far, "<level>|<function>|<text>".
std::vector<std::string> TakeLoggedLines(ServiceObject* logger);

// Makes the logger's writing entries fail with `code` (0: succeed again).
int32_t FailLoggerWrites(ServiceObject* logger, int32_t code);

} // namespace sotest

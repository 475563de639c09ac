// The "Logger" service: the entries of its interface and the place record
// every line carries. Our logger module offers it as "ConsoleLogger" (lines to
// stderr) and "FileLogger" (lines to a file); a program names one of them
// "Logger" with ServiceProviderRegService.
//
// Levels: 1 critical errors and caught exceptions, 2 errors the program
// survives, 3 progress, 4 detail. A line is written when its level is at most
// the logger's level; level 0 writes nothing. A console logger given a file
// (SetFile) writes every line there and on stderr only those at level 2,
// or every line at level 4.
#pragma once
#include <platform/abi.h>

#include <cstdint>

struct ServiceObject;

// Where a line comes from.
struct LogPlace {
    const char* file;
    int32_t line;
    const char* function;
};

namespace logger_abi {

// Its entries are listed in support-proxy/LoggerSlots.h.
constexpr int32_t kMaxLevel = 4;
// Levels a new logger starts with.
constexpr int32_t kConsoleDefaultLevel = 2;
constexpr int32_t kFileDefaultLevel = 3;

} // namespace logger_abi

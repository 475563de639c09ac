// The "Logger" service: the entries of its interface and the place record
// every line carries. Our logger module offers it as "ConsoleLogger" (lines to
// stderr) and "FileLogger" (lines to a file); a program names one of them
// "Logger" with ServiceProviderRegService.
//
// Levels: 1 critical errors and caught exceptions, 2 errors the program
// survives, 3 progress, 4 detail. A line is written when its level is at most
// the logger's level; level 0 writes nothing. A console logger given a file
// (kSetFile) writes every line there and on stderr only those at level 2,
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

// Entries of the "Logger" interface, counted from 0.
enum Entry : uint32_t {
    kLogNarrow = 0,       // (text in the ANSI code page, level, place)
    kLogWide = 1,         // (UTF-16 text, level, place)
    kLogSystemError = 2,  // (system error code, place): a line at level 2
    kLogHResult = 3,      // (HRESULT, place): a line at level 2
    kGetLevel = 4,        // (out level)
    kSetLevel = 5,        // (level 0..4)
    kSetFile = 6,         // (UTF-16 path, or null/empty to stop writing to a file)
};

using LogNarrowFn = int32_t(SL_STDCALL*)(ServiceObject* self, const char* text, int32_t level, const LogPlace* place);
using LogWideFn = int32_t(SL_STDCALL*)(ServiceObject* self, const char16_t* text, int32_t level,
    const LogPlace* place);
using LogSystemErrorFn = int32_t(SL_STDCALL*)(ServiceObject* self, uint32_t code, const LogPlace* place);
using LogHResultFn = int32_t(SL_STDCALL*)(ServiceObject* self, int32_t result, const LogPlace* place);
using GetLevelFn = int32_t(SL_STDCALL*)(ServiceObject* self, int32_t* level);
using SetLevelFn = int32_t(SL_STDCALL*)(ServiceObject* self, int32_t level);
using SetFileFn = int32_t(SL_STDCALL*)(ServiceObject* self, const char16_t* path);

constexpr int32_t kMaxLevel = 4;
// Levels a new logger starts with.
constexpr int32_t kConsoleDefaultLevel = 2;
constexpr int32_t kFileDefaultLevel = 3;

} // namespace logger_abi

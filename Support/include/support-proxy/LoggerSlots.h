// The entries of the "Logger" interface: X(slot, Name, kind, (parameters
// after the object)). LogNarrow takes text in the ANSI code page, LogWide
// UTF-16 text; LogSystemError (a system error code) and LogHResult write a
// line at level 2; SetLevel takes a level 0..kMaxLevel; SetFile takes a
// UTF-16 path, or null or empty to stop writing to a file.
#pragma once
#include <logger/LoggerService.h>

#include <service-common/SlotLists.h>

#include <cstdint>

#define LOGGER_SLOTS(X)                                                                                                \
    X(0, LogNarrow, ENTRY, (const char* text, int32_t level, const LogPlace* place))                                   \
    X(1, LogWide, ENTRY, (const char16_t* text, int32_t level, const LogPlace* place))                                 \
    X(2, LogSystemError, ENTRY, (uint32_t code, const LogPlace* place))                                                \
    X(3, LogHResult, ENTRY, (int32_t result, const LogPlace* place))                                                   \
    X(4, GetLevel, ENTRY, (int32_t * level))                                                                           \
    X(5, SetLevel, ENTRY, (int32_t level))                                                                             \
    X(6, SetFile, ENTRY, (const char16_t* path))

namespace logger_abi {
SO_DECLARE_SLOTS("Logger", LOGGER_SLOTS)
} // namespace logger_abi

// faultcatch: the crash handler. After SetHandler, SIGSEGV, SIGBUS, SIGILL,
// SIGFPE and SIGABRT write "<title>: fatal signal N" and a backtrace to
// standard error and to the log file named with SetLogFile (when one is),
// then the default action is restored and the signal raised again, so the
// process ends as it would have without the handler.
#pragma once
#include <platform/abi.h>

#include <cstdint>

// Installs the handlers with the UTF-16 title. 0; 3 for a null title.
// Calling it again replaces the title.
int32_t SetHandler(const char16_t* title);

// The log file the report is appended to beside standard error (UTF-8 path;
// null or empty: none). The file is opened here, not in the handler. 0, or
// the errno of a failed open.
int32_t SetLogFile(const char* path);

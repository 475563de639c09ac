// charsetkit: code-page and UTF conversions.
//
// Every function has the form (source, source length in units, destination
// or null, in/out length in units) and returns 0 on success:
// - destination null: *length receives the number of units the result needs;
// - destination given: *length is its capacity on entry and the number of
//   units written on return; a capacity too small is an error
//   (SL_CONV_BUFFER_TOO_SMALL): nothing is written and *length receives the
//   number of units needed.
// No terminator is written or counted. A non-zero result is a failure; on
// failure the destination is left untouched.
// UTF-8 and UTF-16 are strict: overlong forms, encoded surrogates, values
// above U+10FFFF, truncated sequences and lone surrogates are invalid input.
// The "ANSI code page" is Windows-1252 with its five undefined bytes mapped
// to U+0081, U+008D, U+008F, U+0090 and U+009D, so every byte round-trips.
// A character the ANSI code page cannot hold becomes '?', as the system's
// own converters do; that is not an error.
#pragma once
#include <platform/abi.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h> // char16_t for C callers
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SL_CONV_OK = 0,
    SL_CONV_BAD_ARGUMENT = 3,     // null source with a non-zero length, null length
    SL_CONV_INVALID_INPUT = 5,    // malformed UTF-8 / UTF-16 (lone surrogate, overlong, ...)
    SL_CONV_BUFFER_TOO_SMALL = 8, // destination capacity smaller than the result
};

SL_EXPORT int32_t SL_STDCALL SLConvertACPToUnicode(const char* source, uint32_t length,
    char16_t* destination, uint32_t* destinationLength);
SL_EXPORT int32_t SL_STDCALL SLConvertUnicodeToACP(const char16_t* source, uint32_t length,
    char* destination, uint32_t* destinationLength);
SL_EXPORT int32_t SL_STDCALL SLConvertUTF8ToUTF16(const char* source, uint32_t length,
    char16_t* destination, uint32_t* destinationLength);
SL_EXPORT int32_t SL_STDCALL SLConvertUTF16ToUTF8(const char16_t* source, uint32_t length,
    char* destination, uint32_t* destinationLength);

#ifdef __cplusplus
}
#endif

// brand: the product's identity texts, linked by programs that need them
// before (or without) the service provider. The texts are fixed when the
// product is built and stay valid for the life of the process.
#pragma once
#include <platform/abi.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h> // char16_t for C callers
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Sets *name to the zero-terminated UTF-16 product name. 0, or 3 for null.
SL_EXPORT int32_t SL_STDCALL GetProductNameDll(const char16_t** name);
// Sets *path to the zero-terminated UTF-16 relative path under which the
// product keeps its settings (the first element names the product's settings
// folder). 0, or 3 for null.
SL_EXPORT int32_t SL_STDCALL GetDefaultSettingsRelativePathDll(const char16_t** path);

#ifdef __cplusplus
}
#endif

// Calling convention and symbol export for records and functions that cross
// library boundaries.
#pragma once

// The stdcall convention has no meaning on x86-64; the macro stays so that
// declarations read like the interfaces they mirror.
#define SL_STDCALL

// Marks a function a shared library exports. Libraries are built with hidden
// visibility, so only what carries this macro is visible.
#define SL_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define SL_EXTERN_C extern "C"
#else
#define SL_EXTERN_C
#endif

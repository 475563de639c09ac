/* A shared library that is no service module: neither export. */
#include <platform/abi.h>

SL_EXPORT int PlainHelper(void) { return 1; }

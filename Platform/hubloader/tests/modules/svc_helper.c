/* A plain library that a module of the same folder needs; it is found only
   when the provider takes modules' libraries from the modules root. */
#include <platform/abi.h>

SL_EXPORT const char* HelperInterfaceName(void) { return "HelperInterface"; }

/* The two entries every module exports, declared once for both sides: the
 * loader calls them through the addresses it looks up, and the service
 * framework defines them in each module, so that a call has the type of the
 * function it reaches. */
#pragma once

#include <platform/abi.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct ServiceObject;

/* One pair of ReflectServiceObjectInfo's answer: a registration's atom (-1
 * for a name nobody has looked up yet) and its service name. */
struct ServiceObjectInfoPair {
    int32_t atom;
    const char* name;
};

/* ReflectServiceObjectInfo: the module's (atom, name) pairs. */
typedef int32_t(SL_STDCALL* ReflectServiceObjectInfoFn)(struct ServiceObjectInfoPair** pairs, int32_t* count);
/* CreateServiceObject: a new object for the atom, with one reference for
 * the caller. */
typedef int32_t(SL_STDCALL* CreateServiceObjectFn)(int32_t atom, struct ServiceObject** object);

#ifdef __cplusplus
}
#endif

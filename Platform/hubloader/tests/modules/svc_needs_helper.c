/* Offers HelperService, whose objects take their interface name from
   libsvc_helper.so; built without a run path to that library. */
#include "test_object.h"

const char* HelperInterfaceName(void);

static TestPair g_pairs[] = {{-1, "HelperService"}, {0, NULL}};

SL_EXPORT int32_t ReflectServiceObjectInfo(TestPair** pairs, int32_t* count)
{
    if (!pairs || !count) return 3;
    *pairs = g_pairs;
    *count = 1;
    return 0;
}

SL_EXPORT int32_t CreateServiceObject(int32_t atom, TestObject** object)
{
    if (atom == 0 || !object) return 3;
    if (atom != TestAtom("HelperService")) return 0x10005;
    *object = TestObjectNew(HelperInterfaceName());
    return *object ? 0 : 4;
}

/* Registers nothing. */
#include "test_object.h"

SL_EXPORT int32_t ReflectServiceObjectInfo(TestPair** pairs, int32_t* count)
{
    if (!pairs || !count) return 3;
    *pairs = NULL;
    *count = 0;
    /* Answers 0x10007 instead of 0, although both outputs are set to an empty list. */
    return 0x10007;
}

SL_EXPORT int32_t CreateServiceObject(int32_t atom, TestObject** object)
{
    return (atom == 0 || !object) ? 3 : 0x10005;
}

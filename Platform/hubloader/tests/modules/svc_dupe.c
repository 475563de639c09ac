/* Offers a name svc_alpha.so offers too; it sorts later, so it is not used. */
#include "test_object.h"

static TestPair g_pairs[] = {{-1, "AlphaService"}, {-1, "DupeService"}, {0, NULL}};

SL_EXPORT int32_t ReflectServiceObjectInfo(TestPair** pairs, int32_t* count)
{
    if (!pairs || !count) return 3;
    *pairs = g_pairs;
    *count = 2;
    return 0;
}

SL_EXPORT int32_t CreateServiceObject(int32_t atom, TestObject** object)
{
    if (atom == 0 || !object) return 3;
    if (atom != TestAtom("AlphaService") && atom != TestAtom("DupeService")) return 0x10005;
    *object = TestObjectNew("DupeInterface");
    return *object ? 0 : 4;
}

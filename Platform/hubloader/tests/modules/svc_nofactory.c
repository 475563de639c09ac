/* Lists a service but exports no CreateServiceObject. */
#include "test_object.h"

static TestPair g_pairs[] = {{-1, "OrphanService"}, {0, NULL}};

SL_EXPORT int32_t ReflectServiceObjectInfo(TestPair** pairs, int32_t* count)
{
    if (!pairs || !count) return 3;
    *pairs = g_pairs;
    *count = 1;
    return 0;
}

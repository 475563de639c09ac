/* Offers AlphaService and BetaService, and GammaService without a factory. */
#include "test_object.h"

/* The closing {0, NULL} is not part of the count of 3 reported below, so a new entry must raise
   that number as well. */
static TestPair g_pairs[] = {
    {-1, "GammaService"}, {-1, "BetaService"}, {-1, "AlphaService"}, {0, NULL}};

SL_EXPORT int32_t ReflectServiceObjectInfo(TestPair** pairs, int32_t* count)
{
    if (!pairs || !count) return 3;
    *pairs = g_pairs;
    *count = 3;
    return 0;
}

/* GammaService is listed but refused with 0x10006; an atom not listed gives 0x10005, and a failed
   allocation 4. */
SL_EXPORT int32_t CreateServiceObject(int32_t atom, TestObject** object)
{
    if (atom == 0 || !object) return 3;
    const char* interfaceName = NULL;
    if (atom == TestAtom("AlphaService")) interfaceName = "AlphaInterface";
    else if (atom == TestAtom("BetaService")) interfaceName = "BetaInterface";
    else if (atom == TestAtom("GammaService")) return 0x10006;
    else return 0x10005;
    *object = TestObjectNew(interfaceName);
    return *object ? 0 : 4;
}

/* A minimal service object for the provider's test modules, written by hand
   in C: the common words every record starts with, a reference count and a
   hook the tests set to watch objects die. */
#pragma once
#include <atom/atom.h>
#include <platform/abi.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>

typedef struct TestObject TestObject;
typedef int32_t (*TestRefFn)(TestObject* self);

struct TestObject {
    uint32_t interfaceId;
    uint32_t tableSize;
    const char* interfaceName;
    TestRefFn AddRef;
    TestRefFn Release;
    TestRefFn GetRefCount;
    void* unused[3]; /* GetWeakReference, GetLastError, InvokeMethod */
    uint32_t endMarker;
    uint32_t typeId;
    atomic_int references;
};

typedef struct {
    int32_t atom;
    const char* name;
} TestPair;

typedef void (*TestDeathHook)(const char* interfaceName);
static TestDeathHook g_deathHook;

static int32_t TestAddRef(TestObject* self) { return atomic_fetch_add(&self->references, 1) + 1; }
static int32_t TestGetRefCount(TestObject* self) { return atomic_load(&self->references); }
static int32_t TestRelease(TestObject* self)
{
    const int32_t left = atomic_fetch_sub(&self->references, 1) - 1;
    if (left > 0) return left;
    if (g_deathHook) g_deathHook(self->interfaceName);
    free(self);
    return 0;
}

static inline TestObject* TestObjectNew(const char* interfaceName)
{
    TestObject* object = (TestObject*)calloc(1, sizeof(TestObject));
    if (!object) return NULL;
    object->interfaceName = interfaceName;
    object->AddRef = TestAddRef;
    object->Release = TestRelease;
    object->GetRefCount = TestGetRefCount;
    object->endMarker = 0x54464F45;
    atomic_init(&object->references, 1);
    return object;
}

/* Lets a test watch objects of this module die. */
SL_EXPORT void TestSetDeathHook(TestDeathHook hook) { g_deathHook = hook; }

static inline int32_t TestAtom(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

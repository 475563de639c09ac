// The singleton storage is process-wide and its clean-up is final, so each
// life cycle runs in one test, in order (CTest runs every test in a process
// of its own).
#include <atom/atom.h>

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_events;

struct Counter {
    int value;
    int createdWith;
};

void SL_STDCALL CreateA(void* data)
{
    auto* c = static_cast<Counter*>(data);
    g_events.push_back("create A, zeroed=" + std::to_string(c->value == 0));
    c->value = 42;
}
void SL_STDCALL DestroyA(void* data)
{
    // The storage is already closed while blocks are torn down.
    g_events.push_back("destroy A " + std::to_string(static_cast<Counter*>(data)->value) +
        " available=" + std::to_string(IsSingletonStaticDataStorageAvailable()));
}
void SL_STDCALL CreateB(void*) { g_events.push_back("create B"); }
void SL_STDCALL DestroyB(void*) { g_events.push_back("destroy B"); }

TEST(SingletonStorage, LifeCycle)
{
    EXPECT_EQ(IsSingletonStaticDataStorageAvailable(), 0);

    void* data = nullptr;
    EXPECT_EQ(GetSingletonStaticData(-1, 8, &data), SL_ATOM_NOT_FOUND);
    EXPECT_EQ(GetSingletonStaticData(-1, 8, nullptr), SL_ATOM_BAD_ARGUMENT);

    ASSERT_EQ(CreateSingletonStaticData(-1, 8, CreateA, DestroyA), 0);
    ASSERT_EQ(GetSingletonStaticData(-1, 8, &data), 0);
    EXPECT_EQ(static_cast<Counter*>(data)->value, 42);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % alignof(std::max_align_t), 0u);

    // Created once: a second Create of the same id and size changes nothing.
    EXPECT_EQ(CreateSingletonStaticData(-1, 8, CreateA, DestroyA), 0);
    void* again = nullptr;
    ASSERT_EQ(GetSingletonStaticData(-1, 8, &again), 0);
    EXPECT_EQ(again, data);

    // The id is bound to its size; sizes below 1 are never acceptable.
    EXPECT_EQ(GetSingletonStaticData(-1, 12, &again), SL_ATOM_INCORRECT_ID);
    EXPECT_EQ(CreateSingletonStaticData(-1, 12, nullptr, nullptr), SL_ATOM_INCORRECT_ID);
    EXPECT_EQ(CreateSingletonStaticData(0x49584554, 0, nullptr, nullptr), SL_ATOM_INCORRECT_ID);
    EXPECT_EQ(GetSingletonStaticData(0x49584554, -4, &again), SL_ATOM_INCORRECT_ID);

    ASSERT_EQ(CreateSingletonStaticData(0x49584554, 64, CreateB, DestroyB), 0);
    // Null callbacks are allowed.
    ASSERT_EQ(CreateSingletonStaticData(0x6974704F, 4, nullptr, nullptr), 0);

    EXPECT_EQ(ClearSingletonStaticDataStorage(), 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{"create A, zeroed=1", "create B", "destroy B",
                            "destroy A 42 available=1"}));

    EXPECT_NE(IsSingletonStaticDataStorageAvailable(), 0);
    EXPECT_EQ(GetSingletonStaticData(-1, 8, &again), SL_ATOM_STORAGE_DESTROYED);
    EXPECT_EQ(CreateSingletonStaticData(7, 4, CreateB, nullptr), SL_ATOM_STORAGE_DESTROYED);
    EXPECT_EQ(CleanupSingletonStaticDataStorage(), SL_ATOM_STORAGE_DESTROYED);
    EXPECT_EQ(g_events.size(), 4u) << "nothing ran after the clean-up";
}

} // namespace

namespace {

std::vector<std::string> g_destroyed;
void RecordDestroyed(const char* name) { g_destroyed.push_back(name); }

using MakeBlockFn = int32_t (*)(int32_t id, void (*report)(const char*), const char* name);

void* LoadBlockLibrary(const char* file)
{
    return dlopen((std::string(ATOM_BLOCKS_DIR "/") + file).c_str(), RTLD_NOW | RTLD_LOCAL);
}

bool Loaded(const char* file)
{
    void* handle = dlopen((std::string(ATOM_BLOCKS_DIR "/") + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

} // namespace

// A block whose destroy callback lives in a library that has been unloaded
// since is freed without the callback; blocks of libraries still loaded are
// destroyed as usual.
TEST(SingletonStorage, ClearAfterTheCreatorOfABlockWasUnloaded)
{
    void* one = LoadBlockLibrary("atom_block_one.so");
    void* two = LoadBlockLibrary("atom_block_two.so");
    ASSERT_TRUE(one && two) << dlerror();
    auto makeOne = reinterpret_cast<MakeBlockFn>(dlsym(one, "MakeBlock"));
    auto makeTwo = reinterpret_cast<MakeBlockFn>(dlsym(two, "MakeBlock"));
    ASSERT_TRUE(makeOne && makeTwo);
    ASSERT_EQ(makeOne(101, RecordDestroyed, "made by one"), 0);
    ASSERT_EQ(makeTwo(102, RecordDestroyed, "made by two"), 0);
    ASSERT_EQ(CreateSingletonStaticData(103, 8, nullptr, DestroyB), 0);

    dlclose(one);
    ASSERT_FALSE(Loaded("atom_block_one.so"));
    g_events.clear();
    EXPECT_EQ(ClearSingletonStaticDataStorage(), 0);
    EXPECT_EQ(g_destroyed, std::vector<std::string>{"made by two"});
    EXPECT_EQ(g_events, std::vector<std::string>{"destroy B"});
    dlclose(two);
}

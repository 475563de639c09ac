// The bitmap store and the "BitmapCache" service. Any service object stands
// for a bitmap here: the store only counts uses and holds references.
#include <services/BitmapCache.h>

#include <service-common/ServiceObject.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using platform_services::BitmapCache;
using Ptr = SODetails::BasicServiceObjectPtr;

// Entries are plain function pointers, so the object is passed to its own function as the first
// argument.
int32_t References(ServiceObject* object)
{
    return object->GetRefCount(object);
}

// Follows one id through its life, checking two separate counts: the uses the store counts per id,
// and the references on the object itself.
TEST(BitmapCache, AddGetReleaseAndRemoveKeepUsesAndReferences)
{
    BitmapCache cache;
    Ptr bitmap = sotest::Service("LocaleManager");
    ASSERT_TRUE(bitmap);
    int32_t id = 0;
    ASSERT_EQ(cache.Add(bitmap.get(), &id), SO_OK);
    EXPECT_GT(id, 0);
    EXPECT_EQ(cache.UseCount(id), 1);
    // One reference is the test's own pointer, the other the store's.
    EXPECT_EQ(References(bitmap.get()), 2);
    EXPECT_EQ(cache.Release(id), SO_OK);
    // Add counted one use and the first Release ended it. The id is still held with zero uses,
    // hence SO_BAD_PARAMETER and not the SO_NOT_FOUND of an unknown id.
    EXPECT_EQ(cache.Release(id), SO_BAD_PARAMETER) << "no use left to end";

    Ptr got;
    ASSERT_EQ(cache.Get(id, got.Receive()), SO_OK);
    EXPECT_EQ(got.get(), bitmap.get());
    // Get starts a new use, 0 to 1, and adds the getter's reference, which makes three.
    EXPECT_EQ(cache.UseCount(id), 1);
    EXPECT_EQ(References(bitmap.get()), 3);

    // Removing drops the store's reference; the getter keeps its own.
    ASSERT_EQ(cache.Remove(id), SO_OK);
    EXPECT_EQ(References(bitmap.get()), 2);
    Ptr after;
    EXPECT_EQ(cache.Get(id, after.Receive()), SO_NOT_FOUND);
    EXPECT_FALSE(after);
    EXPECT_EQ(cache.Release(id), SO_NOT_FOUND);
    EXPECT_EQ(cache.Remove(id), SO_NOT_FOUND);
    // -1 marks an unknown id, as 0 is a valid count for a held bitmap without uses.
    EXPECT_EQ(cache.UseCount(id), -1);

    // Ids are not reused while held, and null arguments are refused.
    int32_t second = 0;
    int32_t third = 0;
    ASSERT_EQ(cache.Add(bitmap.get(), &second), SO_OK);
    ASSERT_EQ(cache.Add(bitmap.get(), &third), SO_OK);
    // The same object added twice gets two ids and two places in the store.
    EXPECT_NE(second, third);
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ(cache.Add(nullptr, &id), SO_BAD_PARAMETER);
    EXPECT_EQ(cache.Add(bitmap.get(), nullptr), SO_BAD_PARAMETER);
    EXPECT_EQ(cache.Get(second, nullptr), SO_BAD_PARAMETER);
}

// Works through the entry table: 3 adds, 4 gets, 5 releases, 6 removes. What the first object
// adds, the second must find.
TEST(BitmapCache, EveryServiceObjectSharesTheProcessStore)
{
    using AddFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject*, int32_t*);
    using GetFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t, ServiceObject**);
    using IdFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t);
    Ptr first = sotest::Service("BitmapCache");
    Ptr second = sotest::Service("BitmapCache");
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->tableSize, 28u);
    Ptr bitmap = sotest::Service("LocaleManager");
    int32_t id = 0;
    ASSERT_EQ(SODetails::EntryAt<AddFn>(first.get(), 3)(first.get(), bitmap.get(), &id), SO_OK);
    // Ends the use that Add began; the bitmap must remain available to the second object all the
    // same.
    ASSERT_EQ(SODetails::EntryAt<IdFn>(first.get(), 5)(first.get(), id), SO_OK);
    Ptr got;
    ASSERT_EQ(SODetails::EntryAt<GetFn>(second.get(), 4)(second.get(), id, got.Receive()), SO_OK);
    EXPECT_EQ(got.get(), bitmap.get());
    ASSERT_EQ(SODetails::EntryAt<IdFn>(second.get(), 5)(second.get(), id), SO_OK);
    // Also clears the process-wide store for cases that run later in this process.
    ASSERT_EQ(SODetails::EntryAt<IdFn>(first.get(), 6)(first.get(), id), SO_OK);
    Ptr gone;
    EXPECT_EQ(SODetails::EntryAt<GetFn>(first.get(), 4)(first.get(), id, gone.Receive()), SO_NOT_FOUND);
    // The failed Get must leave its code to be read as the last error too.
    const sotest::LastError error = sotest::ReadLastError(first.get());
    EXPECT_EQ(error.code, SO_NOT_FOUND);
}

} // namespace

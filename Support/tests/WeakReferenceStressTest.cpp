// A weak reference's Lock racing the object's last Release: the Lock either
// gets a live object (which it then releases) or null, never a dead one, and
// after both the object is gone for good.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

using SODetails::WeakReferenceBlock;

TEST(ServiceObjectWeakReference, LockRacingTheLastRelease)
{
    constexpr int kRounds = 100000;
    std::barrier<> sync(3);
    ServiceObject* object = nullptr;
    WeakReferenceBlock* block = nullptr;
    std::atomic<int> lockWins{0};

    std::thread releaser([&] {
        for (int round = 0; round < kRounds; ++round) {
            sync.arrive_and_wait();
            object->Release(object);
            sync.arrive_and_wait();
        }
    });
    std::thread locker([&] {
        for (int round = 0; round < kRounds; ++round) {
            sync.arrive_and_wait();
            if (ServiceObject* locked = block->Lock(block)) {
                // The object must be alive and counted for us.
                EXPECT_GE(locked->GetRefCount(locked), 1);
                lockWins.fetch_add(1, std::memory_order_relaxed);
                locked->Release(locked);
            }
            sync.arrive_and_wait();
        }
    });

    for (int round = 0; round < kRounds; ++round) {
        object = sotest::Service("SOTestCounter").Detach();
        ASSERT_NE(nullptr, object);
        ASSERT_EQ(0, object->GetWeakReference(object, &block));
        sync.arrive_and_wait(); // go
        sync.arrive_and_wait(); // both done
        ASSERT_EQ(0, block->IsAlive(block));
        ASSERT_EQ(nullptr, block->Lock(block));
        ASSERT_EQ(0, block->Release(block));
    }
    releaser.join();
    locker.join();
    // Not asserted: the share of rounds the Lock wins depends on scheduling.
    RecordProperty("LockWins", lockWins.load());
}

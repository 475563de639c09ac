// Many threads using one module's objects at once: the first objects of a
// class, call by name, a weak block asked for at the same time, and last
// errors stored side by side.
#include "TestServices.h"
#include "TestSupport.h"

#include <service-common/ServiceObjectImpl.h>

#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <thread>
#include <vector>

using SODetails::BasicServiceObjectPtr;
using SODetails::WeakReferenceBlock;

TEST(ServiceObjectConcurrency, FirstObjectsCallsByNameAndLastErrorsFromManyThreads)
{
    constexpr int kThreads = 8;
    sotest::UseBuildModules();
    // The provider loads the module here; the classes are set up below.
    BasicServiceObjectPtr shared = sotest::Service("SOTestCounter");
    ASSERT_TRUE(shared);

    std::barrier<> start(kThreads);
    std::vector<WeakReferenceBlock*> blocks(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            BasicServiceObjectPtr ticker = sotest::Service("SOTestTicker");
            BasicServiceObjectPtr calculator = sotest::Service("SOTestCalculator");
            ASSERT_TRUE(ticker && calculator);
            int32_t echoed = 0;
            EXPECT_EQ(0, ticker->InvokeMethod(ticker.get(), "Echo", t, &echoed));
            EXPECT_EQ(t, echoed);
            int32_t sum = 0;
            EXPECT_EQ(0, calculator->InvokeMethod(calculator.get(), "Add", t, 1, &sum));
            EXPECT_EQ(t + 1, sum);

            EXPECT_EQ(0, shared->GetWeakReference(shared.get(), &blocks[t]));

            const int32_t code = 100 + t;
            EXPECT_EQ(code, calculator->InvokeMethod(calculator.get(), "Fail", code));
            EXPECT_EQ(code, sotest::ReadLastError(calculator.get()).code);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // One block per object, whoever asked first.
    EXPECT_EQ(1u, std::set<WeakReferenceBlock*>(blocks.begin(), blocks.end()).size());
    EXPECT_EQ(kThreads + 1, blocks[0]->GetRefCount(blocks[0]));
    for (WeakReferenceBlock* block : blocks) {
        block->Release(block);
    }
}

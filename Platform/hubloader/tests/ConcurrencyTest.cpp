// Many threads asking the provider at once, during its first scan: every
// request succeeds, and a single registered service is made exactly once.
#include <atom/atom.h>
#include <charsetkit/charsetkit.h>
#include <hubloader/hubloader.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Overlays the first words of a service object, so the order and types of these fields must match
// what modules put there.
struct Head {
    uint32_t interfaceId;
    uint32_t tableSize;
    const char* interfaceName;
    int32_t (*AddRef)(ServiceObject*);
    int32_t (*Release)(ServiceObject*);
};

TEST(HubloaderConcurrency, ParallelRequestsDuringTheFirstScan)
{
    std::u16string root;
    for (char c : std::string(TEST_MODULES_DIR)) root.push_back(static_cast<char16_t>(c));
    ASSERT_EQ(ServiceProviderSetModulesRootDirectory(root.c_str(), 0, 1, 1), 0);
    // Logger is a registered single service; AlphaService below is left unregistered, so the
    // threads mix both ways of finding a module.
    ASSERT_EQ(ServiceProviderRegService("Logger", "BetaService", "svc_alpha.so", "single", 0), 0);

    int32_t alpha = -1, logger = -1;
    SLGetAtomFromString("AlphaService", &alpha);
    SLGetAtomFromString("Logger", &logger);

    constexpr int kThreads = 8, kRounds = 100;
    std::vector<std::set<ServiceObject*>> singles(kThreads);
    std::atomic<int> failures{0};
    // Holds the threads back until all of them exist, so that their first requests meet in the
    // scan.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i) {
                ServiceObject* object = nullptr;
                uint32_t systemError = 0;
                // Thread 0 starts with Logger and thread 1 with AlphaService, then each
                // alternates.
                if (ServiceProviderGetServiceObject((i + t) % 2 ? alpha : logger, &object, &systemError) != 0) {
                    ++failures;
                    continue;
                }
                // Each thread fills its own set, so no lock is needed; they are merged after the
                // joins.
                if ((i + t) % 2 == 0) singles[t].insert(object);
                reinterpret_cast<Head*>(object)->Release(object);
            }
        });
    }
    go = true;
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    std::set<ServiceObject*> all;
    for (const auto& s : singles) all.insert(s.begin(), s.end());
    // One address across all threads means that every Logger request got the same object.
    EXPECT_EQ(all.size(), 1u);
    EXPECT_EQ(ServiceProviderCleanup(), 0);
}

} // namespace

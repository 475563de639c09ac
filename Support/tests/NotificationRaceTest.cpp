// A responder released while another thread sends: once the release has
// returned, its callback never runs again, and a callback that was running
// has finished.
#include "TestSupport.h"

#include <notification-service/NSEvent.h>
#include <service-common/ServiceProvider.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using SODetails::BasicServiceObjectPtr;
using SODetails::EntryAt;

namespace {

// Counters shared by the sending thread and the test's thread, one set per round. The test sets
// released only after Release has returned, so a callback that still sees it set counts itself in
// lateCalls, while running and calls let the test check that nothing is in progress or added
// afterwards.
struct Probe {
    std::atomic<bool> released{false};
    std::atomic<int> running{0};
    std::atomic<int> lateCalls{0};
    std::atomic<int> calls{0};
};

int32_t SL_STDCALL Observe(const NSCallbackArgs* args)
{
    auto* probe = static_cast<Probe*>(args->context);
    probe->running.fetch_add(1);
    if (probe->released.load()) {
        probe->lateCalls.fetch_add(1);
    }
    probe->calls.fetch_add(1);
    std::this_thread::yield();
    // Looked at a second time after the yield, to catch a release that returned while this
    // callback was still in progress.
    if (probe->released.load()) {
        probe->lateCalls.fetch_add(1);
    }
    probe->running.fetch_sub(1);
    return 0;
}

} // namespace

TEST(NotificationService, ReleaseRacingNotifyOnAnotherThread)
{
    sotest::UseBuildModules();
    BasicServiceObjectPtr signaler = SP::QueryServiceObject("NSSignaler");
    ASSERT_TRUE(signaler);
    auto notify = EntryAt<NSSignalerNotifyFn>(signaler.get(), 0);
    auto createResponder = EntryAt<NSSignalerCreateResponderFn>(signaler.get(), 1);
    constexpr int32_t kAtom = 4242;

    std::atomic<bool> stop{false};
    std::thread sender([&] {
        NSEvent event{kAtom, nullptr, nullptr};
        while (!stop.load()) {
            uint8_t handled = 0;
            notify(signaler.get(), &event, &handled);
        }
    });

    constexpr int kRounds = 2000;
    int totalCalls = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Lives on the stack for one round while the subscription holds its address as context, so
        // a callback after the release would touch a dead probe.
        Probe probe;
        ServiceObject* responder = nullptr;
        ASSERT_EQ(0, createResponder(signaler.get(), &responder));
        auto subscribe = EntryAt<NSResponderSubscribeFn>(responder, 0);
        ASSERT_EQ(0, subscribe(responder, kAtom, &probe, &Observe));
        // Let a few deliveries happen, then release while they go on.
        while (probe.calls.load() < 1 && round % 2 == 0) {
            std::this_thread::yield();
        }
        EXPECT_EQ(0, responder->Release(responder));
        probe.released.store(true);
        EXPECT_EQ(0, probe.running.load());
        const int callsAtRelease = probe.calls.load();
        std::this_thread::yield();
        EXPECT_EQ(callsAtRelease, probe.calls.load());
        EXPECT_EQ(0, probe.lateCalls.load());
        totalCalls += callsAtRelease;
    }
    stop.store(true);
    sender.join();
    // Even rounds wait for a first call, so 2000 rounds give at least 1000; odd rounds release
    // right after subscribing and may add 0.
    EXPECT_GT(totalCalls, 0);
}

// The document's counts and hold changed from several threads at once: the
// write lock that asynchronous commands take on the executer's workers
// against locks taken on another thread, and page-content notifications
// from workers while the hold is raised and ended.
#include "DocumentTestSupport.h"

#include <task/details/Future.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <chrono>
#include <thread>

namespace {

using namespace doctest;
using namespace BLDocumentApi;

TEST(DocumentThreads, AsynchronousCommandsAndLocksOnAnotherThreadEndUnlocked)
{
    cmdtest::Registration edit = cmdtest::Registration::Command("Edit");
    BasicServiceObjectPtr document = NewDocument(0);
    std::atomic<int> changes{0};
    SOEvent::SubscriptionHandle watch =
        Subscriptions::OnLockedStateChanged::Subscribe(document.get(), [&](uint32_t) { changes.fetch_add(1); });
    cmdtest::Script script("edit");
    std::atomic<bool> done{false};
    std::thread locker([&] {
        while (!done.load()) {
            for (uint32_t flags : {1u, 2u, 3u}) {
                EXPECT_EQ(0, Call<LockFn>(document.get(), kLockDocument, flags));
                EXPECT_EQ(0, Call<LockFn>(document.get(), kUnlockDocument, flags));
            }
        }
    });
    for (int i = 0; i < 100; ++i) {
        BasicServiceObjectPtr future;
        ASSERT_EQ(0, Call<DoFn>(document.get(), kDoAsync, edit.Name(), static_cast<void*>(&script), future.Receive()));
        FutureApi::Wait(future.get());
    }
    done = true;
    locker.join();
    EXPECT_TRUE(cmdtest::WaitUntil([&] { return LockedState(document.get()) == 0; }, std::chrono::seconds(20)));
    EXPECT_GT(changes.load(), 0);
    watch.reset();
    // A worker may still hold the commands stack, and with it the last
    // commands, after their futures ended; the script they count in lives
    // in this frame, so the test ends once they are gone.
    document.Reset();
    EXPECT_TRUE(cmdtest::WaitUntil([&] { return script.liveCommands.load() == 0; }, std::chrono::seconds(20)));
}

TEST(DocumentThreads, NotificationsFromWorkersMeetTheHold)
{
    BasicServiceObjectPtr document = NewDocument(4);
    std::atomic<int> delivered{0};
    SOEvent::SubscriptionHandle watch = Subscriptions::OnPageContentChanged::Subscribe(document.get(),
        [&](uint32_t, const SLRectF*, uint32_t count) { delivered.fetch_add(static_cast<int>(count)); });
    const SLRectF rect{0, 1, 1, 0};
    constexpr int kPerThread = 200;
    std::vector<std::thread> workers;
    for (uint32_t page = 0; page < 4; ++page) {
        workers.emplace_back([&, page] {
            for (int i = 0; i < kPerThread; ++i) {
                Call<NotifyPageContentChangedFn>(document.get(), kNotifyPageContentChanged, page, &rect, 1u);
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        Call<NoArgumentFn>(document.get(), kSuspendPageContentNotifications);
        Call<NoArgumentFn>(document.get(), kResumePageContentNotifications);
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // Every rectangle arrives, at once or when its hold ended.
    EXPECT_EQ(4 * kPerThread, delivered.load());
    watch.reset();
}

TEST(DocumentThreads, DocumentsMadeOnSeveralThreadsAtOnceEachGetTheirNumber)
{
    StartDocumentModel();
    const uint32_t before = domainset::GetNewDocsIndex();
    std::vector<std::thread> makers;
    std::mutex lock;
    std::set<std::u16string> titles;
    for (int t = 0; t < 4; ++t) {
        makers.emplace_back([&] {
            for (int i = 0; i < 3; ++i) {
                BasicServiceObjectPtr document = domainset::CreateNewDocument(1, true, false);
                std::lock_guard<std::mutex> guard(lock);
                titles.insert(Title(document.get()));
            }
        });
    }
    for (std::thread& maker : makers) {
        maker.join();
    }
    EXPECT_EQ(12u, titles.size());
    EXPECT_EQ(before + 12, domainset::GetNewDocsIndex());
}

TEST(DocumentThreads, ClosingReturnsWhileThePurgerWaits)
{
    BasicServiceObjectPtr document = NewDocument(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto started = std::chrono::steady_clock::now();
    document.Reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

} // namespace

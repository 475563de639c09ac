/*
 * Checks the background page loader's queue order, cancelling, stopping and error handling with
 * fake pages that only log their id when their content loads. Most tests hold page 0's load mutex
 * so that the worker blocks on that page while the queue is filled and inspected. Releasing the
 * mutex lets the worker go on, and the log and the page states then show what was loaded and in
 * which order.
 */
#include "pages/Page.h"
#include "pages/PageLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Core;

namespace {

// Records the order in which pages load; a page can be told to fail.
struct LoadLog {
    std::mutex mutex;
    std::vector<int> order;
    void Add(int id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(id);
    }
    // Returns a copy made under the lock, so a test can compare it while the worker may still be
    // adding.
    std::vector<int> Get()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return order;
    }
};

class TestPage : public Page {
public:
    TestPage(int id, LoadLog& log, bool fails = false) : Page(nullptr, nullptr), id_(id), log_(log), fails_(fails) {}

protected:
    void DoLoadContent() override
    {
        // Logged before the throw, so a failing load leaves its id in the order too.
        log_.Add(id_);
        if (fails_)
            throw std::runtime_error("content cannot be parsed");
    }

private:
    int id_;
    LoadLog& log_;
    bool fails_;
};

// Polls up to 2000 times with 5 ms sleeps, about 10 seconds, so a stuck worker fails the test
// instead of hanging it.
template <class Predicate>
bool WaitFor(Predicate predicate)
{
    for (int i = 0; i < 2000; ++i) {
        if (predicate())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::vector<std::shared_ptr<Page>> MakePages(int count, LoadLog& log)
{
    std::vector<std::shared_ptr<Page>> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back(std::make_shared<TestPage>(i, log));
    return pages;
}

} // namespace

TEST(PageLoader, NewestRequestFirstAndDuplicatesQueuedOnce)
{
    LoadLog log;
    auto pages = MakePages(4, log);
    PageLoader loader(nullptr);
    {
        // Page 0 keeps the worker busy (it waits for the page mutex held
        // here) while pages 1, 2, 3 and a repeat of 2 are requested.
        std::unique_lock<std::recursive_mutex> busy(pages[0]->GetLoadMutex());
        loader.Request(pages[0]);
        // An empty queue means the worker has taken page 0 out; requests made earlier could be
        // picked up before it and change the order.
        ASSERT_TRUE(WaitFor([&] { return loader.GetQueueSize() == 0; }));
        for (int i : {1, 2, 3, 2})
            loader.Request(pages[i]);
        EXPECT_EQ(loader.GetQueueSize(), 3u);
        EXPECT_EQ(pages[2]->GetLoadState(), PageLoadState::Queued);
    }
    ASSERT_TRUE(WaitFor([&] { return !loader.IsRunning(); }));
    // The repeated request for 2 does not move it to the front: 1, 2, 3, 2 loads as 3, 2, 1 and
    // not as 2, 3, 1.
    EXPECT_EQ(log.Get(), (std::vector<int>{0, 3, 2, 1}));
    for (const auto& page : pages)
        EXPECT_EQ(page->GetLoadState(), PageLoadState::Loaded);

    // A loaded page is not queued and starts no thread.
    loader.Request(pages[1]);
    EXPECT_FALSE(loader.IsRunning());
    EXPECT_EQ(log.Get().size(), 4u);
}

TEST(PageLoader, CancelAndStopResetQueuedPages)
{
    LoadLog log;
    auto pages = MakePages(6, log);
    PageLoader loader(nullptr);
    std::unique_lock<std::recursive_mutex> busy(pages[0]->GetLoadMutex());
    loader.Request(pages[0]);
    ASSERT_TRUE(WaitFor([&] { return loader.GetQueueSize() == 0; }));
    for (int i = 1; i < 6; ++i)
        loader.Request(pages[i]);

    loader.Cancel(pages[3]);
    EXPECT_EQ(pages[3]->GetLoadState(), PageLoadState::NotLoaded);
    EXPECT_EQ(loader.GetQueueSize(), 4u);
    loader.Cancel(pages[3]); // not queued: nothing changes
    EXPECT_EQ(loader.GetQueueSize(), 4u);

    // Stop returns only after the page in progress (0) has finished.
    std::thread stopper([&] { loader.Stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(log.Get().empty());
    busy.unlock();
    stopper.join();
    // Pages 1, 2, 4 and 5 were still queued at the stop and are dropped without loading.
    EXPECT_EQ(log.Get(), std::vector<int>{0});
    EXPECT_EQ(pages[0]->GetLoadState(), PageLoadState::Loaded);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(pages[i]->GetLoadState(), PageLoadState::NotLoaded) << i;

    // A request after the stop starts a new worker.
    loader.Request(pages[5]);
    ASSERT_TRUE(WaitFor([&] { return pages[5]->GetLoadState() == PageLoadState::Loaded; }));
}

TEST(PageLoader, FailingLoadDoesNotEndTheProcess)
{
    LoadLog log;
    auto failing = std::make_shared<TestPage>(7, log, true);
    auto fine = std::make_shared<TestPage>(8, log);
    PageLoader loader(nullptr);
    loader.Request(fine);
    loader.Request(failing);
    ASSERT_TRUE(WaitFor([&] { return !loader.IsRunning(); }));
    // The exception puts the page back to NotLoaded, so it can be requested again.
    EXPECT_EQ(failing->GetLoadState(), PageLoadState::NotLoaded);
    EXPECT_EQ(fine->GetLoadState(), PageLoadState::Loaded);
}

TEST(PageLoader, ForegroundLoadWaitsForTheWorkerAndDoesNotRepeat)
{
    LoadLog log;
    auto pages = MakePages(1, log);
    PageLoader loader(nullptr);
    std::unique_lock<std::recursive_mutex> busy(pages[0]->GetLoadMutex());
    loader.Request(pages[0]);
    ASSERT_TRUE(WaitFor([&] { return loader.GetQueueSize() == 0; }));
    // The load mutex is recursive, so EnsureLoaded on this thread would not block; a second thread
    // has to compete with the worker.
    std::thread foreground([&] { pages[0]->EnsureLoaded(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    busy.unlock();
    foreground.join();
    ASSERT_TRUE(WaitFor([&] { return !loader.IsRunning(); }));
    // Whichever thread gets the mutex first loads the content; the other finds the page loaded, so
    // one entry is logged either way.
    EXPECT_EQ(log.Get().size(), 1u);
    EXPECT_EQ(pages[0]->GetLoadState(), PageLoadState::Loaded);
}

// The worker pool: first-in first-out starts, a fixed number of workers,
// waiting for idle, destruction that drains the queue.
#include "JobrunnerTestSupport.h"

#include "WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using jobrunner::WorkerPool;
using namespace std::chrono_literals;

// Each job blocks on its own gate after reporting its start, so a worker stays occupied until the
// test opens that gate. With 4 workers and 7 jobs, jobs 4 to 6 have to wait in the queue.
TEST(WorkerPool, BlockedJobsStartInSubmissionOrderWithAtMostOnePerWorker)
{
    constexpr size_t kWorkers = 4;
    constexpr int kJobs = 7;
    jrtest::RunMonitor monitor;
    std::vector<std::unique_ptr<jrtest::Gate>> gates;
    for (int i = 0; i < kJobs; ++i) {
        gates.push_back(std::make_unique<jrtest::Gate>());
    }
    {
        WorkerPool pool(kWorkers);
        ASSERT_EQ(kWorkers, pool.WorkerCount());
        for (int i = 0; i < kJobs; ++i) {
            pool.Submit([&, i] {
                monitor.Started(i);
                gates[i]->Wait();
                monitor.Finished();
            });
        }
        ASSERT_TRUE(monitor.WaitForStarted(kWorkers));
        // The first four are taken at once, in some order among themselves.
        std::vector<int> first = monitor.StartOrder();
        std::sort(first.begin(), first.end());
        EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), first);
        // Each freed worker takes the job at the front of the queue.
        for (int next = kWorkers; next < kJobs; ++next) {
            // The pause gives a job that starts too early time to show up in the count.
            std::this_thread::sleep_for(20ms);
            EXPECT_EQ(static_cast<size_t>(next), monitor.StartOrder().size()) << "a job started without a free worker";
            gates[next - kWorkers]->Open();
            ASSERT_TRUE(monitor.WaitForStarted(next + 1));
            EXPECT_EQ(next, monitor.StartOrder().back());
        }
        // Jobs 3 to 6 are still blocked here. Gates 0 to 2 are simply opened again.
        for (auto& gate : gates) {
            gate->Open();
        }
        EXPECT_TRUE(pool.WaitForIdle(std::chrono::steady_clock::now() + 60s));
    }
    EXPECT_EQ(static_cast<int>(kWorkers), monitor.MaxConcurrent());
}

// The gated job keeps the pool busy past the 50 ms deadline. The 60 s limit only bounds a hang, as
// the wait ends once the job does.
TEST(WorkerPool, WaitForIdleAnswersFalseAtTheDeadline)
{
    WorkerPool pool(2);
    jrtest::Gate gate;
    pool.Submit([&] { gate.Wait(); });
    EXPECT_FALSE(pool.WaitForIdle(std::chrono::steady_clock::now() + 50ms));
    gate.Open();
    EXPECT_TRUE(pool.WaitForIdle(std::chrono::steady_clock::now() + 60s));
    // An idle pool answers at once.
    EXPECT_TRUE(pool.WaitForIdle(std::chrono::steady_clock::now()));
}

TEST(WorkerPool, DestructionRunsEveryQueuedJobFirst)
{
    std::atomic<int> ran{0};
    std::vector<int> order;
    std::mutex orderLock;
    jrtest::Gate gate;
    // Declared outside the block because it must still be running while the pool's destructor
    // waits for the gated job.
    std::thread opener;
    {
        // A single worker, held by the gate, leaves all 20 jobs queued and makes their order
        // exact.
        WorkerPool pool(1);
        pool.Submit([&] { gate.Wait(); });
        for (int i = 0; i < 20; ++i) {
            pool.Submit([&, i] {
                std::lock_guard lock(orderLock);
                order.push_back(i);
                ++ran;
            });
        }
        // Opened only once the destruction has begun.
        opener = std::thread([&] {
            std::this_thread::sleep_for(20ms);
            gate.Open();
        });
    }
    // A thread that is still joinable when destroyed ends the process, and this one also uses the
    // local gate.
    opener.join();
    EXPECT_EQ(20, ran.load());
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(i, order[i]);
    }
}

// With one worker, the second job can run only if that worker outlives the exception.
TEST(WorkerPool, AJobThatThrowsDoesNotEndItsWorker)
{
    WorkerPool pool(1);
    std::atomic<int> ran{0};
    pool.Submit([] { throw std::runtime_error("escaped"); });
    pool.Submit([&] { ++ran; });
    EXPECT_TRUE(pool.WaitForIdle(std::chrono::steady_clock::now() + 60s));
    EXPECT_EQ(1, ran.load());
}

TEST(WorkerPool, APoolWithoutWorkersRunsItsQueueWhenDestroyed)
{
    std::atomic<int> ran{0};
    {
        WorkerPool pool(0);
        EXPECT_EQ(0u, pool.WorkerCount());
        pool.Submit([&] { ++ran; });
        pool.Submit([&] { ++ran; });
    }
    // Read after the block, so the test requires both jobs to have run by the time the destructor
    // returns.
    EXPECT_EQ(2, ran.load());
}

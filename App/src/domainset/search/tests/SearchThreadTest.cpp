// The search thread against callers on other threads and subscribers that
// end it from inside its own events; every case runs under a watchdog.
#include "SearchTestSupport.h"

#include "DocumentTestSupport.h"

#include <bl/SearchEngine.h>
#include <search/SearchEngine.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

using namespace searchtest;
using BLSearchEngineApi::kNoPage;
using BLSearchEngineApi::SearchParameters;

// Runs the body on a thread of its own; a body that does not end in time
// ends the process, since a hung engine cannot be cleaned up.
void WithWatchdog(std::chrono::seconds limit, const std::function<void()>& body)
{
    // The task carries an exception of the body over to get() below. Its future has to be taken
    // before the task is moved into the thread.
    std::packaged_task<void()> task(body);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "the search did not end within " << limit.count() << " s";
        // The runner cannot be joined while the body hangs, and the body may still use the
        // caller's variables, so returning is no way out.
        std::abort();
    }
    runner.join();
    done.get();
}

// Pages with many candidates, so that a pass takes a while.
std::vector<std::string> LongPages(size_t pages)
{
    // A page becomes 40 words of 12 characters with the space. "abr" occurs at 0 and 7 of each
    // word, which makes 80 matches in 480 characters.
    std::string line;
    for (int i = 0; i < 40; ++i) {
        line += "abracadabra ";
    }
    return std::vector<std::string>(pages, line);
}

// The tests pass different names, so they do not write over each other's files.
BasicServiceObjectPtr OpenPages(const std::vector<std::string>& pages, const char* name)
{
    const std::filesystem::path file = doctest::Scratch() / name;
    WritePdf(file, pages);
    return doctest::OpenFile(file);
}

// kParameters points into this vector, so it has to be declared first: objects of one source file
// are initialized in order. Both live as long as the process and are only read, so threads can
// share them.
const std::vector<uint32_t> kCodes = {'a', 'b', 'r'};
const SearchParameters kParameters{0, kCodes.data(), 3, 0};

// Lets starts, stops, cancels, resets and rebuilds collide at random. The order of events is then
// unknown, so the test asks for a status of 0 from each call, for an end within the limit and for
// a working search afterwards.
TEST(SearchThreads, StartCancelRebuildAndStopFromThreeThreads)
{
    WithWatchdog(std::chrono::seconds(240), [] {
        BasicServiceObjectPtr document = OpenPages(LongPages(6), "three.pdf");
        BasicServiceObjectPtr engine = EngineOf(document.get());
        // A text length of 0 spares the walk along the page for both ends of a match, which would
        // slow the sending thread in so many passes.
        Recorder recorder(engine.get(), PDDocOf(document.get()), 0);
        constexpr int kLoops = 500;
        std::thread starter([&] {
            for (int i = 0; i < kLoops; ++i) {
                EXPECT_EQ(0, BLSearchEngineApi::SearchStart(engine.get(), &kParameters));
                if (i % 3 == 0) {
                    EXPECT_EQ(0, BLSearchEngineApi::SearchStop(engine.get()));
                }
            }
        });
        std::thread canceller([&] {
            for (int i = 0; i < kLoops; ++i) {
                EXPECT_EQ(0, BLSearchEngineApi::SearchCancel(engine.get()));
                // Stays within the six pages, since a page the document does not have would cancel
                // the pass.
                EXPECT_EQ(0, BLSearchEngineApi::NeedResearch(engine.get(), static_cast<uint32_t>(i % 6)));
            }
        });
        std::thread rebuilder([&] {
            for (int i = 0; i < kLoops; ++i) {
                EXPECT_EQ(0, BLSearchEngineApi::NeedResearch(engine.get(), kNoPage));
                if (i % 2 == 0) {
                    EXPECT_EQ(0, BLSearchEngineApi::SearchReset(engine.get()));
                } else {
                    EXPECT_EQ(0, BLSearchEngineApi::SearchStop(engine.get()));
                }
            }
        });
        starter.join();
        canceller.join();
        rebuilder.join();
        // Whatever state the three left, a new search runs to its end.
        const size_t before = recorder.Lines().size();
        EXPECT_EQ(0, BLSearchEngineApi::SearchStart(engine.get(), &kParameters));
        const std::vector<std::string> seen = recorder.Lines();
        // The loops leave an unknown number of "complete" lines, so the wait below asks for one
        // more than are recorded now.
        const auto completes = static_cast<size_t>(std::count(seen.begin(), seen.end(), std::string("complete")));
        EXPECT_TRUE(recorder.WaitFor("complete", completes + 1));
        EXPECT_EQ(0, BLSearchEngineApi::SearchStop(engine.get()));
        EXPECT_GT(recorder.Lines().size(), before);
        recorder.Release();
        engine.Reset();
        document.Reset();
    });
}

// The search is ended on its own thread, from inside a match event, where waiting for that thread
// would never finish. In the three cases alike the pass has to stop after the first match, send
// "cancelled" as its last line and leave the thread to end alone.
TEST(SearchThreads, SubscribersThatEndTheSearchFromItsOwnEvents)
{
    struct EndCase {
        const char* name;
        // Takes the pointer by reference, so that a case can drop the engine itself and not just a
        // copy.
        std::function<void(BasicServiceObjectPtr& engine)> end;
    };
    const std::vector<EndCase> cases = {
        {"SearchStop", [](BasicServiceObjectPtr& engine) { BLSearchEngineApi::SearchStop(engine.get()); }},
        {"SearchReset", [](BasicServiceObjectPtr& engine) { BLSearchEngineApi::SearchReset(engine.get()); }},
        {"the last reference", [](BasicServiceObjectPtr& engine) { engine.Reset(); }},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        WithWatchdog(std::chrono::seconds(60), [&] {
            BasicServiceObjectPtr document = OpenPages(LongPages(3), "inside.pdf");
            PDDoc doc = PDDocOf(document.get());
            // An engine of the test's own, so that the subscriber may hold
            // its only reference.
            BasicServiceObjectPtr engine = domainset::CreateSearchEngine(doc);
            std::atomic<bool> ended{false};
            // Guards `engine`, which the hook may reset on the search thread while the test looks
            // at it.
            std::mutex slot;
            Recorder recorder(engine.get(), doc, 3, [&](const std::string& line, ServiceObject*) {
                // The first match alone ends the search; exchange returns the old value, so later
                // matches see true and do nothing.
                if (line.rfind("match", 0) == 0 && !ended.exchange(true)) {
                    std::lock_guard<std::mutex> lock(slot);
                    c.end(engine);
                }
            });
            ASSERT_EQ(0, BLSearchEngineApi::SearchStart(engine.get(), &kParameters));
            // Expected even when the hook dropped the engine's last reference, so the recorder's
            // responder has to keep working without it.
            EXPECT_TRUE(recorder.WaitFor("cancelled"));
            {
                std::lock_guard<std::mutex> lock(slot);
                if (engine) {
                    // Waits for the thread the subscriber only cancelled.
                    EXPECT_EQ(0, BLSearchEngineApi::SearchStop(engine.get()));
                }
            }
            const std::vector<std::string> lines = recorder.Lines();
            EXPECT_EQ(1, std::count(lines.begin(), lines.end(), std::string("match 0 0 3")));
            EXPECT_EQ("cancelled", lines.back());
            // A thread left to end alone is given time before the document
            // closes under it.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            recorder.Release();
            engine.Reset();
            document.Reset();
        });
    }
}

// Four threads ask a freshly opened document for its engine, so the first requests can meet. The
// same object has to come back to all of them, not one engine per caller.
TEST(SearchThreads, ThreadsAskingForTheEngineAtOnceGetTheSameOne)
{
    BasicServiceObjectPtr document = OpenPages({"one"}, "first.pdf");
    // Sized before the threads start: each thread writes to its own element, and a growing vector
    // would move the elements away under them.
    std::vector<BasicServiceObjectPtr> engines(4);
    std::vector<std::thread> askers;
    for (BasicServiceObjectPtr& engine : engines) {
        askers.emplace_back([&] { engine = EngineOf(document.get()); });
    }
    for (std::thread& asker : askers) {
        asker.join();
    }
    for (const BasicServiceObjectPtr& engine : engines) {
        ASSERT_TRUE(engine);
        EXPECT_EQ(engines[0].get(), engine.get());
    }
}

// The pages hold 16000 matches, so the pass is still under way after page 1. Closing must abandon
// it rather than let it finish, which shows in the time taken and in the missing "complete".
TEST(SearchThreads, ClosingTheDocumentDuringAPassEndsTheThread)
{
    WithWatchdog(std::chrono::seconds(60), [] {
        BasicServiceObjectPtr document = OpenPages(LongPages(200), "close.pdf");
        BasicServiceObjectPtr engine = EngineOf(document.get());
        // With a text length of 0 the recorder does not use its document handle, which matters
        // here because it outlives the document.
        Recorder recorder(engine.get(), PDDocOf(document.get()), 0);
        ASSERT_EQ(0, BLSearchEngineApi::SearchStart(engine.get(), &kParameters));
        ASSERT_TRUE(recorder.WaitFor("page 1"));
        // Gives up the test's own reference, so that the engine does not outlive the document
        // through it.
        engine.Reset();
        const auto before = std::chrono::steady_clock::now();
        document.Reset();
        const auto took = std::chrono::steady_clock::now() - before;
        EXPECT_LT(took, std::chrono::seconds(1));
        const std::vector<std::string> lines = recorder.Lines();
        EXPECT_EQ(0, std::count(lines.begin(), lines.end(), std::string("complete")));
    });
}

} // namespace

/*
 * Checks how a LoggerClient finds a logger, keeps the outcome and filters lines by level. The
 * client asks the provider at its first use and holds on to the answer, so a test has to register
 * its logger before the first call unless it wants the client to miss it. The tests change level
 * and file on the logger object itself, which the client shares, and read the lines back from
 * captured stderr or from the log file. The last two put several threads on one client to pin the
 * waiting and the single first use.
 */
#include "ProxyTestSupport.h"

#include <support-proxy/LoggerClient.h>

#include <support-proxy/LoggerSlots.h>
#include <service-common/ServiceProvider.h>

#include <gtest/gtest.h>

#include <atom/atom.h>

#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using proxytest::CapturedStderr;
using proxytest::ScratchHome;

// Registers the logger as "single", so the object whose level is set here is the one a client gets
// later. An ASSERT that fails in here ends only this helper, not the calling test, which goes on
// with the failure recorded.
void ServeConsoleLogger(int32_t level)
{
    proxytest::UseBuildModules();
    ASSERT_EQ(ServiceProviderRegService("Logger", "ConsoleLogger", "logger.dll", "single", 0), 0);
    SODetails::BasicServiceObjectPtr logger = SP::QueryServiceObject("Logger");
    const auto setLevel = SODetails::EntryAt<logger_abi::SetLevelFn>(logger.get(), logger_abi::kSetLevel);
    ASSERT_NE(setLevel, nullptr);
    ASSERT_EQ(setLevel(logger.get(), level), 0);
}

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(LoggerClient, WithoutALoggerNothingIsWrittenAndTheProviderIsAskedOnce)
{
    ScratchHome home;
    proxytest::UseBuildModules();
    CapturedStderr captured;
    LoggerClient client;
    // This first call settles the client: no logger is found, and that outcome is final for it.
    client.Log(u"unheard line", 1, __FILE__, __LINE__, __func__);
    EXPECT_FALSE(client.IsValid());
    EXPECT_EQ(client.GetStatus(), LoggerClient::kNotUsable);

    // A logger that appears later is never seen by this client ...
    ServeConsoleLogger(4);
    client.Log(u"still unheard", 1, __FILE__, __LINE__, __func__);
    client.Log(std::u16string(u"still unheard"), 1, __FILE__, __LINE__, __func__);
    EXPECT_FALSE(client.IsValid());
    // ... while a new client finds it.
    LoggerClient fresh;
    fresh.Log(u"heard line", 1, __FILE__, __LINE__, __func__);
    const std::string text = captured.Text();
    EXPECT_EQ(Count(text, "unheard"), 0u) << text;
    // "heard line" is also part of "unheard line", so a leak of the very first message would make
    // this count 2.
    EXPECT_EQ(Count(text, "heard line"), 1u) << text;
}

TEST(LoggerClient, TheConsoleLoggersLevelDecidesWhichLinesAreWritten)
{
    ScratchHome home;
    // A line is written when its level is not above the logger's: 3 passes, 4 is dropped.
    ServeConsoleLogger(3);
    CapturedStderr captured;
    LoggerClient client;
    client.Log(std::u16string(u"line at level three"), 3, "File.cpp", 12, "Fn");
    client.Log(std::u16string(u"line at level four"), 4, "File.cpp", 13, "Fn");
    // The single byte E9 is converted on the way and has to arrive on stderr as the UTF-8 pair C3
    // A9.
    client.LogNarrow("narrow caf\xe9", 2, "File.cpp", 14, "Fn");
    client.LogException(std::runtime_error("caught failure"), "File.cpp", 15, "Fn");
    // Only a level is passed: file, line and function come from the exception, so the output names
    // Store.cpp:99 and not this call.
    client.LogServiceObjectException(
        ServiceObjectException(7, u"store failure", "Settings::Value::_Value", "Store.cpp", 99), 1);
    client.LogSystemError(5, "File.cpp", 16, "Fn");
    EXPECT_TRUE(client.IsLevelEnabled(3));
    EXPECT_FALSE(client.IsLevelEnabled(4));

    client.Release();
    EXPECT_EQ(client.GetStatus(), LoggerClient::kReleased);
    // Level 1 would pass the filter, so only the release can keep this line out; the client does
    // not look for a logger again.
    client.Log(u"after release", 1, __FILE__, __LINE__, __func__);

    const std::string text = captured.Text();
    EXPECT_NE(text.find(" info File.cpp:12 Fn: line at level three\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("level four"), std::string::npos) << text;
    EXPECT_NE(text.find("File.cpp:14 Fn: narrow caf\xc3\xa9"), std::string::npos) << text;
    EXPECT_NE(text.find(" error File.cpp:15 Fn: caught failure"), std::string::npos) << text;
    EXPECT_NE(text.find("Store.cpp:99 Settings::Value::_Value: store failure"), std::string::npos) << text;
    EXPECT_NE(text.find("system error 5: Input/output error"), std::string::npos) << text;
    EXPECT_EQ(text.find("after release"), std::string::npos) << text;
}

TEST(LoggerClient, AConsoleLoggerWithAFileShowsOnlyTheErrorsThatWereSurvived)
{
    ScratchHome home;
    ServeConsoleLogger(3);
    // Fetches the shared logger to drive its file and level directly, while the client below logs
    // through the same object.
    SODetails::BasicServiceObjectPtr logger = SP::QueryServiceObject("Logger");
    const auto setFile = SODetails::EntryAt<logger_abi::SetFileFn>(logger.get(), logger_abi::kSetFile);
    const auto setLevel = SODetails::EntryAt<logger_abi::SetLevelFn>(logger.get(), logger_abi::kSetLevel);
    ASSERT_NE(setFile, nullptr);
    const std::u16string file = (home.Root() / "tool.log").u16string();
    ASSERT_EQ(setFile(logger.get(), file.c_str()), 0);
    std::string shown;
    {
        CapturedStderr captured;
        LoggerClient client;
        // With a file set and level 3, all three lines go to the file, but only the one of level 2
        // is also shown on stderr; levels 1 and 3 stay out of sight.
        client.Log(std::u16string(u"a value read with its default"), 1, "Options.cpp", 1, "Load");
        client.Log(std::u16string(u"an attachment that failed"), 2, "Tool.cpp", 2, "Process");
        client.Log(std::u16string(u"a task began"), 3, "Tool.cpp", 3, "OnTaskBegin");
        // Details asked: every line is shown too.
        ASSERT_EQ(setLevel(logger.get(), 4), 0);
        client.Log(std::u16string(u"a caught exception, shown"), 1, "Tool.cpp", 4, "Run");
        // Taken inside the block because the capture ends with it.
        shown = captured.Text();
    }
    // The logger is shared, so its file and level are put back before the test goes on; otherwise
    // they could carry over to a later user of the same object.
    ASSERT_EQ(setFile(logger.get(), nullptr), 0);
    ASSERT_EQ(setLevel(logger.get(), logger_abi::kConsoleDefaultLevel), 0);

    EXPECT_EQ(Count(shown, "read with its default"), 0u) << shown;
    EXPECT_EQ(Count(shown, "a task began"), 0u) << shown;
    EXPECT_EQ(Count(shown, " warning Tool.cpp:2 Process: an attachment that failed\n"), 1u) << shown;
    EXPECT_EQ(Count(shown, "a caught exception, shown"), 1u) << shown;
    const std::string kept = proxytest::ReadFile(home.Root() / "tool.log");
    // Each part occurs in just one of the four messages, so a count of 1 means that the line was
    // kept once, whether or not it was shown.
    for (const char* line : {"read with its default", "an attachment that failed", "a task began", "shown"}) {
        EXPECT_EQ(Count(kept, line), 1u) << line << " in " << kept;
    }
}

TEST(LoggerClient, LevelZeroWritesNothing)
{
    ScratchHome home;
    ServeConsoleLogger(0);
    CapturedStderr captured;
    LoggerClient client;
    // A client with a silent logger is still valid; validity tells that a logger was found, not
    // that lines are written.
    EXPECT_TRUE(client.IsValid());
    EXPECT_FALSE(client.IsLevelEnabled(1));
    client.Log(std::u16string(u"quiet"), 1, __FILE__, __LINE__, __func__);
    EXPECT_EQ(captured.Text().find("quiet"), std::string::npos);
}

TEST(LoggerClient, ALoggerOfAnotherInterfaceIsNeverCalled)
{
    ScratchHome home;
    // The provider does hand out an object here, but the client must turn it down before calling
    // any of its slots, and ends in the same state as with no logger.
    proxytest::ServeFromTestModule("Logger", "ForeignLogger");
    LoggerClient client;
    client.Log(u"to a stranger", 1, __FILE__, __LINE__, __func__);
    client.LogSystemError(2, __FILE__, __LINE__, __func__);
    EXPECT_FALSE(client.IsLevelEnabled(1));
    EXPECT_EQ(client.GetStatus(), LoggerClient::kNotUsable);

    SODetails::BasicServiceObjectPtr foreign = SP::QueryServiceObject("Logger");
    using CountFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t, int32_t*);
    // Starts at -1 so that the 0 expected below must have been written by the object itself.
    int32_t calls = -1;
    ASSERT_EQ(SODetails::EntryAt<CountFn>(foreign.get(), 5)(foreign.get(), 20, &calls), 0);
    EXPECT_EQ(calls, 0);
}

// While one thread's first use waits for the provider, another thread's
// call waits for it only for a while: the provider may be waiting on that
// thread (it may hold the provider's lock). Here the logger is made only
// once the second call has given up.
TEST(LoggerClient, AnotherThreadsFirstUseIsWaitedForOnlyAWhile)
{
    ScratchHome home;
    proxytest::ServeFromTestModule("Logger", "SlowLogger");
    // The gate is a flag in atom's static data, reached by id, so code in another module can share
    // it; lookups have to use the same id and size.
    constexpr int32_t kGate = 0x574F4C53;
    ASSERT_EQ(CreateSingletonStaticData(kGate, 4, nullptr, nullptr), 0);
    void* gate = nullptr;
    ASSERT_EQ(GetSingletonStaticData(kGate, 4, &gate), 0);

    LoggerClient client;
    std::thread asker([&client] { EXPECT_FALSE(client.IsValid()); });
    // Waits until the other thread is the one asking. If this thread came first, it would itself
    // wait for a logger whose gate only it can open.
    while (client.GetStatus() != LoggerClient::kAsking) {
        std::this_thread::yield();
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.IsValid());
    // The bound is generous: it tells a wait that gives up from one that lasts until the gate
    // opens, which happens only afterwards.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    // Has to come before the join, since the asking thread cannot finish while the gate is closed.
    reinterpret_cast<std::atomic<int32_t>*>(gate)->store(1);
    asker.join();
    EXPECT_EQ(client.GetStatus(), LoggerClient::kNotUsable);
}

// Threads that log through one new client all get through; the client's
// first use happens once. The file logger keeps the lines.
TEST(LoggerClient, ThreadsShareTheFirstUseAndTheFileLoggersFile)
{
    ScratchHome home;
    proxytest::UseBuildModules();
    ASSERT_EQ(ServiceProviderRegService("Logger", "FileLogger", "logger.dll", "single", 0), 0);
    LoggerClient client;
    constexpr int kThreads = 6, kLines = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The client is captured by reference and must outlive the threads, which the joins below
        // ensure; t is copied and serves as the line number.
        threads.emplace_back([&client, t] {
            for (int i = 0; i < kLines; ++i) {
                client.Log(std::u16string(u"thread line"), 3, "T.cpp", t, "Run");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const auto file = home.Root() / "state" / "ZURA" / "ZURA.log";
    // 6 threads with 20 lines each give 120. The newline is part of the search, so a message
    // broken up by another thread's output would not be counted.
    EXPECT_EQ(Count(proxytest::ReadFile(file), "thread line\n"), size_t{kThreads * kLines});
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The log is for its owner alone: no access for group or others, neither to the file nor to
    // its directory.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

} // namespace

/*
 * Checks the logger through its public functions by sending lines to a temporary file and reading
 * them back. The logger's settings are global to the process, so each test holds a LogFile, which
 * redirects output on construction and restores stderr, the threshold and the closed file on
 * destruction.
 */
#include <logger/Log.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct LogFile {
    // The process id keeps test programs running at the same time from sharing a file.
    fs::path path = fs::temp_directory_path() / ("platform_logger_test." + std::to_string(getpid()) + ".log");
    LogFile()
    {
        // The logger appends, and the creation mode applies only to a new file, so a leftover
        // would spoil both the line counts and the permission check.
        fs::remove(path);
        EXPECT_TRUE(platform_log::SetFile(path.string()));
        platform_log::SetStderr(false);
    }
    ~LogFile()
    {
        platform_log::SetFile("");
        platform_log::SetStderr(true);
        platform_log::SetThreshold(platform_log::Level::Warning);
        fs::remove(path);
    }
    std::vector<std::string> Lines() const
    {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST(PlatformLogger, LinesCarryTimeLevelPlaceAndTextAndHonourTheThreshold)
{
    LogFile file;
    platform_log::SetThreshold(platform_log::Level::Warning);
    platform_log::Error("hubloader", "cannot load x.so");
    platform_log::Info("hubloader", "dropped: above the threshold");
    platform_log::SetThreshold(platform_log::Level::Info);
    platform_log::Info("modlist", "kept\n");

    const auto lines = file.Lines();
    // Two of the three calls get through; the line feed ending "kept\n" must not produce an empty
    // third line.
    ASSERT_EQ(lines.size(), 2u);
    const std::regex shape(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (error|info) [a-z]+: .*)");
    EXPECT_TRUE(std::regex_match(lines[0], shape)) << lines[0];
    EXPECT_NE(lines[0].find(" error hubloader: cannot load x.so"), std::string::npos);
    EXPECT_NE(lines[1].find(" info modlist: kept"), std::string::npos);
    EXPECT_EQ(fs::status(file.path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_FALSE(platform_log::SetFile("/nonexistent-dir/x.log"));
}

TEST(PlatformLogger, ConcurrentLinesNeverInterleave)
{
    LogFile file;
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Each thread repeats its own letter, 'a' for 0 up to 'h' for 7, so a mixed line shows
            // two letters.
            const std::string text(100, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i) platform_log::Error("t" + std::to_string(t), text);
        });
    }
    for (auto& th : threads) th.join();
    const auto lines = file.Lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    for (const auto& line : lines) {
        // The last 100 characters are the text alone, without time, level and place.
        const std::string text = line.substr(line.size() - 100);
        EXPECT_EQ(std::set<char>(text.begin(), text.end()).size(), 1u) << line;
    }
}

} // namespace

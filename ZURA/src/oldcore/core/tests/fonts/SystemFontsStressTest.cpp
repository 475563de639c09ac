// The installed-font catalogue while its scan runs: readers on other threads
// wait for the end of the scan and all see the whole list; a catalogue
// destroyed during its scan stops it and goes within a second.
#include "fonts/SystemFonts.h"

#include "font_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace Core;

namespace {

// Enough fonts that the scan takes a while: every font the machine has.
const std::vector<std::string> kManyFonts = {"/usr/share/fonts"};
// Fewer, for scans that run to their end.
const std::vector<std::string> kSomeFonts = {"/usr/share/fonts/truetype"};

} // namespace

TEST(SystemFontsStress, ReadersDuringTheScanWaitForTheWholeList)
{
    fonttest::UseBuildResources();
    SystemFonts fonts(kSomeFonts);
    std::vector<std::size_t> sizes(6, 0);
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 6; ++t) {
        readers.emplace_back([&, t] {
            if (t % 2 == 0) {
                sizes[t] = fonts.GetFonts().size();
            } else {
                if (fonts.FindFont(u"DejaVuSans") == fonts.GetFonts().end())
                    ++failures;
                auto lock = fonts.WaitReady();
                lock.unlock();
                sizes[t] = fonts.GetFonts().size();
            }
        });
    }
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(failures.load(), 0);
    // Every reader saw the final list: the one that is there now.
    for (std::size_t size : sizes)
        EXPECT_EQ(size, fonts.GetFonts().size());
    EXPECT_GT(fonts.GetFonts().size(), 0u);
}

TEST(SystemFontsStress, DestroyingDuringTheScanEndsItWithinASecond)
{
    fonttest::UseBuildResources();
    for (int round = 0; round < 5; ++round) {
        auto fonts = std::make_unique<SystemFonts>(kManyFonts);
        // Let the scan get going, at a different point each round.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 * round));
        const auto start = std::chrono::steady_clock::now();
        fonts.reset();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_LT(elapsed, std::chrono::seconds(1)) << "round " << round;
    }
}

TEST(SystemFontsStress, TheProcessWideCatalogueIsReplacedWhileRead)
{
    fonttest::UseBuildResources();
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread reader([&] {
        while (!done.load()) {
            auto fonts = GetSystemFonts();
            if (fonts && fonts->FindFont(u"DejaVuSans") == fonts->GetFonts().end())
                ++failures;
        }
    });
    for (int i = 0; i < 4; ++i)
        SetSystemFonts(std::make_shared<SystemFonts>(std::vector<std::string>{"/usr/share/fonts/truetype/dejavu"}));
    ReleaseSystemFonts();
    done = true;
    reader.join();
    EXPECT_EQ(failures.load(), 0);
}

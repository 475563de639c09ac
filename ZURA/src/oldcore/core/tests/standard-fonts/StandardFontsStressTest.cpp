// Many threads reach the process's standard font table at once, the first of
// them building it: all see one complete table.

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "standard-fonts/StandardFontPrograms.h"
#include "standard-fonts/StandardFontTable.h"

namespace {

// Eight threads ask for the table at once, and each records the address it got and a sum over
// widths and program bytes. After the joins, all must match thread 0.
TEST(StandardFontTableStress, ConcurrentFirstUseBuildsOneTable)
{
    // Comes before the threads start, since setenv must not run while another thread reads the
    // environment.
    setenv(Core::kStandardFontFolderVariable, ZURA_RESOURCES_DIR "/fonts/standard", 1);
    constexpr int kThreads = 8;
    // Sized in advance, so each thread writes its own element and needs no lock.
    std::vector<const Core::StandardFontTable*> seen(kThreads, nullptr);
    std::vector<float> widths(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen, &widths] {
            const Core::StandardFontTable& table = Core::StandardFontTable::Instance();
            seen[t] = &table;
            float sum = 0;
            for (int round = 0; round < 200; ++round) {
                const auto& entry = table[static_cast<std::size_t>(round) % Core::StandardFontTable::Count];
                sum += entry.widths.at("space");
                sum += static_cast<unsigned char>(entry.description.fontFile.fontFileData[1]);
            }
            widths[t] = sum;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], seen[0]);
        // Exact equality holds because every thread adds the same values in the same order.
        EXPECT_EQ(widths[t], widths[0]);
    }
}

}  // namespace

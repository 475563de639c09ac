// Three workers writing one book at once, run under ThreadSanitizer too:
// the layout requests, the page counter and the progress table are shared.
#include "DriverFixture.h"

namespace {

using folioin_test::Driver;
namespace fs = std::filesystem;

TEST_F(Driver, ThreeWorkersShareTheBook)
{
    // Text, a table and coloured blocks, enough for every worker's range.
    std::string html = "<html><body><h1>Threads</h1>";
    for (int i = 1; i <= 120; ++i) {
        html += "<p style=\"background-color: #eef\">Line " + std::to_string(i) + " of the threaded book.</p>";
        if (i % 40 == 0)
            html += "<table><tr><td>cell " + std::to_string(i) + "</td><td>next</td></tr></table>";
    }
    html += "</body></html>";
    const fs::path book = folder_ / "threads.html";
    std::ofstream(book) << html;

    for (int round = 0; round < 2; ++round) {
        const auto run = Run(book, "threads.pdf", 3);
        ASSERT_TRUE(run.done);
        EXPECT_EQ(run.events.back(), "end 0");
        EXPECT_EQ(run.saves.size(), 4u);
    }
    // A cancel in the middle stops all three.
    const auto cancelled = Run(book, "cancelled.pdf", 3, 3);
    EXPECT_FALSE(cancelled.done);
    EXPECT_EQ(std::count(cancelled.events.begin(), cancelled.events.end(), "end 0"), 1);
    EXPECT_EQ(TempEntries(), "");
}

} // namespace

// Three workers writing one book at once, run under ThreadSanitizer too:
// the layout requests, the page counter and the progress table are shared.
#include "DriverFixture.h"

#include <cstdlib>

namespace {

using folioin_test::Driver;
namespace fs = std::filesystem;

TEST_F(Driver, ThreeWorkersShareTheBook)
{
    // Text, tables, coloured blocks, images and links, enough for every
    // worker's range: the graphics library and the core run on all three.
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; import sys\n"
                           "Image.new('RGBA', (40, 20), (200, 0, 0, 128)).save(sys.argv[1] + '/alpha.png')\n"
                           "Image.new('RGB', (40, 20), (0, 200, 0)).save(sys.argv[1] + '/photo.jpg')\" '"
                  + folder_.string() + "'")
                              .c_str()),
        0);
    std::string html = "<html><body><h1 id=\"top\">Threads</h1>";
    for (int i = 1; i <= 120; ++i) {
        html += "<p style=\"background-color: #eef\">Line " + std::to_string(i)
            + " of the <a href=\"#top\">threaded</a> " + "<a href=\"https://example.org/" + std::to_string(i)
            + "\">book</a>.</p>";
        if (i % 10 == 0)
            html += "<p><img src=\"alpha.png\"/> and <img src=\"photo.jpg\"/></p>";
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
    EXPECT_EQ(folioin_test::Command("pdfimages -list '" + Out("threads.pdf") + "' | grep -c smask"), "12\n");
    // A cancel in the middle stops all three.
    const auto cancelled = Run(book, "cancelled.pdf", 3, 3);
    EXPECT_FALSE(cancelled.done);
    EXPECT_EQ(std::count(cancelled.events.begin(), cancelled.events.end(), "end 0"), 1);
    EXPECT_EQ(TempEntries(), "");
}

} // namespace

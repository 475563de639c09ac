// Page writers on several workers at once, each on its own part document,
// as the conversion runs them: images load through the graphics layer and
// links and text go into each part without touching the others.
#include "folioin/EBookPageWriter.h"

#include "PartDocument.h"

#include <latch>
#include <thread>

namespace {

using folioin_test::Placer;

// Workers share nothing but the latch, the input paths and the two result vectors: each loads its
// own document from the blank file, writes page 0 three times and saves to a file of its own. The
// checks run on the main thread once all are joined.
TEST_F(Placer, WritersOnSeveralPartsAtOnce)
{
    Open({"DejaVuSerif.ttf"});
    const std::string png = (folder_ / "picture.png").string();
    // The picture must exist before any worker starts, as each hands this path to its writer. The
    // quotes keep a folder name with spaces in one argument.
    ASSERT_EQ(std::system(("/usr/bin/python3 " ZURA_TEST_SOURCE_DIR "/page_report.py image '" + png + "' 64 32 100")
                              .c_str()),
        0);
    const std::string blank = (folder_ / "blank.pdf").string();

    constexpr int kWorkers = 3;
    std::latch start(kWorkers);
    // Sized before the threads start and indexed by worker number, so no two threads write the
    // same element and no lock is needed.
    std::vector<int> links(kWorkers, 0);
    // Starts at -1 because 0 is the value expected from Save: a worker that returns early then
    // fails the check below.
    std::vector<int> saved(kWorkers, -1);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        // The worker number is captured by value, since the loop goes on changing w while the
        // thread runs.
        workers.emplace_back([&, w] {
            auto part = std::make_shared<Converter::ConvDocument>(u"");
            if (!part->Load(std::u16string(blank.begin(), blank.end()), {}, nullptr))
                return;
            // Loading is over before the latch opens, so that the writing of the three parts
            // overlaps.
            start.arrive_and_wait();
            for (int round = 0; round < 3; ++round) {
                auto layout = std::make_shared<EBook::EBookPageLayout>();
                auto line = std::make_shared<EBook::EBookPageLine>();
                auto text = std::make_shared<EBook::EBookText>();
                text->text = u"Part " + std::u16string(1, char16_t(u'0' + w)) + u" link";
                text->family = "DejaVu Serif";
                text->format = "TrueType";
                text->x = 25;
                text->y = 50 + 100 * round;
                line->objects.push_back(text);
                auto image = std::make_shared<EBook::EBookImage>();
                image->path = std::u16string(png.begin(), png.end());
                image->x = 200;
                image->y = 50 + 100 * round;
                image->width = 64;
                image->height = 32;
                line->objects.push_back(image);
                auto link = std::make_shared<EBook::EBookLink>();
                link->type = 2;
                // In "Part 0 link" index 7 is the l of "link" and 11 is the length of the text. A
                // one-digit worker number keeps these offsets right for each worker.
                link->start = 7;
                link->end = 11;
                link->uri = u"https://example.org/part";
                line->links.push_back(link);
                layout->lines.push_back(line);
                EBook::EBookPageWriter writer(part, layout, {25, 30, 25, 30}, false);
                writer.WritePage(0);
            }
            links[static_cast<size_t>(w)] =
                static_cast<int>(part->Pages().GetDocumentPages().GetPage(0)->GetAnnotations().GetLinks().size());
            const std::string out = (folder_ / ("part" + std::to_string(w) + ".pdf")).string();
            saved[static_cast<size_t>(w)] = part->Save(std::u16string(out.begin(), out.end()), false, nullptr, {});
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (int w = 0; w < kWorkers; ++w) {
        // The 3 is one link from each round on the same page, not the number of workers.
        EXPECT_EQ(links[static_cast<size_t>(w)], 3);
        EXPECT_EQ(saved[static_cast<size_t>(w)], 0);
    }
}

} // namespace

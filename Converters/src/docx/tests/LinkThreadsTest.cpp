/*
 * Runs link detection on eight threads that a latch releases together, while each also sets the
 * working folder. Every thread writes to its own slot of a shared vector, which is read after all
 * of them have been joined.
 */
#include "docx/Hyperlinks.h"
#include "docx/MainStream.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

using namespace Converter::Preprocessing;

// Conversions on several threads meet in the grammar's first use and in
// the working folder; each thread still gets its own answers.
TEST(LinkThreads, DetectionOnSeveralThreadsAtOnce)
{
    constexpr int kThreads = 8;
    // The count must equal the number of threads started, or the waiting threads would never be
    // released.
    std::latch start(kThreads);
    std::vector<std::u16string> targets(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // One character per thread, which holds for up to ten threads.
            const std::u16string digit(1, static_cast<char16_t>(u'0' + t));
            start.arrive_and_wait();
            Converter::WordConverter::SetWorkingFolder(u"/tmp/folder" + digit);
            std::vector<LinkRun> runs = {{u"see www.host" + digit + u".example.org, or", false, {}},
                {u"write to me" + digit + u"@example.org", false, {}}};
            for (int round = 0; round < 50; ++round) {
                // Runs that already have links are left alone, so without clearing, later rounds
                // would search nothing.
                runs[0].links.clear();
                runs[1].links.clear();
                // Two paragraphs of one run each.
                DetectParagraphLinks(runs.begin(), runs.begin() + 1);
                DetectParagraphLinks(runs.begin() + 1, runs.end());
            }
            // Text, address, text here; text and address in the second run.
            ASSERT_EQ(runs[0].links.size(), 3u);
            ASSERT_EQ(runs[1].links.size(), 2u);
            targets[t] = runs[0].links[1]->target + u" " + runs[1].links[1]->target;
            EXPECT_FALSE(Converter::WordConverter::GetWorkingFolder().empty());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        const std::u16string digit(1, static_cast<char16_t>(u'0' + t));
        EXPECT_EQ(targets[t], u"http://www.host" + digit + u".example.org mailto:me" + digit + u"@example.org");
    }
    Converter::WordConverter::SetWorkingFolder(u"");
}

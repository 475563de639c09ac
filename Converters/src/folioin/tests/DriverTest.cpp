// The e-book conversion driver: workers, part documents, the merge, the
// final save, progress, cancellation and the files a run leaves behind,
// judged by pdftotext and pdfinfo.
#include "DriverFixture.h"

#include <unistd.h>

namespace {

using folioin_test::Command;
using folioin_test::Driver;
using folioin_test::NumberedLinesInOrder;
using folioin_test::Utf16;
namespace fs = std::filesystem;

TEST(FolioinDriver, WorkersAreTheHardwareThreadsLessOne)
{
    const std::pair<unsigned, int> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {12, 11}};
    for (const auto& [threads, workers] : cases)
        EXPECT_EQ(Converter::FolioinConverter::WorkerCount(threads), workers) << threads << " threads";
}

TEST(FolioinDriver, AuthorIsTheUserLoggedOn)
{
    EXPECT_EQ(Converter::FolioinConverter::UserName(), Utf16(Command("id -un | tr -d '\\n'")));
}

TEST_F(Driver, OneAndThreeWorkersWriteTheSameBook)
{
    const auto book = WriteNumberedBook("book.txt", 200);
    const auto one = Run(book, "one.pdf", 1);
    ASSERT_TRUE(one.done);
    const auto three = Run(book, "three.pdf", 3);
    ASSERT_TRUE(three.done);

    const std::string text = Command("pdftotext '" + Out("one.pdf") + "' -");
    EXPECT_EQ(text, Command("pdftotext '" + Out("three.pdf") + "' -"));
    EXPECT_TRUE(NumberedLinesInOrder(text, 200)) << text;
    const std::string pages = Command("pdfinfo '" + Out("three.pdf") + "' | grep '^Pages:' | awk '{print $2}'");
    ASSERT_GE(std::stoi(pages), 3) << "the book must give every worker a range";
    EXPECT_EQ(pages, Command("pdfinfo '" + Out("one.pdf") + "' | grep '^Pages:' | awk '{print $2}'"));
    EXPECT_EQ(Command("pdfinfo '" + Out("three.pdf") + "' | grep -E '^(Creator|Producer|Page size)'"),
        "Creator:         folioin test\nProducer:        folioin test\nPage size:       612 x 792 pts (letter)\n");

    for (const auto* run : {&one, &three}) {
        // Begin and the range first, End once and last, progress rising
        // to 100.
        ASSERT_GE(run->events.size(), 4u);
        EXPECT_EQ(run->events[0], "begin");
        EXPECT_EQ(run->events[1], "range 0 100");
        EXPECT_EQ(run->events.back(), "end 0");
        EXPECT_EQ(std::count(run->events.begin(), run->events.end(), "end 0"), 1);
        int last = 0;
        for (const auto& event : run->events) {
            if (event.rfind("progress ", 0) == 0) {
                const int percent = std::stoi(event.substr(9));
                EXPECT_GE(percent, last);
                last = percent;
            }
        }
        EXPECT_EQ(last, 100);
    }
    // Three parts, each saved once at the end of its range, then the merged
    // document.
    ASSERT_EQ(three.saves.size(), 4u);
    EXPECT_EQ(three.saves.back(), "0 " + pages.substr(0, pages.size() - 1));
    // The working folder and the part files of the second and third workers
    // are gone.
    EXPECT_EQ(TempEntries(), "");
}

TEST_F(Driver, CancelledRunStopsEveryWorkerAndEndsOnce)
{
    // Every worker has more than one page, and only the first question of
    // all is answered "go on".
    const auto book = WriteNumberedBook("book.txt", 600);
    const auto run = Run(book, "cancelled.pdf", 3, 2);
    EXPECT_FALSE(run.done);
    EXPECT_FALSE(run.encrypted);
    EXPECT_EQ(std::count(run.events.begin(), run.events.end(), "end 0"), 1);
    EXPECT_EQ(run.events.back(), "end 0");
    // Every worker stops after its current page: nothing is saved.
    EXPECT_TRUE(run.saves.empty());
    EXPECT_EQ(TempEntries(), "");
}

TEST_F(Driver, UnreadableBooksAndOutputsFail)
{
    {
        std::ofstream noise(folder_ / "noise.txt", std::ios::binary);
        for (int i = 0; i < 4096; ++i)
            noise << static_cast<char>((i * 7919 + 13) % 256);
    }
    MakeEncryptedEpub(folder_ / "locked.epub");
    struct Case {
        std::string book;
        std::string output;
        bool encrypted;
    };
    const Case cases[] = {
        {(folder_ / "noise.txt").string(), Out("noise.pdf"), false},
        {(folder_ / "missing.epub").string(), Out("missing.pdf"), false},
        {(folder_ / "locked.epub").string(), Out("locked.pdf"), true},
        {WriteNumberedBook("good.txt", 20).string(), (folder_ / "no-such-folder" / "out.pdf").string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.book + " -> " + c.output);
        const auto run = Run(c.book, c.output, 2);
        EXPECT_FALSE(run.done);
        EXPECT_EQ(run.encrypted, c.encrypted);
        EXPECT_EQ(std::count(run.events.begin(), run.events.end(), "end 0"), 1);
        EXPECT_EQ(run.events.back(), "end 0");
        EXPECT_FALSE(fs::exists(c.output));
        EXPECT_EQ(TempEntries(), "");
    }
}

TEST_F(Driver, EndIsReportedOnceWhenAnErrorLeavesTheRun)
{
    // Without the template the core raises its error, which leaves the
    // driver; End is still reported, once.
    const auto book = WriteNumberedBook("book.txt", 20);
    fs::create_directories(folder_ / "bare" / "resources");
    const auto run = Run(book, "out.pdf", 2, 0, (folder_ / "bare").string());
    EXPECT_TRUE(run.threw);
    EXPECT_EQ(std::count(run.events.begin(), run.events.end(), "end 0"), 1);
    EXPECT_EQ(run.events.back(), "end 0");
}

TEST_F(Driver, NullProgressTableConvertsWithoutCallbacks)
{
    const auto book = WriteNumberedBook("book.txt", 50);
    Converter::EBookConvertParameters parameters = Parameters(book, Out("quiet.pdf"), ZURA_BINARY_DIR);
    parameters.progressCallbacks = nullptr;
    Converter::FolioinConverter::Options options;
    options.workers = 2;
    Converter::FolioinConverter driver(parameters, options);
    EXPECT_TRUE(driver.Convert());
    EXPECT_TRUE(NumberedLinesInOrder(Command("pdftotext '" + Out("quiet.pdf") + "' -"), 50));
}

} // namespace

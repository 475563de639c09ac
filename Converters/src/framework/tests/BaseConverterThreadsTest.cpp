// Conversions on several threads at once: each resets the core's
// process-wide folders and font catalogue, so their runs take turns.
#include "ConverterTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using converter_test::MakePdf;
using converter_test::Parameters;
using converter_test::Recorder;
using converter_test::RecordingDriver;
using converter_test::WriteTestFile;

TEST(BaseConverterThreadsTest, RunsOnSeveralThreadsTakeTurns)
{
    // The labels option numbers the first pages in roman, so page index 2 appears as "iii" in its
    // caption. The file is written once, before the threads start, and they share only its path.
    const std::string path = WriteTestFile("threads.pdf", MakePdf({3, true}));
    constexpr int kThreads = 3;
    struct Outcome {
        int32_t result = -1;
        std::vector<uint32_t> pages;
        std::vector<std::u16string> captions;
        Recorder recorder;
    };
    // Sized up front and never resized, so the reference each thread holds to its own element
    // stays valid.
    std::vector<Outcome> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The init-capture binds outcomes[i] while the loop runs; capturing i by reference would
        // let a thread read a later value.
        threads.emplace_back([&path, &outcome = outcomes[i]] {
            Parameters parameters(path);
            const Converter::ProgressCallbacks table = Recorder::Table();
            parameters.SetProgress(&table, &outcome.recorder);
            RecordingDriver driver(parameters.block);
            outcome.result = driver.Run();
            outcome.pages = driver.pages;
            outcome.captions = driver.captions;
        });
    }
    // The outcomes are read only after the joins, when no thread can still be writing them.
    for (auto& thread : threads)
        thread.join();
    for (const Outcome& outcome : outcomes) {
        EXPECT_EQ(outcome.result, Converter::kConvertOk);
        EXPECT_EQ(outcome.pages, (std::vector<uint32_t>{0, 1, 2}));
        ASSERT_EQ(outcome.captions.size(), 3u);
        EXPECT_EQ(outcome.captions[2], u"\"iii\" (Page 3 of 3) ");
        ASSERT_FALSE(outcome.recorder.calls.empty());
        EXPECT_EQ(outcome.recorder.calls.back(), "end 0");
        EXPECT_EQ(outcome.recorder.percents.back(), 100);
    }
}

} // namespace

// The page loop: range, captions, progress, cancel and result codes, over
// small files written by hand.
#include "ConverterTestSupport.h"

#include "base/ResourcePaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using converter_test::MakePdf;
using converter_test::Parameters;
using converter_test::PdfOptions;
using converter_test::Recorder;
using converter_test::RecordingDriver;
using converter_test::WriteTestFile;

// What a run leaves behind, copied out because the driver itself ends with RunDriver. The recorder
// is a member so that its address can be given to the callbacks before the run.
struct RunOutcome {
    int32_t result = 0;
    std::vector<uint32_t> pages;
    std::vector<std::u16string> captions;
    int prepared = 0;
    int finished = 0;
    Recorder recorder;
};

struct RunSetup {
    // Not explicit, so that a test can write RunDriver({path, 2, 3}). Page indices count from 0,
    // and the default range reaches to the end of the document.
    RunSetup(std::string input, uint32_t firstPage = 0, uint32_t lastPage = 0xFFFFFFFFu)
        : path(std::move(input)), first(firstPage), last(lastPage)
    {
    }
    std::string path;
    uint32_t first;
    uint32_t last;
    bool withTable = true;
    // Counts exported pages: 0 cancels before the first page, 3 after the third. Left at -1, the
    // run is not cancelled.
    int cancelAfter = -1;
    bool savePartial = false;
    // The index of the page on which the driver stores an error result; -1 stores none.
    int storeOnPage = -1;
    bool prepareAnswer = true;
};

RunOutcome RunDriver(const RunSetup& setup)
{
    RunOutcome outcome;
    Parameters parameters(setup.path, setup.first, setup.last);
    // The table and the recorder are handed over by address, so both have to stay in scope until
    // Run returns. The driver's switches are likewise set before Run.
    const Converter::ProgressCallbacks table = Recorder::Table();
    if (setup.withTable)
        parameters.SetProgress(&table, &outcome.recorder);
    RecordingDriver driver(parameters.block);
    driver.savePartial = setup.savePartial;
    driver.storeOnPage = setup.storeOnPage;
    driver.prepareAnswer = setup.prepareAnswer;
    outcome.recorder.cancelAfter = setup.cancelAfter;
    // Lets the recorder follow the driver's count of exported pages while the run is going on,
    // which is what cancelAfter is measured against.
    outcome.recorder.exported = &driver.exported;
    outcome.result = driver.Run();
    outcome.pages = driver.pages;
    outcome.captions = driver.captions;
    outcome.prepared = driver.prepared;
    outcome.finished = driver.finished;
    return outcome;
}

// Both ends are included: Indices(2, 3) gives 2 and 3, and first past last gives an empty list.
// last must stay below the largest uint32_t, or the loop condition would hold for good.
std::vector<uint32_t> Indices(uint32_t first, uint32_t last)
{
    std::vector<uint32_t> indices;
    for (uint32_t i = first; i <= last; ++i)
        indices.push_back(i);
    return indices;
}

// Six pages have the indices 0 to 5, so 4..100 is cut to 4 and 5. A range that holds no page is
// not an error: the run still begins, finishes once, ends with 0 and returns kConvertOk.
TEST(BaseConverterTest, WalksTheRangeClampedToTheDocument)
{
    const std::string path = WriteTestFile("range.pdf", MakePdf({6, false}));
    struct Case {
        uint32_t first;
        uint32_t last;
        std::vector<uint32_t> pages;
    };
    const Case cases[] = {
        {0, 0xFFFFFFFFu, Indices(0, 5)}, // "to the end"
        {2, 3, Indices(2, 3)},
        {4, 100, Indices(4, 5)},
        {3, 2, {}}, // first past last
        {6, 9, {}}, // wholly past the document
        {5, 5, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        const RunOutcome outcome = RunDriver({path, c.first, c.last});
        EXPECT_EQ(outcome.result, Converter::kConvertOk);
        EXPECT_EQ(outcome.pages, c.pages);
        EXPECT_EQ(outcome.finished, 1);
        ASSERT_FALSE(outcome.recorder.calls.empty());
        EXPECT_EQ(outcome.recorder.calls.front(), "begin");
        EXPECT_EQ(outcome.recorder.calls.back(), "end 0");
        // An empty range need not report a percentage, and back() on an empty list would be
        // undefined.
        if (!c.pages.empty()) {
            EXPECT_EQ(outcome.recorder.percents.back(), 100);
        }
    }
}

TEST(BaseConverterTest, CaptionsCarryTheLabelAndThePlaceInTheRange)
{
    const std::string labelled = WriteTestFile("labelled.pdf", MakePdf({10, true}));
    const RunOutcome all = RunDriver({labelled});
    const char16_t* labels[] = {u"i", u"ii", u"iii", u"iv", u"1", u"2", u"3", u"4", u"5", u"6"};
    // Fatal on a mismatch, because the loop below indexes ten captions.
    ASSERT_EQ(all.captions.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        const std::string number = std::to_string(i + 1);
        // The label and the position are separate: the fifth page is labelled "1" but reads `"1"
        // (Page 5 of 10) `, trailing space included.
        EXPECT_EQ(all.captions[i],
            u"\"" + std::u16string(labels[i]) + u"\" (Page " + std::u16string(number.begin(), number.end())
                + u" of 10) ");
    }
    // Without labels the page's number stands in; K counts in the range.
    const std::string plain = WriteTestFile("plain.pdf", MakePdf({7, false}));
    // Indices 2 to 6 are the pages numbered 3 to 7, so the first caption names page 3 but counts
    // it as 1 of 5.
    const RunOutcome part = RunDriver({plain, 2, 6});
    ASSERT_FALSE(part.captions.empty());
    EXPECT_EQ(part.captions.front(), u"\"3\" (Page 1 of 5) ");
    EXPECT_EQ(part.captions.back(), u"\"7\" (Page 5 of 5) ");
}

TEST(BaseConverterTest, ProgressRisesByStagesAndIsThrottledToWholePoints)
{
    // Ten pages: loaded (not reported), extracted (3 points) and exported
    // (5 points) are each reported, then the next page. Two hundred pages:
    // a stage moves the run by less than a point, so only the pages count.
    struct Case {
        int pages;
        size_t reports;
    };
    // Ten pages give three reports each, hence 30. Two hundred pages give one each, so whole
    // percentages repeat, and the order check below accepts equal neighbours.
    const Case cases[] = {{10, 30}, {200, 200}, {1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        const std::string path = WriteTestFile("progress.pdf", MakePdf({c.pages, false}));
        const RunOutcome outcome = RunDriver({path});
        const std::vector<int>& percents = outcome.recorder.percents;
        EXPECT_EQ(percents.size(), c.reports);
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        ASSERT_FALSE(percents.empty());
        EXPECT_EQ(percents.back(), 100);
        EXPECT_EQ(outcome.recorder.calls[1], "range 0 100");
    }
}

// Saving a part takes both the driver's consent and at least one exported page; lacking either,
// the result says that nothing was saved. The finishing step runs in each case, and the host is
// told "end 0" while the cancellation shows only in the result.
TEST(BaseConverterTest, CancelEndsTheLoopAndTheResultTellsWhetherThePartWasSaved)
{
    const std::string path = WriteTestFile("cancel.pdf", MakePdf({5, false}));
    struct Case {
        int cancelAfter;
        bool savePartial;
        size_t exported;
        int32_t result;
    };
    const Case cases[] = {
        {0, false, 0, Converter::kConvertCancelledNothingSaved},
        // Nothing exported: there is nothing to save.
        {0, true, 0, Converter::kConvertCancelledNothingSaved},
        {1, false, 1, Converter::kConvertCancelledNothingSaved},
        {1, true, 1, Converter::kConvertCancelledPartialSaved},
        {3, true, 3, Converter::kConvertCancelledPartialSaved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cancelAfter) + (c.savePartial ? " save" : " discard"));
        RunSetup setup(path);
        setup.cancelAfter = c.cancelAfter;
        setup.savePartial = c.savePartial;
        const RunOutcome outcome = RunDriver(setup);
        EXPECT_EQ(outcome.pages.size(), c.exported);
        EXPECT_EQ(outcome.finished, 1);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.recorder.calls.back(), "end 0");
    }
}

TEST(BaseConverterTest, WithoutACallbackTableTheRunIsNeverCancelled)
{
    const std::string path = WriteTestFile("silent.pdf", MakePdf({3, false}));
    RunSetup setup(path);
    setup.withTable = false;
    const RunOutcome outcome = RunDriver(setup);
    EXPECT_EQ(outcome.result, Converter::kConvertOk);
    EXPECT_EQ(outcome.pages, Indices(0, 2));
    EXPECT_TRUE(outcome.recorder.calls.empty());

    // A table whose entries are all null is skipped the same way.
    Parameters parameters(path);
    // Value initialisation sets the entries to null, so this covers a table that is present but
    // has nothing to call.
    const Converter::ProgressCallbacks empty{};
    parameters.SetProgress(&empty, nullptr);
    RecordingDriver driver(parameters.block);
    EXPECT_EQ(driver.Run(), Converter::kConvertOk);
    EXPECT_EQ(driver.exported, 3);
}

// A converter the host watches shows its last percentage a third of a
// second before it tells the end; the test drivers leave the pause out.
TEST(BaseConverterTest, TheEndIsToldAfterTheFinalPause)
{
    const std::string path = WriteTestFile("pause.pdf", MakePdf({1, false}));
    Parameters parameters(path);
    const Converter::ProgressCallbacks table = Recorder::Table();
    Recorder recorder;
    parameters.SetProgress(&table, &recorder);
    RecordingDriver driver(parameters.block);
    // Puts back the pause that the test drivers otherwise skip.
    driver.KeepFinalPause();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(driver.Run(), Converter::kConvertOk);
    // Only a lower bound is checked, on a clock that does not run backwards, so a slow machine
    // cannot fail the test. The measured time includes the conversion itself.
    EXPECT_GE(std::chrono::steady_clock::now() - start, Converter::BaseConverter::kFinalPause);
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.back(), "end 0");
}

TEST(BaseConverterTest, AStoredResultEndsTheRunAfterThatPage)
{
    const std::string path = WriteTestFile("stored.pdf", MakePdf({4, false}));
    RunSetup setup(path);
    // Index 1 is the second page. It is still recorded, so pages 0 and 1 appear and 2 and 3 do
    // not.
    setup.storeOnPage = 1;
    const RunOutcome outcome = RunDriver(setup);
    EXPECT_EQ(outcome.pages, Indices(0, 1));
    // A stored error ends the loop but not the orderly close: the finishing step runs and the host
    // gets "end 0", with the error only in the return value.
    EXPECT_EQ(outcome.finished, 1);
    EXPECT_EQ(outcome.result, Converter::kConvertCriticalDocumentError);
    EXPECT_EQ(outcome.recorder.calls.back(), "end 0");
}

TEST(BaseConverterTest, PrepareFailingEndsTheRunBeforeAnyPage)
{
    const std::string path = WriteTestFile("prepare.pdf", MakePdf({2, false}));
    RunSetup setup(path);
    setup.prepareAnswer = false;
    const RunOutcome outcome = RunDriver(setup);
    EXPECT_EQ(outcome.result, Converter::kConvertPrepareFailed);
    EXPECT_TRUE(outcome.pages.empty());
    EXPECT_EQ(outcome.finished, 0);
    // The whole list is compared, so this also proves that no "begin" was sent. The code is
    // written in decimal: 0x70003 reads "end 458755".
    EXPECT_EQ(outcome.recorder.calls, (std::vector<std::string>{"end " + std::to_string(0x70003)}));
}

TEST(BaseConverterTest, AnInputThatDoesNotOpenEndsTheRunBeforePrepare)
{
    // A catalog with an empty page tree, as opposed to the unreadable inputs beside it: a document
    // with no page to convert gives the same result as no document.
    const std::string noPages = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                                "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"
                                "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    const std::string inputs[] = {
        WriteTestFile("junk.pdf", "this is no PDF file at all\n"),
        WriteTestFile("empty.pdf", ""),
        WriteTestFile("nopages.pdf", noPages),
        (std::filesystem::path(ZURA_TEST_BINARY_DIR) / "missing.pdf").string(),
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const RunOutcome outcome = RunDriver({input});
        EXPECT_EQ(outcome.result, Converter::kConvertNoDocument);
        // Zero here separates this failure from a refused preparation, which has its own result
        // and end code.
        EXPECT_EQ(outcome.prepared, 0);
        EXPECT_EQ(outcome.finished, 0);
        EXPECT_EQ(outcome.recorder.calls, (std::vector<std::string>{"end " + std::to_string(0x70002)}));
    }
}

} // namespace

namespace {

// Checks the folders after the run through the core's own lookup. The temporary and data folders
// come from the parameter block, while the resource folder is expected under the build directory.
TEST(BaseConverterTest, ARunGivesTheCoreItsThreeFolders)
{
    const std::string path = converter_test::WriteTestFile("folders.pdf", converter_test::MakePdf({1, false}));
    converter_test::Parameters parameters(path);
    parameters.temporary = u"/tmp/conversion-temporary";
    // The block holds bare pointers into these strings, so the strings must outlive the run and
    // stay unchanged once c_str() has been taken.
    parameters.block.temporaryFolder = parameters.temporary.c_str();
    const std::u16string appData = u"/tmp/conversion-data";
    parameters.block.applicationDataFolder = appData.c_str();
    converter_test::RecordingDriver driver(parameters.block);
    EXPECT_EQ(driver.Run(), Converter::kConvertOk);
    // The u"" prefix turns the joined narrow literals into one UTF-16 literal. The resource path
    // is expected with a closing slash, the other two exactly as they were given.
    EXPECT_EQ(Core::GetResourcePath(Core::ResourceRootPath), u"" ZURA_BINARY_DIR "/resources/");
    EXPECT_EQ(Core::GetResourcePath(Core::TemporaryFolderPath), u"/tmp/conversion-temporary");
    EXPECT_EQ(Core::GetResourcePath(Core::ApplicationDataPath), appData);
    EXPECT_EQ(driver.exported, 1);
}

} // namespace

// The module's log lines go to the process's "Logger": what opening and
// saving write, with their levels and the entry that wrote them.
#include "DocgraphTestSupport.h"
#include "TestLogger.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace docgraphtest;

// Compares whole lines, so level, entry and text in a line such as "3|PDDone|Terminating ZURA"
// must all agree.
bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(DocgraphLogging, OpenAndSaveWriteTheirLinesAndFailuresTheirReason)
{
    SODetails::BasicServiceObjectPtr logger = sotest::ServeTestLogger();
    ASSERT_TRUE(logger);
    InitLibrary();
    const std::filesystem::path folder = ScratchFolder("logging");
    WriteNumberedPages(folder / "in.pdf", 1);
    // The result is dropped on purpose: lines logged during start-up and page writing must not mix
    // with those checked below.
    sotest::TakeLoggedLines(logger.get());

    PDDoc doc = nullptr;
    ASSERT_EQ(PD_OK, OpenFile(folder / "in.pdf", &doc));
    const std::u16string out = Wide((folder / "out.pdf").string());
    // The record holds a bare pointer into out, so out has to live until the save call returns.
    const _PDDocSaveParamsRec save{sizeof(_PDDocSaveParamsRec), 0, nullptr, out.c_str(), nullptr, nullptr, nullptr};
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDDocSave)(doc, &save));
    HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc);
    PDDoc missing = nullptr;
    EXPECT_EQ(PD_OPEN_FAILED, OpenFile(folder / "missing.pdf", &missing));

    const std::vector<std::string> lines = sotest::TakeLoggedLines(logger.get());
    EXPECT_TRUE(Has(lines, "3|PDDocOpen|DOCGRAPH: loading document: " + (folder / "in.pdf").string()));
    EXPECT_TRUE(Has(lines, "3|PDDocSave|Saving document: " + (folder / "out.pdf").string()));
    EXPECT_TRUE(Has(lines, "3|PDDocSave|Saving document: '" + (folder / "out.pdf").string() + "' is complete"));
    // Runs after the first batch was taken, so its line is looked up in a second batch.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDDone)());
    EXPECT_TRUE(Has(sotest::TakeLoggedLines(logger.get()), "3|PDDone|Terminating ZURA"));
    // rfind limited to position 0 is a prefix test: level 1 and the entry name are fixed, while
    // the wording of the reason stays open.
    const auto failure = std::find_if(lines.begin(), lines.end(),
        [](const std::string& line) { return line.rfind("1|PDDocOpen|", 0) == 0; });
    EXPECT_NE(lines.end(), failure) << ::testing::PrintToString(lines);
}

} // namespace

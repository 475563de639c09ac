// Vector content parsed into page elements and written back by `pdfprobe
// redraw`, judged by pikepdf (q and Q balanced) and pdftoppm (the page
// renders as before): graphics/compare_redraw.py over the fixtures of
// graphics/make_vector_fixtures.py.
#include "loader_test_util.h"
#include "oracle_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using loadertest::TempDir;
using oracletest::Capture;
using oracletest::kProbe;
using oracletest::kPython;
using oracletest::Quote;
using oracletest::Shell;

namespace {

const std::string kScripts = std::string(ZURA_TEST_SOURCE_DIR) + "/graphics/";

TEST(ElementsOracle, RedrawnVectorContentRendersAsBeforeWithBalancedStates)
{
    TempDir fixtures;
    TempDir output;
    ASSERT_EQ(Shell(kPython + " " + Quote(kScripts + "make_vector_fixtures.py") + " "
                  + Quote(fixtures.Path().string())),
        0);
    std::string files;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures.Path())) {
        files += " " + Quote(entry.path().string());
        ++count;
    }
    ASSERT_GE(count, 6);
    const auto [report, status] = Capture(kPython + " " + Quote(kScripts + "compare_redraw.py") + " " + Quote(kProbe)
        + " " + Quote(output.Path().string()) + files + " 2>&1");
    EXPECT_EQ(status, 0) << report;
}

} // namespace

// `pdfprobe shadings` and the saving of shadings and patterns judged by
// pikepdf and qpdf over shadings of every type made by ghostscript (shfill)
// and cairo (linear, radial and mesh gradients): graphics/shadings_oracle.py.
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

namespace {

const std::string kScripts = std::string(ZURA_TEST_SOURCE_DIR) + "/graphics/";

TEST(ShadingsOracle, TypesBoxesAndMeshCountsMatchPikepdfAndSavingKeepsEveryReference)
{
    TempDir work;
    // Real files whose themes shade, listed too where installed.
    std::string real;
    for (const char* path : {"/usr/share/doc/texlive-doc/latex/beamer/beamerexample-conference-talk.pdf",
             "/usr/share/doc/texlive-doc/latex/beamer/beamerexample-lecture-beamer-version.pdf"}) {
        if (std::filesystem::exists(path))
            real += " " + Quote(path);
    }
    const auto [report, status] = Capture(kPython + " " + Quote(kScripts + "shadings_oracle.py") + " " + Quote(kProbe)
        + " " + Quote(work.Path().string()) + real + " 2>&1");
    EXPECT_EQ(status, 0) << report;
}

} // namespace

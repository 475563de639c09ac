// Page labels judged by pikepdf: every page's label printed by
// `pdfprobe labels` equals pikepdf's Page.label over fixtures made at test
// time (docedit/labels_oracle.py) for decimal, roman, letter styles,
// prefixes and start values.
#include "loader_test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(PageLabelsOracle, LabelsEqualPikepdf)
{
    loadertest::TempDir dir;
    const std::string command = std::string("/usr/bin/python3 '") + ZURA_TEST_SOURCE_DIR
        + "/pages/docedit/labels_oracle.py' '" + ZURA_BINARY_DIR + "/bin/pdfprobe' '" + dir.Path().string() + "'";
    EXPECT_EQ(Shell(command), 0);
}

// FDF round trips between pdfprobe and pdftk (fdf_oracle.py): our export
// filled by pdftk, pdftk's FDF imported by us, failures that write nothing.
#include "loader_test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

TEST(FDFOracle, ExchangesValuesWithPdftk)
{
    loadertest::TempDir dir;
    const std::string command = std::string("/usr/bin/python3 '") + ZURA_TEST_SOURCE_DIR + "/forms/fdf_oracle.py' '"
        + ZURA_BINARY_DIR + "/bin/pdfprobe' '" + dir.Path().string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Forms filled by pdfprobe and judged by qpdf, pikepdf and poppler
// (forms_oracle.py): field lists equal qpdf's, saves pass qpdf --check,
// values read back, text lands inside its widget, rotation, password and
// never-opened pages.
#include "loader_test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

TEST(FormsOracle, FilledFormsPassTheTools)
{
    loadertest::TempDir dir;
    const std::string command = std::string("/usr/bin/python3 '") + ZURA_TEST_SOURCE_DIR + "/forms/forms_oracle.py' '"
        + ZURA_BINARY_DIR + "/bin/pdfprobe' '" + dir.Path().string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

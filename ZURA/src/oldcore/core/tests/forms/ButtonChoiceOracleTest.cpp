// Button and choice fields set by pdfprobe and judged by pikepdf, qpdf,
// poppler and mupdf (button_choice_oracle.py): check boxes and radio groups
// in unison, the marks drawn, combo and list boxes shown after flattening,
// the list's scrolling and highlight, and push-button appearances.
#include "loader_test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

TEST(ButtonChoiceOracle, SetFieldsPassTheTools)
{
    loadertest::TempDir dir;
    const std::string command = std::string("/usr/bin/python3 '") + ZURA_TEST_SOURCE_DIR
        + "/forms/button_choice_oracle.py' '" + ZURA_BINARY_DIR + "/bin/pdfprobe' '" + dir.Path().string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

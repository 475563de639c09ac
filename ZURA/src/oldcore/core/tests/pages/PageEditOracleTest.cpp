// Page edits saved by pdfprobe and judged by qpdf, poppler and pikepdf
// (docedit/page_edit_oracle.py): a blank page inserted, a page removed,
// pages copied from another document with their text and links, and the
// catalog and page-tree entries a save must keep.
#include "loader_test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

TEST(PageEditOracle, EditedFilesPassTheTools)
{
    loadertest::TempDir dir;
    const std::string command = std::string("/usr/bin/python3 '") + ZURA_TEST_SOURCE_DIR
        + "/pages/docedit/page_edit_oracle.py' '" + ZURA_BINARY_DIR + "/bin/pdfprobe' '" + dir.Path().string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

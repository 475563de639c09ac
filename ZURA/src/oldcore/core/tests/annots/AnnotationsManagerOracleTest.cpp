// Page annotations written by pdfprobe and judged by pikepdf, qpdf and
// poppler (annotations_oracle.py): the listing, a new note, removals that
// keep the other elements, updates that append only what changed, reply
// threads after a rebuild and hostile threads.
#include "loader_test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

TEST(AnnotationsManagerOracle, EditedFilesPassTheTools)
{
    loadertest::TempDir dir;
    const std::string command = std::string("/usr/bin/python3 '") + ZURA_TEST_SOURCE_DIR
        + "/annots/annotations_oracle.py' '" + ZURA_BINARY_DIR + "/bin/pdfprobe' '" + dir.Path().string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

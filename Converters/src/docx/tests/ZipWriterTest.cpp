#include "docx/ZipArchive.h"
#include <gtest/gtest.h>
TEST(ZipWriter, Placeholder) { SUCCEED(); }

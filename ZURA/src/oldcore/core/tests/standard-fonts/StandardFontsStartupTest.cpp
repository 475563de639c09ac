// Start-up of the process's standard font table: a failed build leaves no
// table behind, and a later start from a sound folder succeeds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "standard-fonts/StandardFontPrograms.h"
#include "standard-fonts/StandardFontTable.h"

namespace {

TEST(StandardFontStartUp, AFailedStartLeavesNoTableAndCanBeRetried)
{
    EXPECT_THROW(Core::StandardFontTable::Initialize("/nonexistent/standard-fonts"), Core::StandardFontError);

    setenv(Core::kStandardFontFolderVariable, "/nonexistent/from-the-environment", 1);
    try {
        Core::StandardFontTable::Instance();
        FAIL() << "built from a missing folder";
    } catch (const Core::StandardFontError& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent/from-the-environment"), std::string::npos)
            << error.what();
    }

    setenv(Core::kStandardFontFolderVariable, ZURA_RESOURCES_DIR "/fonts/standard", 1);
    const Core::StandardFontTable& table = Core::StandardFontTable::Instance();
    EXPECT_EQ(table[13].description.FontName, "ZapfDingbats");
    EXPECT_EQ(&Core::StandardFontTable::Initialize("/nonexistent/standard-fonts"), &table);
}

}  // namespace

/*
 * Checks that registry values can be written, read as text and deleted, that failures carry the
 * right Windows codes, and that a component counts as installed only through a regular file in an
 * applications folder. Each test sets up a ScratchHome first, and the registry tests call
 * UseBuildModules before they use the store. CodeOfCall turns a WinException into a number, so
 * most failures are checked in one line.
 */
#include "ProxyTestSupport.h"

#include <win-specific/Components.h>
#include <win-specific/Registry.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace WinCommon::Registry;
using proxytest::ScratchHome;

const std::u16string kKey = u"ZURA\\Registry Test\\Inner";

// The Windows error a call raises, 0 when it raises nothing.
template <class Call>
int CodeOfCall(Call&& call)
{
    // Only WinException is turned into a code; another exception leaves the helper and fails the
    // test.
    try {
        call();
    } catch (const WinCommon::WinException& error) {
        return error.Code();
    }
    return 0;
}

TEST(Registry, ValuesRoundTripAndReadAsText)
{
    ScratchHome home;
    proxytest::UseBuildModules();
    SaveString(HKEY_CURRENT_USER, kKey, u"Name", u"Vistrel");
    std::u16string text = u"before";
    LoadStringW(HKEY_CURRENT_USER, kKey, u"Name", text);
    EXPECT_EQ(text, u"Vistrel");

    // A word reads as its bytes taken as UTF-16: 1 is U+0001.
    SaveInt(HKEY_CURRENT_USER, kKey.c_str(), u"Flag", 1);
    // The bytes are 01 00 00 00, so the second unit is NUL and ends the text after one character.
    LoadStringW(HKEY_CURRENT_USER, kKey, u"Flag", text);
    EXPECT_EQ(text, std::u16string(1, u'\x0001'));

    // An empty text leaves the out text as it was.
    SaveString(HKEY_CURRENT_USER, kKey.c_str(), u"Empty", u"");
    // The marker tells a text left alone from one set to empty.
    text = u"kept";
    LoadStringW(HKEY_CURRENT_USER, kKey, u"Empty", text);
    EXPECT_EQ(text, u"kept");

    // Creating an existing key changes nothing; a new one is there to read.
    CreateSection(HKEY_CURRENT_USER, kKey);
    LoadStringW(HKEY_CURRENT_USER, kKey, u"Name", text);
    EXPECT_EQ(text, u"Vistrel");
    CreateSection(HKEY_CURRENT_USER, u"ZURA\\Fresh");
    // The key exists by now, so this 2 stands for the missing value.
    EXPECT_EQ(CodeOfCall([&] { LoadStringW(HKEY_CURRENT_USER, u"ZURA\\Fresh", u"None", text); }), 2);

    DeleteKey(HKEY_CURRENT_USER, kKey, u"Name");
    EXPECT_EQ(CodeOfCall([&] { LoadStringW(HKEY_CURRENT_USER, kKey, u"Name", text); }), 2);
    // There is no expectation on this line: the read would throw, and so fail the test, if
    // deleting "Name" had taken the key or "Flag" with it.
    LoadStringW(HKEY_CURRENT_USER, kKey, u"Flag", text); // the key and its other values stay
}

// Code 2 is checked for a missing key and for a missing value, in reading and in deleting, and
// code 5 for each kind of write to the machine root.
TEST(Registry, FailuresCarryWindowsCodes)
{
    ScratchHome home;
    proxytest::UseBuildModules();
    std::u16string text;
    EXPECT_EQ(CodeOfCall([&] { LoadStringW(HKEY_CURRENT_USER, u"ZURA\\Missing", u"Name", text); }), 2);
    SaveString(HKEY_CURRENT_USER, kKey, u"Name", u"x");
    EXPECT_EQ(CodeOfCall([&] { LoadStringW(HKEY_CURRENT_USER, kKey, u"Other", text); }), 2);
    EXPECT_EQ(CodeOfCall([&] { DeleteKey(HKEY_CURRENT_USER, kKey, u"Other"); }), 2);
    EXPECT_EQ(CodeOfCall([&] { DeleteKey(HKEY_CURRENT_USER, u"ZURA\\Missing", u"Name"); }), 2);

    // The machine root is read, never written.
    EXPECT_EQ(CodeOfCall([&] { SaveString(HKEY_LOCAL_MACHINE, kKey, u"Name", u"x"); }), 5);
    // These refusals come from CheckWritable, before the store is asked for, so it does not matter
    // that no machine settings exist yet.
    EXPECT_EQ(CodeOfCall([&] { SaveInt(HKEY_LOCAL_MACHINE, kKey.c_str(), u"Flag", 1); }), 5);
    EXPECT_EQ(CodeOfCall([&] { CreateSection(HKEY_LOCAL_MACHINE, kKey); }), 5);
    EXPECT_EQ(CodeOfCall([&] { DeleteKey(HKEY_LOCAL_MACHINE, kKey, u"Name"); }), 5);
    // std::ofstream does not create folders, so the parent must be there before the file is
    // written.
    std::filesystem::create_directories(home.MachineSettingsFile().parent_path());
    // The nesting starts at "Registry Test", without the "ZURA" that begins kKey, and the read
    // below is still expected to find the value.
    std::ofstream(home.MachineSettingsFile()) << R"({"Registry Test": {"Inner": {"Name": "machine"}}})";
    // Catching the exception here puts its message into the failure report.
    try {
        LoadStringW(HKEY_LOCAL_MACHINE, kKey, u"Name", text);
        EXPECT_EQ(text, u"machine");
    } catch (const WinCommon::WinException& error) {
        ADD_FAILURE() << error.what();
    }

    // The error's text: the system's for our codes, "0" for 0, else the number.
    try {
        // The code of this refusal is checked above; this looks at the message, which ends in a
        // carriage return and a line feed.
        SaveString(HKEY_LOCAL_MACHINE, kKey, u"Name", u"x");
    } catch (const WinCommon::WinException& error) {
        EXPECT_STREQ(error.what(), "Access is denied.\r\n");
    }
    EXPECT_EQ(WinCommon::GetWin32ErrorMessage(0), "0");
    EXPECT_EQ(WinCommon::GetWin32ErrorMessage(2), "The system cannot find the file specified.\r\n");
    EXPECT_EQ(WinCommon::GetWin32ErrorMessage(12345), "12345");
}

TEST(Components, InstalledWhenTheDesktopEntryIsInAnApplicationsFolder)
{
    ScratchHome home;
    const char* saved = std::getenv("XDG_DATA_DIRS");
    // The copy is needed because setenv below may invalidate the pointer that getenv gave.
    const std::string savedDirs = saved != nullptr ? saved : "";
    // The list set from this folder starts with a relative entry, which the lookup has to skip
    // before it reaches the system folder.
    const auto system = home.Root() / "system";
    ::setenv("XDG_DATA_DIRS", ("relative:" + system.string()).c_str(), 1);
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A null pointer must not reach the std::filesystem::path constructor below, so the test stops
    // here if the variable is unset.
    ASSERT_NE(dataHome, nullptr);
    std::filesystem::create_directories(std::filesystem::path(dataHome) / "applications");
    // This makes a directory with the name of a desktop entry, to show that the name alone is not
    // enough.
    std::filesystem::create_directories(system / "applications" / "folder.desktop");
    std::ofstream(std::filesystem::path(dataHome) / "applications" / "user.desktop") << "[Desktop Entry]\n";
    std::ofstream(system / "applications" / "system.desktop") << "[Desktop Entry]\n";
    EXPECT_TRUE(WinCommon::IsComponentInstalled("user.desktop"));
    EXPECT_TRUE(WinCommon::IsComponentInstalled("system.desktop"));
    EXPECT_FALSE(WinCommon::IsComponentInstalled("missing.desktop"));
    EXPECT_FALSE(WinCommon::IsComponentInstalled("folder.desktop"));
    EXPECT_FALSE(WinCommon::IsComponentInstalled(""));
    // This path would lead to the user.desktop created above, so it is the refusal of slashes that
    // makes the answer false.
    EXPECT_FALSE(WinCommon::IsComponentInstalled("../applications/user.desktop"));
    // A variable that was unset before is unset again, not left behind as an empty string.
    if (saved != nullptr) {
        ::setenv("XDG_DATA_DIRS", savedDirs.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_DIRS");
    }
}

} // namespace

#include "ProxyTestSupport.h"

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
    LoadStringW(HKEY_CURRENT_USER, kKey, u"Flag", text);
    EXPECT_EQ(text, std::u16string(1, u'\x0001'));

    // An empty text leaves the out text as it was.
    SaveString(HKEY_CURRENT_USER, kKey.c_str(), u"Empty", u"");
    text = u"kept";
    LoadStringW(HKEY_CURRENT_USER, kKey, u"Empty", text);
    EXPECT_EQ(text, u"kept");

    // Creating an existing key changes nothing; a new one is there to read.
    CreateSection(HKEY_CURRENT_USER, kKey);
    LoadStringW(HKEY_CURRENT_USER, kKey, u"Name", text);
    EXPECT_EQ(text, u"Vistrel");
    CreateSection(HKEY_CURRENT_USER, u"ZURA\\Fresh");
    EXPECT_EQ(CodeOfCall([&] { LoadStringW(HKEY_CURRENT_USER, u"ZURA\\Fresh", u"None", text); }), 2);

    DeleteKey(HKEY_CURRENT_USER, kKey, u"Name");
    EXPECT_EQ(CodeOfCall([&] { LoadStringW(HKEY_CURRENT_USER, kKey, u"Name", text); }), 2);
    LoadStringW(HKEY_CURRENT_USER, kKey, u"Flag", text); // the key and its other values stay
}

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
    EXPECT_EQ(CodeOfCall([&] { SaveInt(HKEY_LOCAL_MACHINE, kKey.c_str(), u"Flag", 1); }), 5);
    EXPECT_EQ(CodeOfCall([&] { CreateSection(HKEY_LOCAL_MACHINE, kKey); }), 5);
    EXPECT_EQ(CodeOfCall([&] { DeleteKey(HKEY_LOCAL_MACHINE, kKey, u"Name"); }), 5);
    std::filesystem::create_directories(home.MachineSettingsFile().parent_path());
    std::ofstream(home.MachineSettingsFile()) << R"({"Registry Test": {"Inner": {"Name": "machine"}}})";
    try {
        LoadStringW(HKEY_LOCAL_MACHINE, kKey, u"Name", text);
        EXPECT_EQ(text, u"machine");
    } catch (const WinCommon::WinException& error) {
        ADD_FAILURE() << error.what();
    }

    // The error's text: the system's for our codes, "0" for 0, else the number.
    try {
        SaveString(HKEY_LOCAL_MACHINE, kKey, u"Name", u"x");
    } catch (const WinCommon::WinException& error) {
        EXPECT_STREQ(error.what(), "Access is denied.\r\n");
    }
    EXPECT_EQ(WinCommon::GetWin32ErrorMessage(0), "0");
    EXPECT_EQ(WinCommon::GetWin32ErrorMessage(2), "The system cannot find the file specified.\r\n");
    EXPECT_EQ(WinCommon::GetWin32ErrorMessage(12345), "12345");
}

} // namespace

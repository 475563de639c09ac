#include "ProxyTestSupport.h"

#include <support-proxy/Settings.h>

#include <service-common/EntryCall.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/SettingsSlots.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using proxytest::CodeOf;
using proxytest::ScratchHome;
namespace fs = std::filesystem;

// The function name a failure carries.
template <class Call>
std::string FunctionOf(Call&& call)
{
    // A call that does not throw gives an empty name, which cannot equal an expected function.
    try {
        call();
    } catch (const ServiceObjectException& error) {
        return error.Function();
    }
    return {};
}

TEST(SettingsProxy, NodesStandForPathsAndValuesKeepTheirTypes)
{
    ScratchHome home;
    proxytest::UseBuildModules();
    const auto root = Settings::OpenApplicationRoot();
    EXPECT_EQ(root->Path(), u"ZURA");
    // The application root uses handle 1 and the machine-wide root handle 0, which is checked at
    // the end.
    EXPECT_EQ(root->RootHandle(), 1);
    const Settings::NodePtr node = root->GetOptionsNode()->GetNode(u"A")->GetNode(u"B");
    EXPECT_EQ(node->Path(), u"ZURA\\Options\\A\\B");
    EXPECT_EQ(root->GetPreviewersSettingsNode()->Path(), u"ZURA\\Previewers Settings");
    EXPECT_FALSE(node->IsNodeExists());
    // Walking to a node and asking whether it exists must leave the disk alone; CreateNode is the
    // first call that writes.
    EXPECT_FALSE(fs::exists(home.UserSettingsFile()));
    node->CreateNode();
    EXPECT_TRUE(node->IsNodeExists());

    node->SetBool(u"Flag", true);
    // Booleans and integers share a stored type, so each can be read as the other: true reads as
    // 1, and 7 reads as true.
    EXPECT_EQ(node->GetInt(u"Flag"), 1);
    node->SetInt(u"Number", 7);
    EXPECT_TRUE(node->GetBool(u"Number"));
    node->SetString(u"Empty", u"");
    EXPECT_EQ(node->GetString(u"Empty"), u"");
    node->SetString(u"Text", u"gr\u00fc\u00dfe");
    EXPECT_EQ(node->GetString(u"Text"), u"gr\u00fc\u00dfe");
    // The top bit is set, so the value would come back changed if it were cut or limited to the
    // positive signed range.
    node->SetType2Value(u"Word", 0xDEADBEEF);
    EXPECT_EQ(node->GetType2Value(u"Word"), 0xDEADBEEFu);
    node->SetType4Value(u"Pair", 3, 4);
    uint32_t first = 0, second = 0;
    node->GetType4Value(u"Pair", first, second);
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(second, 4u);

    // A text on an integer is refused before the store is touched.
    const std::string before = proxytest::ReadFile(home.UserSettingsFile());
    std::u16string message;
    // "Number" holds an integer, so writing text to it fails with code 3, and the two checks after
    // these show that value and file are unchanged.
    EXPECT_EQ(CodeOf([&] { node->SetString(u"Number", u"x"); }, &message), 3);
    EXPECT_EQ(message, u"Type mismatch");
    EXPECT_EQ(FunctionOf([&] { node->SetString(u"Number", u"x"); }), "Settings::Value::CheckValueType");
    EXPECT_EQ(CodeOf([&] { node->GetType2Value(u"Pair"); }), 3);
    EXPECT_EQ(node->GetInt(u"Number"), 7);
    EXPECT_EQ(proxytest::ReadFile(home.UserSettingsFile()), before);

    // A value that does not exist passes the check; the store's failure comes back.
    EXPECT_EQ(CodeOf([&] { node->GetInt(u"Absent"); }, &message), 6);
    EXPECT_NE(message.find(u"Absent"), std::u16string::npos);

    const auto values = node->EnumerateChildValues();
    // Flag, Number, Empty, Text, Word and Pair; the refused calls and the read of "Absent" added
    // nothing.
    EXPECT_EQ(values->size(), 6u);
    EXPECT_EQ(values->name(0), u"Flag");
    const auto children = node->EnumerateChildNodes();
    EXPECT_EQ(children->size(), 0u);
    // The list is empty, so even index 0 is out of range.
    EXPECT_EQ(CodeOf([&] { children->name(0); }, &message), 5);
    EXPECT_EQ(message, u"out of range");

    const Settings::NodePtr parent = root->GetOptionsNode()->GetNode(u"A");
    // An empty name is accepted and deletes nothing: B is still there below.
    parent->DeleteChildNode(u"");
    // Only a direct child can be named, so a name with a separator is refused.
    EXPECT_EQ(CodeOf([&] { parent->DeleteChildNode(u"B\\C"); }, &message), 3);
    EXPECT_EQ(message, u"Bad param");
    EXPECT_TRUE(node->IsNodeExists());
    // Names are matched without regard to case, so "b" removes the node made as "B".
    parent->DeleteChildNode(u"b");
    EXPECT_FALSE(node->IsNodeExists());

    // The machine-wide root is only read.
    EXPECT_EQ(Settings::OpenMachineRoot()->RootHandle(), 0);
    EXPECT_EQ(CodeOf([&] { Settings::OpenMachineRoot()->GetOptionsNode()->SetInt(u"x", 1); }), 13);
}

// The store's binary entries as the settings node's GetBinary and SetBinary
// pass them: a read without a buffer reports the length.
TEST(SettingsProxy, TheStoreKeepsBinaryValues)
{
    using namespace slsettings;
    using SODetails::CallEntry;
    ScratchHome home;
    proxytest::UseBuildModules();
    // Calls the store's entries directly, without a node, so that its own status codes are what is
    // checked.
    const SODetails::BasicServiceObjectPtr store = SP::QueryServiceObject("SLSettings");
    ASSERT_TRUE(store);
    const char16_t* path = u"ZURA\\Options\\RecentDocuments\\0";
    const uint8_t date[] = {0xEA, 0x07, 12, 0, 18, 0, 14, 0, 30, 0, 0, 0, 1, 0};
    EXPECT_EQ(CallEntry<SetBinaryFn>(store.get(), kSetBinary, 1, path, u"DateCreated", date, uint32_t(sizeof date)), 0);
    uint32_t length = 0;
    // With no buffer the call succeeds and only sets the length, here 14, which then sizes the
    // vector for the second call.
    EXPECT_EQ(CallEntry<GetBinaryFn>(store.get(), kGetBinary, 1, path, u"DateCreated", nullptr, &length), 0);
    ASSERT_EQ(length, sizeof date);
    std::vector<uint8_t> read(length);
    EXPECT_EQ(CallEntry<GetBinaryFn>(store.get(), kGetBinary, 1, path, u"DateCreated", read.data(), &length), 0);
    EXPECT_EQ(read, std::vector<uint8_t>(std::begin(date), std::end(date)));
    int32_t type = 0;
    EXPECT_EQ(CallEntry<GetValueTypeFn>(store.get(), kGetValueType, 1, path, u"DateCreated", &type), 0);
    EXPECT_EQ(type, kTypeBinary);

    // The length is also the buffer's capacity on the way in: 4 is less than the 14 stored bytes,
    // so the read fails.
    uint32_t small = 4;
    EXPECT_EQ(CodeOf([&] {
        CallEntry<GetBinaryFn>(store.get(), kGetBinary, 1, path, u"DateCreated", read.data(), &small);
    }),
        kStatusBufferTooSmall);
    // No data together with a length of 1 is refused.
    EXPECT_EQ(CodeOf([&] { CallEntry<SetBinaryFn>(store.get(), kSetBinary, 1, path, u"DateCreated", nullptr, 1u); }),
        SO_BAD_PARAMETER);
}

// The same values through a node of the proxy: the length first, then the
// bytes; a missing value raises the store's not-found.
TEST(SettingsProxy, NodesReadAndWriteBinaryValues)
{
    ScratchHome home;
    proxytest::UseBuildModules();
    const auto root = Settings::OpenApplicationRoot();
    const auto node = root->GetNode(u"Options")->GetNode(u"RecentDocuments")->GetNode(u"000");
    node->CreateNode();
    const uint8_t dimensions[] = {0, 1, 0, 0, 0xB5, 0, 0, 0};
    node->SetBinary(u"ThumbnailDimensions", dimensions, sizeof dimensions);
    // Starts at a wrong value, so the check below proves that the call wrote the length.
    uint32_t length = 99;
    node->GetBinary(u"ThumbnailDimensions", nullptr, length);
    ASSERT_EQ(length, sizeof dimensions);
    std::vector<uint8_t> read(length);
    node->GetBinary(u"ThumbnailDimensions", read.data(), length);
    EXPECT_EQ(read, std::vector<uint8_t>(std::begin(dimensions), std::end(dimensions)));
    // No data with length 0 is allowed and stores an empty value. It reads back with length 0,
    // unlike a missing value, which raises not-found.
    node->SetBinary(u"Empty", nullptr, 0);
    node->GetBinary(u"Empty", nullptr, length);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(CodeOf([&] { node->GetBinary(u"Missing", nullptr, length); }), slsettings::kStatusNotFound);
}

TEST(SettingsProxy, AShortTableReadsAsNothingAndCannotConfirmTypes)
{
    ScratchHome home;
    proxytest::ServeFromTestModule("SLSettings", "ShortSLSettings");
    const auto node = Settings::OpenApplicationRoot()->GetOptionsNode();
    // "absent" does not exist, so it passes the type check, and the read itself then yields an
    // empty string.
    EXPECT_EQ(node->GetString(u"absent"), u"");
    // Starting at 9 shows that the outputs are set to zero and not merely left alone.
    uint32_t first = 9, second = 9;
    node->GetType4Value(u"absent", first, second);
    EXPECT_EQ(first + second, 0u);
    // "present" exists but its type cannot be learned, so the read is refused with the code of a
    // type mismatch.
    EXPECT_EQ(CodeOf([&] { node->GetInt(u"present"); }), 3);
    EXPECT_EQ(node->EnumerateChildNodes()->size(), 0u);
    node->ClearNode();
}

TEST(SettingsProxy, CreateNodeOnAnExistingNodeOnlyAsks)
{
    ScratchHome home;
    proxytest::ServeFromTestModule("SLSettings", "CountingSLSettings");
    const auto node = Settings::OpenApplicationRoot()->GetOptionsNode();
    node->CreateNode();
    SODetails::BasicServiceObjectPtr store = SP::QueryServiceObject("SLSettings");
    using CountFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t, int32_t*);
    const auto callCount = SODetails::EntryAt<CountFn>(store.get(), 19);
    int32_t asked = -1, created = -1;
    callCount(store.get(), 1, &asked);
    callCount(store.get(), 15, &created);
    // One question through entry 1 and no call of entry 15. The counts are kept by the module and
    // not reset, so they hold for its first use in a process.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(created, 0);
}

TEST(SettingsProxy, WithoutTheStoreNoNodeIsMade)
{
    ScratchHome home;
    proxytest::ServeFromModule("SLSettings", "SLSettings", "no-such-module.dll");
    std::u16string message;
    EXPECT_NE(CodeOf([&] { Settings::OpenApplicationRoot(); }, &message), -1);
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(message.rfind(u"Fail to query SLSettings service object: ", 0), 0u);
}

} // namespace

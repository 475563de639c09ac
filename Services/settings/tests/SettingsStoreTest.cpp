/*
 * Runs the settings store against real files in a scratch configuration and checks both what its
 * calls return and what ends up on disk. The tests work mostly under the node "Product", whose
 * user file is then parsed as JSON, or read as raw bytes where it must not have changed. Files
 * written by hand and second store instances play the part of other processes. Failing calls are
 * compared by status code through CodeOf. In each test the ScratchConfig is declared before the
 * store, so the store is destroyed first and can still finish its work on the scratch files.
 */
#include "SettingsStore.h"
#include "StoreTestSupport.h"

#include <service-common/ServiceObjectException.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using settings_store::Json;
using settings_store::SettingsStore;
using settings_test::ScratchConfig;
namespace fs = std::filesystem;

// The two roots differ in more than their files: the user root can be written, the machine root
// only read.
constexpr int32_t kUser = SettingsStore::kUserRoot;
constexpr int32_t kMachine = SettingsStore::kMachineRoot;

using servicetest::CodeOf;

// Reads the file without going through the store, so a mistake the store makes both in writing and
// in reading still shows. Bytes that are not valid JSON throw and fail the test.
Json ParseFile(const fs::path& file)
{
    return Json::parse(ScratchConfig::Read(file));
}

// The mask drops the file type bits: a regular file with mode 0100600 gives 0600. The struct
// starts zeroed, so if stat fails the result is 0 and matches no expected mode.
mode_t ModeOf(const fs::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(SettingsStore, TypedValuesRoundTripAndLandInOnePrivateFile)
{
    ScratchConfig config;
    SettingsStore store;
    const std::u16string node = u"Product\\Options\\General";
    // Asking about a product without a file is answered with false, not with an error.
    EXPECT_FALSE(store.NodeExists(kUser, u"Product"));

    store.SetInteger(kUser, node, u"Count", -7);
    // The largest 32-bit word, which would turn into -1 if it passed through a signed integer on
    // the way.
    store.SetWord(kUser, node, u"Word", 0xFFFFFFFFu);
    // The accented letter takes two bytes in UTF-8, and the emoji is a surrogate pair in UTF-16
    // but one four-byte sequence in UTF-8, so both conversions are exercised.
    store.SetText(kUser, node, u"Text", u"h\u00e9llo \U0001F600");
    store.SetTwoWords(kUser, node, u"Pair", 1, 0x80000000u);
    // An empty text is a stored value and must not read back as a missing one.
    store.SetText(kUser, node, u"Empty", u"");

    EXPECT_EQ(store.GetInteger(kUser, node, u"Count"), -7);
    EXPECT_EQ(store.GetWord(kUser, node, u"Word"), 0xFFFFFFFFu);
    EXPECT_EQ(store.GetText(kUser, node, u"Text"), u"h\u00e9llo \U0001F600");
    EXPECT_EQ(store.GetTwoWords(kUser, node, u"Pair"), std::make_pair(1u, 0x80000000u));
    EXPECT_EQ(store.GetText(kUser, node, u"Empty"), u"");
    // The first member of each pair is an index into names below, so the two lists have to be
    // changed together.
    const std::pair<int32_t, slsettings::ValueType> types[] = {
        {0, slsettings::kTypeInteger}, {1, slsettings::kTypeWord}, {2, slsettings::kTypeText},
        {3, slsettings::kTypeTwoWords}};
    const char16_t* names[] = {u"Count", u"Word", u"Text", u"Pair"};
    for (const auto& [index, type] : types) {
        EXPECT_EQ(store.TypeOfValue(kUser, node, names[index]), type) << index;
    }

    // The file holds the values in their JSON forms, the text as UTF-8.
    const Json file = ParseFile(config.UserFile());
    // "Product" selects the file and is not a key inside it, so the tree starts at "Options". On a
    // const Json, operator[] requires the key to exist; a missing one is not reported as a normal
    // test failure.
    const Json& general = file["Options"]["General"];
    EXPECT_EQ(general["Count"], -7);
    // The one-element array is what tells a word from an integer when the file is read back.
    EXPECT_EQ(general["Word"], Json::array({0xFFFFFFFFu}));
    EXPECT_EQ(general["Text"], "h\u00e9llo \U0001F600");
    EXPECT_EQ(general["Pair"], Json::array({1u, 0x80000000u}));
    EXPECT_EQ(ModeOf(config.UserFile()), 0600u);
    EXPECT_EQ(ModeOf(config.UserFolder()), 0700u);
    // Only the settings file: no temporary or lock file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(config.UserFolder()), fs::directory_iterator()), 1);
    // The same question as at the start of the test, now true because the writes created the file.
    EXPECT_TRUE(store.NodeExists(kUser, u"Product"));
}

// Blocks of bytes (a thumbnail's PNG, a date record) are kept as hexadecimal
// text in a one-element array; a hand-written one that is not hexadecimal
// reads as an unknown type.
TEST(SettingsStore, BinaryValuesRoundTripAsHexadecimal)
{
    ScratchConfig config;
    SettingsStore store;
    const std::u16string node = u"Product\\Options\\RecentDocuments\\0";
    // Includes a zero byte and 0xFF, so neither a terminator nor a text conversion may get at the
    // data.
    const uint8_t png[] = {0x89, 'P', 'N', 'G', 0x00, 0xFF};
    store.SetBinary(kUser, node, u"Thumbnail", png, sizeof png);
    // A null pointer with size 0 is a valid empty block, and it keeps its binary type.
    store.SetBinary(kUser, node, u"None", nullptr, 0);
    EXPECT_EQ(store.GetBinary(kUser, node, u"Thumbnail"), std::vector<uint8_t>(std::begin(png), std::end(png)));
    EXPECT_EQ(store.GetBinary(kUser, node, u"None"), std::vector<uint8_t>{});
    EXPECT_EQ(store.TypeOfValue(kUser, node, u"Thumbnail"), slsettings::kTypeBinary);
    EXPECT_EQ(store.TypeOfValue(kUser, node, u"None"), slsettings::kTypeBinary);
    const Json file = ParseFile(config.UserFile());
    // Two lowercase digits for each byte: 'P' is 50, 'N' is 4e and 'G' is 47, so six bytes become
    // twelve digits.
    EXPECT_EQ(file["Options"]["RecentDocuments"]["0"]["Thumbnail"], Json::array({"89504e4700ff"}));

    store.SetText(kUser, node, u"Path", u"/tmp/a.pdf");
    // The type check works both ways: a text is refused as binary, and a binary value is refused
    // as text although its JSON form holds a string.
    EXPECT_EQ(CodeOf([&] { store.GetBinary(kUser, node, u"Path"); }), slsettings::kStatusBadParameter);
    EXPECT_EQ(CodeOf([&] { store.GetText(kUser, node, u"Thumbnail"); }), slsettings::kStatusBadParameter);

    // "0A0b" has an even number of hexadecimal digits in mixed case and is accepted. "abc" has an
    // odd number and "zz" has no such digits, so neither is a block of bytes.
    ScratchConfig::Write(config.UserFile(), R"({"Options":{"H":{"Upper":["0A0b"],"Odd":["abc"],"Word":["zz"]}}})");
    SettingsStore reread;
    EXPECT_EQ(reread.GetBinary(kUser, u"Product\\Options\\H", u"Upper"), (std::vector<uint8_t>{0x0A, 0x0B}));
    for (const char16_t* name : {u"Odd", u"Word"}) {
        EXPECT_EQ(reread.TypeOfValue(kUser, u"Product\\Options\\H", name), slsettings::kTypeUnknown);
    }
}

TEST(SettingsStore, NamesMatchWithoutCaseAndKeepTheirFirstSpelling)
{
    ScratchConfig config;
    SettingsStore store;
    store.SetInteger(kUser, u"Product\\Options\\Snapping", u"Threshold", 1);
    // Finds the node and value made by the line above and replaces 1 with 2; the new spelling is
    // dropped.
    store.SetInteger(kUser, u"Product\\OPTIONS\\snapping", u"THRESHOLD", 2);
    // Letters outside ASCII show that folding covers more than A to Z.
    store.SetInteger(kUser, u"Product\\\u00c4rger", u"\u00dcbel", 3);

    EXPECT_EQ(store.GetInteger(kUser, u"Product\\options\\SNAPPING", u"threshold"), 2);
    EXPECT_TRUE(store.ValueExists(kUser, u"Product\\\u00e4rger", u"\u00fcBEL"));
    // Names come back in the order they were first written, as ordered_json keeps its members in
    // insertion order, and not sorted.
    EXPECT_EQ(store.ChildNodes(kUser, u"Product"), (std::vector<std::u16string>{u"Options", u"\u00c4rger"}));
    EXPECT_EQ(store.ChildValues(kUser, u"Product\\Options\\Snapping"), std::vector<std::u16string>{u"Threshold"});
    const Json file = ParseFile(config.UserFile());
    EXPECT_EQ(file["Options"]["Snapping"]["Threshold"], 2);
}

TEST(SettingsStore, MissingValuesFailAndWrongTypesAreRefused)
{
    ScratchConfig config;
    SettingsStore store;
    const std::u16string node = u"Product\\Options\\Proxy";
    // The node is missing as well here, and the status is the same as for a missing value.
    EXPECT_EQ(CodeOf([&] { store.GetInteger(kUser, node, u"Absent"); }), slsettings::kStatusNotFound);
    EXPECT_EQ(CodeOf([&] { store.TypeOfValue(kUser, node, u"Absent"); }), slsettings::kStatusNotFound);
    EXPECT_FALSE(store.ValueExists(kUser, node, u"Absent"));
    // None of the reads above may create the file.
    EXPECT_FALSE(fs::exists(config.UserFile()));

    store.SetText(kUser, node, u"pass", u"s3cret");
    std::u16string message;
    EXPECT_EQ(CodeOf([&] { store.GetInteger(kUser, node, u"pass"); }, &message), slsettings::kStatusBadParameter);
    // The message names only the kind of failure, so the stored text cannot reach a log through
    // it.
    EXPECT_EQ(message, u"Type mismatch");
    // A node is not a value, and a value does not stand where a node must.
    EXPECT_EQ(CodeOf([&] { store.SetInteger(kUser, u"Product\\Options", u"Proxy", 1); }),
        slsettings::kStatusBadParameter);
    // Here the path runs through "pass", which is a value; the store refuses instead of replacing
    // it with a node.
    EXPECT_EQ(CodeOf([&] { store.SetInteger(kUser, node + u"\\pass", u"x", 1); }),
        slsettings::kStatusBadParameter);
    // Reading a node's name as a value gives "not found", while writing to it above gives "bad
    // parameter".
    EXPECT_EQ(CodeOf([&] { store.GetInteger(kUser, u"Product\\Options", u"Proxy"); }), slsettings::kStatusNotFound);
    // The refused writes have left the old value in place.
    EXPECT_EQ(store.GetText(kUser, node, u"pass"), u"s3cret");
}

TEST(SettingsStore, BadPathsAndRootsAreRefused)
{
    ScratchConfig config;
    SettingsStore store;
    // Covers an empty path, empty names at the end, the start and the middle, the names "." and
    // "..", a slash inside a name, and a lone surrogate, which has no UTF-8 form.
    const std::u16string bad[] = {u"", u"Product\\", u"\\Product", u"Product\\\\Options", u"..\\Options",
        u".", u"a/b\\Options", std::u16string(u"Product\\") + char16_t(0xD800)};
    for (const std::u16string& path : bad) {
        EXPECT_EQ(CodeOf([&] { store.SetInteger(kUser, path, u"x", 1); }), slsettings::kStatusBadParameter);
    }
    // 7 is neither of the two roots.
    EXPECT_EQ(CodeOf([&] { store.SetInteger(7, u"Product", u"x", 1); }), slsettings::kStatusBadParameter);
    // The same rule for stored text: an unpaired surrogate is refused, as it could not be written
    // as UTF-8.
    EXPECT_EQ(CodeOf([&] { store.SetText(kUser, u"Product", u"x", std::u16string(1, char16_t(0xDC00))); }),
        slsettings::kStatusBadParameter);
    // The refusal comes before any disk work, so not even the configuration folder has been made.
    EXPECT_FALSE(fs::exists(config.Root() / "config"));
}

TEST(SettingsStore, NodesAreCreatedDeletedAndCleared)
{
    ScratchConfig config;
    SettingsStore store;
    // Makes the missing nodes above B too; the steps below rely on A being there.
    store.CreateNode(kUser, u"Product\\Links\\A\\B");
    EXPECT_TRUE(store.NodeExists(kUser, u"Product\\links\\a\\b"));
    store.SetInteger(kUser, u"Product\\Links\\A", u"v", 1);
    store.SetInteger(kUser, u"Product\\Links", u"w", 2);

    // A now holds the node B and the value v. Both must go, while A itself stays.
    store.ClearNode(kUser, u"Product\\Links\\A");
    EXPECT_TRUE(store.NodeExists(kUser, u"Product\\Links\\A"));
    EXPECT_TRUE(store.ChildNodes(kUser, u"Product\\Links\\A").empty());
    EXPECT_TRUE(store.ChildValues(kUser, u"Product\\Links\\A").empty());
    EXPECT_EQ(CodeOf([&] { store.ClearNode(kUser, u"Product\\Nowhere"); }), slsettings::kStatusNotFound);

    store.DeleteNode(kUser, u"Product\\Links\\A");
    EXPECT_FALSE(store.NodeExists(kUser, u"Product\\Links\\A"));
    // Deleting A must not touch w, which belongs to the node above it.
    EXPECT_EQ(store.GetInteger(kUser, u"Product\\Links", u"w"), 2);
    // Deletion also matches without case: "W" removes the value set as "w".
    store.DeleteValue(kUser, u"Product\\Links", u"W");
    EXPECT_FALSE(store.ValueExists(kUser, u"Product\\Links", u"w"));
    // Deleting what is not there changes nothing.
    store.DeleteNode(kUser, u"Product\\Nowhere");
    store.DeleteValue(kUser, u"Product\\Links", u"never");
    // Listing a missing node gives an empty list, unlike ClearNode, which fails on one.
    EXPECT_TRUE(store.ChildNodes(kUser, u"Product\\Nowhere").empty());

    // The product's node is the file itself.
    store.DeleteNode(kUser, u"Product");
    EXPECT_FALSE(fs::exists(config.UserFile()));
    EXPECT_FALSE(store.NodeExists(kUser, u"Product"));
    // Creating the top node alone is enough to write a file, which then holds an empty object.
    store.CreateNode(kUser, u"Product");
    EXPECT_TRUE(store.NodeExists(kUser, u"Product"));
    EXPECT_EQ(ParseFile(config.UserFile()), Json::object());
}

TEST(SettingsStore, MachineRootReadsTheFirstFileOfTheConfigDirsAndIsReadOnly)
{
    ScratchConfig config;
    SettingsStore store;
    EXPECT_FALSE(store.NodeExists(kMachine, u"Product\\Options"));
    // Starts with the second directory only, so the value has to come from there; the hand-written
    // true reads as 1.
    ScratchConfig::Write(config.MachineFile(2), R"({"Options":{"General":{"Allow Automatic Updates":true}}})");
    EXPECT_EQ(store.GetInteger(kMachine, u"Product\\Options\\General", u"Allow Automatic Updates"), 1);
    // With a file in both directories the first wins, so the answer changes from 1 to 0. The same
    // store must notice it, so it may not hold on to the file it found before.
    ScratchConfig::Write(config.MachineFile(1), R"({"Options":{"General":{"Allow Automatic Updates":0}}})");
    EXPECT_EQ(store.GetInteger(kMachine, u"Product\\Options\\General", u"Allow Automatic Updates"), 0);

    const std::string before = ScratchConfig::Read(config.MachineFile(1));
    EXPECT_EQ(CodeOf([&] { store.SetInteger(kMachine, u"Product\\Options\\General", u"x", 1); }),
        slsettings::kStatusReadOnly);
    EXPECT_EQ(CodeOf([&] { store.DeleteNode(kMachine, u"Product"); }), slsettings::kStatusReadOnly);
    // Comparing raw bytes also catches a rewrite that would leave the same values in another
    // layout.
    EXPECT_EQ(ScratchConfig::Read(config.MachineFile(1)), before);
    // The user's root is a separate file.
    EXPECT_FALSE(store.ValueExists(kUser, u"Product\\Options\\General", u"Allow Automatic Updates"));
}

TEST(SettingsStore, FilesChangedByOthersAreReadAgain)
{
    ScratchConfig config;
    SettingsStore store;
    store.SetInteger(kUser, u"Product\\Options", u"Mine", 1);
    // Another process replaces the file, as the store itself does.
    const fs::path temporary = config.UserFolder() / "other";
    ScratchConfig::Write(temporary, R"({"Options":{"Theirs":5}})");
    // The temporary file lies in the same folder, so the rename stays on one file system and
    // replaces the settings file in a single step.
    fs::rename(temporary, config.UserFile());
    // The store's own earlier write is gone with the old file; serving it from memory would be
    // wrong.
    EXPECT_FALSE(store.ValueExists(kUser, u"Product\\Options", u"Mine"));
    EXPECT_EQ(store.GetInteger(kUser, u"Product\\Options", u"Theirs"), 5);
    // A write starts from the file as it now stands.
    store.SetInteger(kUser, u"Product\\Options", u"Mine", 2);
    const Json file = ParseFile(config.UserFile());
    EXPECT_EQ(file["Options"]["Theirs"], 5);
    EXPECT_EQ(file["Options"]["Mine"], 2);
}

TEST(SettingsStore, HandWrittenValuesReadLeniently)
{
    ScratchConfig config;
    // Big is 2 to the power of 32, one more than 32 bits can hold, while Neg is the smallest
    // 32-bit integer and still fits. Real, Null and the three-element List match none of the
    // stored forms.
    ScratchConfig::Write(config.UserFile(),
        R"({"Options":{"G":{"On":true,"Off":false,"Big":4294967296,"Real":1.5,"Null":null,"List":[1,2,3],"Neg":-2147483648}}})");
    SettingsStore store;
    const std::u16string node = u"Product\\Options\\G";
    EXPECT_EQ(store.GetInteger(kUser, node, u"On"), 1);
    EXPECT_EQ(store.GetInteger(kUser, node, u"Off"), 0);
    EXPECT_EQ(store.GetInteger(kUser, node, u"Neg"), INT32_MIN);
    // An unknown type can be queried without an error, but a typed read of it is refused.
    for (const char16_t* name : {u"Big", u"Real", u"Null", u"List"}) {
        EXPECT_EQ(store.TypeOfValue(kUser, node, name), slsettings::kTypeUnknown);
        EXPECT_EQ(CodeOf([&] { store.GetInteger(kUser, node, name); }), slsettings::kStatusBadParameter);
    }
    // Values the store does not understand are kept when it writes.
    store.SetInteger(kUser, node, u"New", 1);
    const Json file = ParseFile(config.UserFile());
    EXPECT_EQ(file["Options"]["G"]["Real"], 1.5);
    EXPECT_EQ(file["Options"]["G"]["List"], Json::array({1, 2, 3}));
    EXPECT_TRUE(file["Options"]["G"]["Null"].is_null());
}

// A file the store cannot read is never replaced, and what the store says
// about it never quotes its content.
TEST(SettingsStore, UnreadableFilesAreKeptAsTheyAre)
{
    ScratchConfig config;
    // In order: a file cut off in the middle, text after the closing brace, a top level that is
    // not an object, 200 levels of nesting against the limit of 64, a number too large for a
    // double, and a byte that is not valid UTF-8.
    const std::string damaged[] = {
        R"({"Options":{"Proxy":{"user":"me","pass":"hunter2-secret")",
        R"({"Options":{"Proxy":{"pass":"hunter2-secret"}}} trailing)",
        R"(["hunter2-secret"])",
        std::string(200, '[') + std::string(200, ']'),
        R"({"a":1e999, "pass":"hunter2-secret"})",
        "{\"pass\":\"hunter2-secret\xff\"}",
    };
    for (const std::string& bytes : damaged) {
        ScratchConfig::Write(config.UserFile(), bytes);
        // A new store for each input, so nothing remembered from the previous file can influence
        // the result.
        SettingsStore store;
        std::u16string message;
        EXPECT_EQ(CodeOf([&] { store.GetText(kUser, u"Product\\Options\\Proxy", u"pass"); }, &message),
            slsettings::kStatusUnreadable)
            << bytes;
        EXPECT_EQ(message.find(u"hunter2"), std::u16string::npos);
        EXPECT_EQ(CodeOf([&] { store.SetText(kUser, u"Product\\Options\\Proxy", u"pass", u"x"); }, &message),
            slsettings::kStatusUnreadable);
        // Deletion needs none of the file's content, yet it is refused as well, so damaged
        // settings are still there to be mended.
        EXPECT_EQ(CodeOf([&] { store.DeleteNode(kUser, u"Product"); }), slsettings::kStatusUnreadable);
        // Even an existence check fails here, as false would pass a damaged file off as an absent
        // one.
        EXPECT_EQ(CodeOf([&] { store.NodeExists(kUser, u"Product"); }), slsettings::kStatusUnreadable);
        EXPECT_EQ(ScratchConfig::Read(config.UserFile()), bytes);
    }
    // Mended by hand, the file is read again.
    ScratchConfig::Write(config.UserFile(), R"({"Options":{"Proxy":{"pass":"ok"}}})");
    SettingsStore store;
    EXPECT_EQ(store.GetText(kUser, u"Product\\Options\\Proxy", u"pass"), u"ok");
    // An empty file is an empty tree.
    ScratchConfig::Write(config.UserFile(), " \n");
    EXPECT_TRUE(store.ChildNodes(kUser, u"Product").empty());
}

// Each value is in the file as soon as it is set, for every other reader,
// though the store syncs the disk only when it ends; a removed file stays
// removed when the store that removed it ends.
TEST(SettingsStore, ValuesAreInPlaceBeforeTheStoreEnds)
{
    ScratchConfig config;
    {
        // The inner block ends both stores, so the checks after it see the file as their
        // destructors leave it.
        SettingsStore mine;
        SettingsStore theirs; // as another process would
        mine.SetInteger(kUser, u"Product\\Options", u"Mine", 1);
        EXPECT_EQ(theirs.GetInteger(kUser, u"Product\\Options", u"Mine"), 1);
        theirs.SetText(kUser, u"Product\\Options", u"Theirs", u"t");
        // This store last wrote before Theirs was added. It has to read the file again first, or
        // its write would drop the other store's value.
        mine.SetInteger(kUser, u"Product\\Options", u"Mine", 2);
        const Json file = ParseFile(config.UserFile());
        EXPECT_EQ(file["Options"]["Mine"], 2);
        EXPECT_EQ(file["Options"]["Theirs"], "t");
    }
    const Json file = ParseFile(config.UserFile());
    // Neither store, on ending, may put back an older state it had in memory.
    EXPECT_EQ(file["Options"]["Mine"], 2);
    EXPECT_EQ(file["Options"]["Theirs"], "t");
    EXPECT_EQ(std::distance(fs::directory_iterator(config.UserFolder()), fs::directory_iterator()), 1);
    {
        SettingsStore store;
        store.DeleteNode(kUser, u"Product");
        EXPECT_FALSE(fs::exists(config.UserFile()));
    }
    // Repeated after the block because the store's final work on the disk must not bring the
    // deleted file back.
    EXPECT_FALSE(fs::exists(config.UserFile()));
}

// Threads of one process writing different values all land in the file.
TEST(SettingsStoreConcurrency, ThreadsWritingDifferentValuesAllLand)
{
    ScratchConfig config;
    SettingsStore store;
    constexpr int kThreads = 4, kWrites = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The store is shared by reference, while t is copied, since the loop changes it as the
        // threads start.
        threads.emplace_back([&store, t] {
            // Adds one digit to the name, giving Value0 to Value3; this works for up to ten
            // threads.
            const std::u16string name = u"Value" + std::u16string(1, char16_t(u'0' + t));
            // The bound is inclusive, so each thread writes 26 times and its last value is
            // kWrites, 25, which the final check expects.
            for (int i = 0; i <= kWrites; ++i) {
                store.SetInteger(kUser, u"Product\\Options", name, i);
                // No other thread writes this name, so the value read back must be the one just
                // set, however the threads interleave.
                EXPECT_EQ(store.GetInteger(kUser, u"Product\\Options", name), i);
            }
        });
    }
    for (auto& thread : threads) {
        // All writers must be done before the file is parsed, and a thread that is still joinable
        // when destroyed would end the process.
        thread.join();
    }
    const Json file = ParseFile(config.UserFile());
    for (int t = 0; t < kThreads; ++t) {
        // A write based on an outdated tree would show here as a missing value or one below 25.
        EXPECT_EQ(file["Options"]["Value" + std::to_string(t)], kWrites);
    }
}

} // namespace

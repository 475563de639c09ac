// The options object inside one process. The object lives as long as the
// process, so the tests that watch it being built need a process of their
// own, as CTest gives every test; run together, they skip.
#include "ProxyTestSupport.h"

#include <support-proxy/Options.h>

#include <atom/atom.h>
#include <logger/LoggerService.h>
#include <service-common/ServiceProvider.h>
#include <settings/SLSettings.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

namespace {

using proxytest::CodeOf;
using proxytest::ScratchHome;
using Json = nlohmann::json;

// One scratch home for the process: the options object outlives any test.
ScratchHome& Home()
{
    // Built on the first call and held by pointer, so no static destructor removes the folder at
    // exit. HomeRemover::TearDown deletes it instead, and the reference is dead from then on.
    static ScratchHome* home = new ScratchHome();
    return *home;
}

struct HomeRemover : ::testing::Environment {
    void SetUp() override
    {
        // Making the home sets HOME and the XDG variables, so it has to come before any test
        // builds the options, whose default paths are taken from them.
        Home();
        proxytest::UseBuildModules();
    }
    // Runs after the last test, and deletes the folder and restores the variables.
    void TearDown() override { delete &Home(); }
};
// The initializer runs before main, so the environment is registered before the tests start.
// GoogleTest owns the object and deletes it.
const auto* const kEnvironment [[maybe_unused]] = ::testing::AddGlobalTestEnvironment(new HomeRemover);

// Asks atom's storage directly, because Instance() would itself build the object and the answer
// would then be yes every time. A result of 0 means the slot is already there.
bool OptionsAlreadyBuilt()
{
    void* data = nullptr;
    return GetSingletonStaticData(__TypeSettingOptions::kStaticDataId, sizeof(void*), &data) == 0;
}

// Lines of the console logger that report a value missing from the store.
size_t CountFailedLoads(const std::string& text)
{
    // The search text starts with the quote that closes a value's name, and each hit moves the
    // search one character on. Two such lines in the text give 2, none gives 0.
    size_t count = 0;
    for (size_t at = text.find("\" does not exist."); at != std::string::npos;
         at = text.find("\" does not exist.", at + 1)) {
        ++count;
    }
    return count;
}

Json UserFile()
{
    return Json::parse(proxytest::ReadFile(Home().UserSettingsFile()));
}

TEST(Options, TwoThreadsAskingFirstGetOneObject)
{
    if (OptionsAlreadyBuilt()) {
        GTEST_SKIP() << "needs a process of its own";
    }
    std::vector<std::thread> threads;
    std::vector<__TypeSettingOptions*> seen(4, nullptr);
    // The vector has its final size before the threads start and each thread writes only its own
    // element, so no lock is needed. The index is captured by value because the loop goes on
    // changing it.
    for (size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&seen, t] { seen[t] = &__TypeSettingOptions::Instance(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (__TypeSettingOptions* object : seen) {
        EXPECT_EQ(object, seen[0]);
    }
    // After forgetting, Instance() has to find the same object again and not build a second one at
    // another address.
    __TypeSettingOptions::ForgetInstance();
    EXPECT_EQ(&__TypeSettingOptions::Instance(), seen[0]);
}

TEST(Options, AnEmptyStoreLeavesTheDefaultsAndEveryLoadSaysSo)
{
    if (OptionsAlreadyBuilt()) {
        GTEST_SKIP() << "needs a process of its own";
    }
    // The logger is registered and stderr captured before the first Instance(), because building
    // the object already loads every value and the messages would otherwise be missed.
    ASSERT_EQ(ServiceProviderRegService("Logger", "ConsoleLogger", "logger.dll", "single", 0), 0);
    proxytest::CapturedStderr captured;
    __TypeSettingOptions& options = __TypeSettingOptions::Instance();
    EXPECT_EQ(CountFailedLoads(captured.Text()), 75u);

    const std::u16string home = (Home().Root() / "home").u16string();
    const std::u16string data = (Home().Root() / "data").u16string();
    // Both paths follow the scratch variables: this one lies below HOME, the printer file below
    // XDG_DATA_HOME.
    EXPECT_EQ(TypedValue::Get(options.General.DefaultPath), home + u"/ZURA");
    EXPECT_EQ(TypedValue::Get(options.Printer.PrinterConfigsPath), data + u"/ZURA/printer/printer.json");
    EXPECT_FALSE(TypedValue::Get(options.General.AllowAutomaticUpdates));
    EXPECT_EQ(TypedValue::Get(options.General.MainFramePostShowTaskDelay), 1001);
    EXPECT_EQ(TypedValue::Get(options.Forms.SignatureSize.Height), 140);
    EXPECT_EQ(TypedValue::Get(options.Forms.HighlightColor), 0x3F000000u);
    EXPECT_EQ(TypedValue::Get(options.Snapping.Threshold), 5.0f);
    EXPECT_EQ(TypedValue::Get(options.LookAndFeel.ImageCropTransformerAreaColor), 0x9FFFFFFFu);
    EXPECT_EQ(TypedValue::Get(options.Fonts.DefaultFontFamily), u"Times New Roman");
    // Loading defaults must not write them back, so there is still no settings file.
    EXPECT_FALSE(std::filesystem::exists(Home().UserSettingsFile()));

    // The first capture ended with its Text() call, so a new one is needed. The count is 75 again
    // because the first pass stored nothing.
    proxytest::CapturedStderr again;
    options.LoadAll();
    EXPECT_EQ(CountFailedLoads(again.Text()), 75u);
}

TEST(Options, SetChangesMemoryUntilSaveWritesTheStore)
{
    if (OptionsAlreadyBuilt()) {
        GTEST_SKIP() << "needs a process of its own";
    }
    __TypeSettingOptions& options = __TypeSettingOptions::Instance();
    // 0.25 is exact in binary, so it can be compared with == after its trip through text.
    TypedValue::Set(options.Snapping.Threshold, 0.25f);
    TypedValue::Set(options.General.DocInterface, 2);
    TypedValue::Set(options.LookAndFeel.SnapLinesColor, 0xFF00FF00u);
    EXPECT_FALSE(std::filesystem::exists(Home().UserSettingsFile()));

    options.Snapping.Threshold.Save();
    options.LookAndFeel.SnapLinesColor.Save();
    const Json file = UserFile();
    // A float is kept as a JSON string, not as a number.
    EXPECT_EQ(file["Options"]["Snapping"]["Threshold"], "0.25");
    // The colour is stored as a signed 32-bit number: 0xFF00FF00 is 4278255360, and less
    // 4294967296 that is -16711936.
    EXPECT_EQ(file["Options"]["LookAndFeel"]["Snap lines color"], -16711936);
    // DocInterface was set but not saved, so its group never reached the file.
    EXPECT_FALSE(file["Options"].contains("General"));

    // A load gives what the store holds; a value the store does not hold
    // keeps what memory has.
    TypedValue::Set(options.Snapping.Threshold, 9.0f);
    options.LoadAll();
    EXPECT_EQ(TypedValue::Get(options.Snapping.Threshold), 0.25f);
    EXPECT_EQ(TypedValue::Get(options.General.DocInterface), 2);
}

// Needs no fresh process: it compares addresses and values it sets itself, whether or not the
// object was built before.
TEST(Options, ASecondModuleSeesTheSameObject)
{
    __TypeSettingOptions& options = __TypeSettingOptions::Instance();
    TypedValue::Set(options.General.DocInterface, 2);
    proxytest::ServeFromTestModule("OptionsProbe", "OptionsProbe");
    SODetails::BasicServiceObjectPtr probe = SP::QueryServiceObject("OptionsProbe");

    using AddressFn = int32_t(SL_STDCALL*)(ServiceObject*, void**);
    using IntFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t*);
    using FloatFn = int32_t(SL_STDCALL*)(ServiceObject*, float);
    void* address = nullptr;
    // Entries are found by position, so 0, 1 and 2 and the function types above must match the
    // order and signatures of OptionsProbe in the test module.
    ASSERT_EQ(SODetails::EntryAt<AddressFn>(probe.get(), 0)(probe.get(), &address), 0);
    EXPECT_EQ(address, &options);
    int32_t docInterface = -1;
    ASSERT_EQ(SODetails::EntryAt<IntFn>(probe.get(), 1)(probe.get(), &docInterface), 0);
    EXPECT_EQ(docInterface, 2);
    // The other direction: the module writes and this side reads.
    ASSERT_EQ(SODetails::EntryAt<FloatFn>(probe.get(), 2)(probe.get(), 12.5f), 0);
    EXPECT_EQ(TypedValue::Get(options.Snapping.Threshold), 12.5f);
}

TEST(Options, SaveAllStopsAtTheFirstFailure)
{
    __TypeSettingOptions& options = __TypeSettingOptions::Instance();
    // The product's settings folder cannot be made: a file stands there.
    std::filesystem::remove_all(Home().UserSettingsFile().parent_path());
    // WriteFile makes the missing parent folders, then puts a plain file where the settings folder
    // belongs.
    proxytest::WriteFile(Home().UserSettingsFile().parent_path(), "not a folder");
    EXPECT_EQ(CodeOf([&] { options.SaveAll(); }), slsettings::kStatusWriteFailed);
    std::filesystem::remove(Home().UserSettingsFile().parent_path());
    // With the file gone the folder can be made, and the same call now writes the whole set, 28
    // values of it under LookAndFeel.
    options.SaveAll();
    EXPECT_EQ(UserFile()["Options"]["LookAndFeel"].size(), 28u);
}

// Readers and writers of values while whole passes load and save them.
TEST(Options, ValuesStayConsistentWhileLoadedAndSaved)
{
    __TypeSettingOptions& options = __TypeSettingOptions::Instance();
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&options, &done, t] {
            for (int i = 0; !done.load(); ++i) {
                // The threads write separate ranges, 0 to 6, 1000 to 1006 and 2000 to 2006.
                // Another thread or the load may write between this Set and the Get, so only the
                // sign is checked.
                TypedValue::Set(options.Layout.PageSize, t * 1000 + i % 7);
                const int32_t pageSize = TypedValue::Get(options.Layout.PageSize);
                EXPECT_GE(pageSize, 0);
                TypedValue::Set(options.Fonts.DefaultFontFamily, i % 2 ? u"Arial" : u"Times New Roman");
                const std::u16string family = TypedValue::Get(options.Fonts.DefaultFontFamily);
                // The two names differ in length, 5 and 15 characters, so a half-written string
                // would match neither.
                EXPECT_TRUE(family == u"Arial" || family == u"Times New Roman");
            }
        });
    }
    options.SaveAll();
    options.LoadAll();
    // Set only after both passes, so the threads overlap all of them. They hold references to
    // locals and must be joined before the test returns.
    done = true;
    for (auto& thread : threads) {
        thread.join();
    }
}

TEST(RealText, ReadsTheLeadingNumberInTheClassicLocale)
{
    struct Case {
        const char16_t* text;
        float expected;
    };
    // Parsing stops at the first character that cannot continue the number: "1,5" gives 1, "1e"
    // drops the unfinished exponent, and "0x10" gives the 0 before the x. Text without a leading
    // number gives 0, and overflow gives the largest float with its sign.
    const Case cases[] = {
        {u"7.5abc", 7.5f}, {u"1,5", 1.0f}, {u"abc", 0.0f}, {u"", 0.0f}, {u"  12.5", 12.5f}, {u"-2.5", -2.5f},
        {u"+3", 3.0f}, {u".5", 0.5f}, {u"-.5", -0.5f}, {u".", 0.0f}, {u"-", 0.0f}, {u"1e", 1.0f},
        {u"1e2x", 100.0f}, {u"2E-1", 0.2f}, {u"0x10", 0.0f}, {u"inf", 0.0f}, {u"nan", 0.0f},
        {u"1.2.3", 1.2f}, {u"1e999", 3.40282347e+38f}, {u"-1e999", -3.40282347e+38f}, {u"\u0661", 0.0f},
    };
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // a comma-decimal locale must not matter
    for (const Case& c : cases) {
        EXPECT_EQ(Settings::ParseFloatText(c.text), c.expected) << std::string(c.text, c.text + 3);
    }
    // At most six significant digits are written, so 1234567 becomes 1.23457e+06.
    const std::pair<float, const char16_t*> written[] = {
        {5.0f, u"5"}, {10.0f, u"10"}, {0.5f, u"0.5"}, {0.25f, u"0.25"}, {1234567.0f, u"1.23457e+06"},
        {-7.125f, u"-7.125"}, {1e-7f, u"1e-07"}};
    for (const auto& [value, text] : written) {
        EXPECT_EQ(Settings::FormatFloatText(value), text);
    }
    // The locale belongs to the whole process, so it is put back for whatever runs next.
    std::setlocale(LC_ALL, "C");
    // A slash is added only between two non-empty parts, and not after "C:" or before a leading
    // backslash.
    EXPECT_EQ(Settings::JoinPath(u"", u"printer"), u"printer");
    EXPECT_EQ(Settings::JoinPath(u"C:", u"x"), u"C:x");
    EXPECT_EQ(Settings::JoinPath(u"/a", u""), u"/a");
    EXPECT_EQ(Settings::JoinPath(u"/a", u"b"), u"/a/b");
    EXPECT_EQ(Settings::JoinPath(u"/a", u"\\b"), u"/a\\b");
}

} // namespace

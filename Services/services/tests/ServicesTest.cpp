// The "KnownFolders", "LocaleManager", "Brand", "FileSystemService" and
// "SLWinServices" services as the provider hands them out.
#include <services/ServiceSupport.h>
#include <support-proxy/WinServicesSlots.h>

#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Charsetkit.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using TextFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t**);

// Calls a text entry and copies the result. A null text becomes "<null>", so a comparison fails
// with a readable value where building a string from null would be undefined.
std::u16string Text(ServiceObject* object, uint32_t entry)
{
    const char16_t* text = nullptr;
    const auto call = SODetails::EntryAt<TextFn>(object, entry);
    EXPECT_NE(call, nullptr);
    EXPECT_EQ(call(object, &text), 0);
    return text != nullptr ? text : u"<null>";
}

// Gives the case a home of its own by pointing HOME, the XDG variables and TMPDIR below a fresh
// folder. The variables are not restored in TearDown, so cases that run later in the process still
// see paths whose folder is gone.
class ScratchHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "zura-services-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the writable buffer of `pattern`; the
        // returned path is copied into root_.
        root_ = ::mkdtemp(pattern.data());
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root_); }
    std::u16string Under(const std::string& relative) const
    {
        return (root_ / relative).u16string();
    }

    fs::path root_;
};

// The data, config and cache folders get the product's name appended, while the temporary folder
// is TMPDIR as it stands.
TEST_F(ScratchHome, KnownFoldersFollowTheXdgVariables)
{
    auto folders = sotest::Service("KnownFolders");
    ASSERT_TRUE(folders);
    EXPECT_EQ(Text(folders.get(), 0), Under("data/ZURA"));
    EXPECT_EQ(Text(folders.get(), 1), Under("config/ZURA"));
    EXPECT_EQ(Text(folders.get(), 2), Under("tmp"));
    EXPECT_EQ(Text(folders.get(), 3), Under("cache/ZURA"));

    using GetFolderFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t, const char16_t**);
    const auto getFolder = SODetails::EntryAt<GetFolderFn>(folders.get(), 4);
    ASSERT_NE(getFolder, nullptr);
    const char16_t* documents = nullptr;
    // Without a user-dirs file the documents folder is the home folder.
    ASSERT_EQ(getFolder(folders.get(), 5, &documents), 0);
    // The home folder was never created, so the answer must not depend on the folder's existence.
    EXPECT_EQ(std::u16string(documents), Under("home"));
    // The stream does not create folders; without this the user-dirs file would silently not be
    // written.
    fs::create_directories(root_ / "config");
    std::ofstream(root_ / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n";
    // The same object is asked again after the file appeared, so an answer kept from the first
    // call would fail here. $HOME in the file must expand to the scratch home.
    ASSERT_EQ(getFolder(folders.get(), 5, &documents), 0);
    EXPECT_EQ(std::u16string(documents), Under("home/Papiere"));
    // The refused call must leave `documents` alone: it is copied into `kept` next and still has
    // to read home/Papiere.
    EXPECT_EQ(getFolder(folders.get(), 26, &documents), SO_BAD_PARAMETER);
    // The texts stay valid after the object is gone.
    const char16_t* kept = documents;
    folders.Reset();
    EXPECT_EQ(std::u16string(kept), Under("home/Papiere"));
}

TEST(LocaleManager, TranslatesToTheSourceAndTakesTheLocaleFromTheEnvironment)
{
    auto manager = sotest::Service("LocaleManager");
    ASSERT_TRUE(manager);

    using TranslateFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t**, const char16_t*);
    const char16_t* source = u"Loading user settings ...";
    const char16_t* text = source;
    ASSERT_EQ(SODetails::EntryAt<TranslateFn>(manager.get(), 8)(manager.get(), &text, source), 0);
    // Compares pointers, not characters: the untranslated text must be the caller's own source,
    // not a copy.
    EXPECT_EQ(text, source);

    using DefaultFn = int32_t(SL_STDCALL*)(ServiceObject*, char16_t*, uint32_t*);
    const auto defaultLocale = SODetails::EntryAt<DefaultFn>(manager.get(), 12);
    ASSERT_NE(defaultLocale, nullptr);
    // One environment and the locale it must lead to; a null member means the variable is unset.
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char16_t* expected;
    };
    // LC_ALL wins over LC_MESSAGES, which wins over LANG. Encoding and modifier are cut off and
    // '_' becomes '-', so "fr_CA.UTF-8@euro" gives "fr-CA". C, POSIX, no variable at all and a
    // value that is no locale name fall back to "en".
    const Case cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", u"de-DE"},
        {nullptr, "fr_CA.UTF-8@euro", "de_DE.UTF-8", u"fr-CA"},
        {"pt_BR", "fr_CA", "de_DE", u"pt-BR"},
        {nullptr, nullptr, "C.UTF-8", u"en"},
        {nullptr, nullptr, "POSIX", u"en"},
        {nullptr, nullptr, nullptr, u"en"},
        {nullptr, nullptr, "../../etc", u"en"},
    };
    // The manager was created before the loop, so each call has to read the environment anew.
    for (const Case& c : cases) {
        const auto set = [](const char* name, const char* value) {
            value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
        };
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", c.lcMessages);
        set("LANG", c.lang);
        char16_t buffer[32] = {};
        // On input the capacity of the buffer, on output the number of characters without the
        // terminator: "de-DE" gives 5, and buffer[5] must be the terminator.
        uint32_t length = 32;
        ASSERT_EQ(defaultLocale(manager.get(), buffer, &length), 0);
        EXPECT_EQ(std::u16string(buffer, length), c.expected);
        EXPECT_EQ(buffer[length], u'\0');
    }
    // The last case left "en" in force. It needs two characters and a terminator, three units in
    // all, so a buffer of two is too small and the call answers 8.
    char16_t small[2];
    uint32_t length = 2;
    EXPECT_EQ(defaultLocale(manager.get(), small, &length), 8);

    using AvailableFn = int32_t(SL_STDCALL*)(ServiceObject*, const char*, const void**);
    const auto available = SODetails::EntryAt<AvailableFn>(manager.get(), 0);
    const void* locale = nullptr;
    ASSERT_EQ(available(manager.get(), "de-DE", &locale), 0);
    EXPECT_NE(locale, nullptr);
    // A name that is not well formed is no failure: the call answers 0 and must overwrite the
    // locale left from the call before with null.
    ASSERT_EQ(available(manager.get(), "x y", &locale), 0);
    EXPECT_EQ(locale, nullptr);
    using SetFn = int32_t(SL_STDCALL*)(ServiceObject*, const char*, int32_t);
    EXPECT_EQ(SODetails::EntryAt<SetFn>(manager.get(), 3)(manager.get(), "en", 0), 0);
    EXPECT_EQ(SODetails::EntryAt<SetFn>(manager.get(), 3)(manager.get(), "", 0), SO_BAD_PARAMETER);
    using ReservedFn = int32_t(SL_STDCALL*)(ServiceObject*);
    // An entry that is not offered is still present in the table and answers with a fixed code, so
    // calling it is defined.
    EXPECT_EQ(SODetails::EntryAt<ReservedFn>(manager.get(), 9)(manager.get()), platform_services::kEntryNotSupported);
}

TEST(Brand, AnswersTheProductsTexts)
{
    auto brand = sotest::Service("Brand");
    ASSERT_TRUE(brand);
    EXPECT_EQ(brand->tableSize, 24u);
    EXPECT_EQ(Text(brand.get(), 0), u"ZURA");
    EXPECT_EQ(Text(brand.get(), 2), u"ZURA");
    EXPECT_EQ(Text(brand.get(), 3), u"ZURA");
    EXPECT_EQ(Text(brand.get(), 5), u"ZURA");
    // Entry 1 is only required to answer some text, so its wording can change without touching
    // this case.
    EXPECT_FALSE(Text(brand.get(), 1).empty());
}

} // namespace

namespace {

TEST(FileSystemService, TheDefaultFileSystemIsOfTheDefaultKind)
{
    auto service = sotest::Service("FileSystemService");
    ASSERT_TRUE(service);
    using ObjectOutFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject**);
    using KindFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t*);
    SODetails::BasicServiceObjectPtr fileSystem;
    ASSERT_EQ(0, SODetails::EntryAt<ObjectOutFn>(service.get(), 0)(service.get(), fileSystem.Receive()));
    ASSERT_TRUE(fileSystem);
    // Starts at a value of its own, so an entry that answers 0 without writing the kind does not
    // go unnoticed.
    int32_t kind = -1;
    EXPECT_EQ(0, SODetails::EntryAt<KindFn>(fileSystem.get(), 0)(fileSystem.get(), &kind));
    // The kind is the atom of the text "Default", looked up by name here and not compared with a
    // fixed number. HasNonDefaultKind must come to the same verdict for the object.
    EXPECT_EQ(sotest::Atom("Default"), kind);
    EXPECT_FALSE(HasNonDefaultKind(fileSystem.get()));
    // A null out pointer is refused with 3, and no object is created for it.
    EXPECT_EQ(3, SODetails::EntryAt<ObjectOutFn>(service.get(), 0)(service.get(), nullptr));
}

} // namespace

namespace {

// The owner of a file and the current user as the system's user database
// names them; a missing file and the entries not offered fail.
TEST(SLWinServices, FileOwnersAndTheCurrentUser)
{
    auto service = sotest::Service(slwin::kServiceName);
    ASSERT_TRUE(service);
    // getpwuid returns storage that a later lookup may overwrite, so the name is copied at once.
    // The case needs the effective user to have an entry in the user database.
    const std::string expected = ::getpwuid(::geteuid())->pw_name;

    SODetails::BasicServiceObjectPtr user;
    ASSERT_EQ(0,
        SODetails::EntryAt<slwin::GetCurrentUserInfoFn>(service.get(), slwin::kGetCurrentUserInfo)(service.get(),
            user.Receive()));
    const char16_t* name = nullptr;
    ASSERT_EQ(0,
        SODetails::EntryAt<slwin::current_user::GetUserNameFn>(user.get(),
            slwin::current_user::kGetUserName)(user.get(), &name));
    EXPECT_EQ(expected, Charsetkit::Utf16ToUtf8(name));

    SODetails::BasicServiceObjectPtr files;
    ASSERT_EQ(0,
        SODetails::EntryAt<slwin::GetFileInformationFn>(service.get(), slwin::kGetFileInformation)(service.get(),
            files.Receive()));
    // The working folder: an earlier case may have pointed TMPDIR at a
    // folder that is gone.
    const fs::path file = fs::current_path() / ("zura-owner-" + std::to_string(::getpid()));
    // The temporary stream is closed at the end of the statement, so the file is on disk before
    // its owner is asked for. Having just created it, the effective user is the expected owner.
    std::ofstream(file) << "x";
    const auto owner = SODetails::EntryAt<slwin::file_information::GetFileOwnerFn>(files.get(),
        slwin::file_information::kGetFileOwner);
    uint32_t length = 0;
    // Cleared so that the name left from the current-user call cannot pass for the owner.
    name = nullptr;
    ASSERT_EQ(0, owner(files.get(), file.u16string().c_str(), &name, &length));
    EXPECT_EQ(expected, Charsetkit::Utf16ToUtf8(name));
    // `expected` counts UTF-8 bytes and `length` UTF-16 units; the two agree for login names in
    // ASCII.
    EXPECT_EQ(expected.size(), length);
    fs::remove(file);
    // With the file removed stat fails, and the exception thrown inside the service must arrive
    // here as a plain return code.
    EXPECT_EQ(SO_NOT_FOUND, owner(files.get(), file.u16string().c_str(), &name, &length));
    using ReservedFn = int32_t(SL_STDCALL*)(ServiceObject*);
    // Entry 1 of the service is one of those not offered.
    EXPECT_EQ(platform_services::kEntryNotSupported, SODetails::EntryAt<ReservedFn>(service.get(), 1)(service.get()));

    // The program's own path; other modules are not offered.
    const auto module = SODetails::EntryAt<slwin::file_information::GetModuleFileNameFn>(files.get(),
        slwin::file_information::kGetModuleFileName);
    const char16_t* path = nullptr;
    ASSERT_EQ(0, module(files.get(), 0, &path));
    // The test runs in the same process as the service, so reading the link itself must give the
    // same path.
    EXPECT_EQ(fs::read_symlink("/proc/self/exe").u16string(), path);
    EXPECT_EQ(SO_BAD_PARAMETER, module(files.get(), 1, &path));

    // An association manager per program name.
    SODetails::BasicServiceObjectPtr manager;
    ASSERT_EQ(0,
        SODetails::EntryAt<slwin::GetAssociationManagerFn>(service.get(), slwin::kGetAssociationManager)(service.get(),
            u"ZURA", manager.Receive()));
    EXPECT_TRUE(manager);
}

} // namespace

namespace {

// The launcher without a user interface to ask: addresses of the schemes
// that open at once reach the opener (named by the environment, here one
// that records its argument); files and other schemes, which need the
// user's yes, are refused, and so are executables and option-like targets.
TEST(SLWinServices, TheLauncherOpensOnlyWhatNeedsNoQuestion)
{
    // The process id in the name keeps test runs that share a working folder apart.
    const fs::path folder = fs::current_path() / ("zura-launch-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path record = folder / "opened";
    const fs::path opener = folder / "opener";
    // The opener appends its first argument and a line break to the record, so the record lists
    // what was opened, in order.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
    // Files written by a stream are not executable; the opener needs that right to be started as a
    // program.
    fs::permissions(opener, fs::perms::owner_all);
    // An executable file as a target, to show that opening it is refused and does not run it.
    const fs::path program = folder / "tool.sh";
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    ::setenv("ZURA_OPEN_COMMAND", opener.c_str(), 1);

    auto service = sotest::Service(slwin::kServiceName);
    ASSERT_TRUE(service);
    SODetails::BasicServiceObjectPtr launcher;
    ASSERT_EQ(0,
        SODetails::EntryAt<slwin::GetActionLauncherFn>(service.get(), slwin::kGetActionLauncher)(service.get(),
            launcher.Receive()));
    const auto open = SODetails::EntryAt<slwin::launcher::OpenFn>(launcher.get(), slwin::launcher::kOpen);
    // Result 0 means handed to the opener, 1 means refused. The pairs cover a scheme in capitals,
    // a space inside an address, a target that begins like an option, and an https address refused
    // because of its line break.
    const struct {
        std::u16string target;
        int32_t result;
    } cases[] = {
        {u"https://example.org/a b", 0},
        {u"HTTP://example.org/", 0},
        {u"mailto:someone@example.org", 0},
        {u"ftp://example.org/", 1},
        {u"javascript:alert(1)", 1},
        {u"/etc/hostname", 1},
        {program.u16string(), 1},
        {u"-n", 1},
        {u"https://example.org/\nsecond", 1},
    };
    for (const auto& c : cases) {
        // Names the target in the message when a check in the loop fails.
        SCOPED_TRACE(Charsetkit::Utf16ToUtf8(c.target));
        EXPECT_EQ(c.result, open(launcher.get(), c.target.c_str()));
    }
    EXPECT_EQ(SO_BAD_PARAMETER, open(launcher.get(), nullptr));
    // Read directly after the calls, so the check relies on the opener having finished writing by
    // the time each call returns.
    std::ifstream lines(record);
    std::string all((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
    // Exactly the three accepted addresses, in the order of the calls and unchanged: the space is
    // not encoded and "HTTP" keeps its capitals. A refused target that still reached the opener
    // would show up as an extra line.
    EXPECT_EQ("https://example.org/a b\nHTTP://example.org/\nmailto:someone@example.org\n", all);
    ::unsetenv("ZURA_OPEN_COMMAND");
    fs::remove_all(folder);
}

} // namespace

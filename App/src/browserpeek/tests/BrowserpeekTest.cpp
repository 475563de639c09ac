#include "Registration.h"
#include "TempCopyNames.h"

#include <apptest/ChildProgram.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using AppTest::ReadFile;
using AppTest::RunProgram;
using AppTest::RunResult;
using AppTest::WriteFile;

TEST(TempCopyNames, NamesThroughTheDriver)
{
    struct Case {
        const char* command;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"urlname", "C:\\docs\\report.pdf", "report[1].pdf"},
        {"urlname", "http://host/a.b.pdf", "a[1].b[1].pdf"},
        {"urlname", "http://host/get?file=x.pdf&n=1", "file=x[1].pdf"},
        {"urlname", "http://host/REPORT.PDF", ""},
        {"urlname", "report.pdf", ""},
        {"urlname", "", ""},
        {"urlname", "%", ""},
        {"urlname", "/a/%5C..%5Cx.pdf", "%5C[1].[1].%5Cx[1].pdf"},
        {"nextname", "report[1].pdf", "report[2].pdf"},
        {"nextname", "report[2].pdf", "report[3].pdf"},
        {"nextname", "report[9].pdf", "report[10].pdf"},
        {"nextname", "Temporary File[1].pdf", "Temporary File[2].pdf"},
        {"nextname", "report.pdf", "report_copy.pdf"},
        {"nextname", "report_copy.pdf", "report_copy_copy.pdf"},
        {"nextname", "a.b.pdf", "a_copy.b_copy.pdf"},
        {"nextname", "a[3].b[1].pdf", "a[2].b[2].pdf"},
        {"nextname", "x[5]y.pdf", "xy.pdf"},
        {"nextname", "doc[99999999999].pdf", "doc.pdf"},
        {"nextname", "doc[2147483646].pdf", "doc[2147483647].pdf"},
        {"nextname", "doc[2147483647].pdf", "doc.pdf"},
        {"nextname", "doc[00000000000000000000001].pdf", "doc[2].pdf"},
        {"nextname", "notes", "notes"},
    };
    for (const Case& entry : cases) {
        const RunResult result = RunProgram({SHELLPROBE_PROGRAM, entry.command, entry.input});
        EXPECT_EQ(result.exitCode, 0) << entry.input;
        EXPECT_EQ(result.output, std::string("name ") + entry.expected + "\n") << entry.command << " " << entry.input;
    }
}

TEST(TempCopyNames, LongAndOddAddressesDoNotBreakTheRules)
{
    const std::string longAddress = "/" + std::string(65536, 'a') + ".pdf";
    EXPECT_EQ(Browserpeek::NameFromUrl(longAddress).size(), 65536u + 7u);
    EXPECT_EQ(Browserpeek::NameFromUrl(std::string("/a\0b.pdf", 8)), std::string("a\0b[1].pdf", 10));
    EXPECT_EQ(Browserpeek::NextCopyName(std::string(65536, '[')), std::string(65536, '['));
    EXPECT_EQ(Browserpeek::NextCopyName("a[" + std::string(65536, '1') + "].pdf"), "a.pdf");
    EXPECT_EQ(Browserpeek::NextCopyName(std::string(65536, '.')), [] {
        std::string copies;
        for (int i = 0; i < 65536; ++i) {
            copies += "_copy.";
        }
        return copies;
    }());
    EXPECT_EQ(Browserpeek::LocalPathFromAddress("file:///tmp/my%20doc.pdf"), "/tmp/my doc.pdf");
    EXPECT_EQ(Browserpeek::LocalPathFromAddress("file://localhost/tmp/a.pdf"), "/tmp/a.pdf");
    EXPECT_EQ(Browserpeek::LocalPathFromAddress("file:///tmp/a%00.pdf"), "");
    EXPECT_EQ(Browserpeek::LocalPathFromAddress("file:///tmp/100%"), "/tmp/100%");
    EXPECT_EQ(Browserpeek::LocalPathFromAddress("http://host/a.pdf"), "");
    EXPECT_EQ(Browserpeek::LocalPathFromAddress("/tmp/a.pdf"), "/tmp/a.pdf");
    // Only absolute paths of this machine: never another host, a relative
    // path, text that could pass for an option, or a control character.
    for (const char* refused : {"file://otherhost/x.pdf", "file://host:8080/x.pdf", "file:-x.pdf",
             "file:--sp-base-dir=/tmp", "-h", "--sp-base-dir=/tmp", "a.pdf", "%", "file:///tmp/a%0a.pdf",
             "/tmp/a\n.pdf", "file:///tmp/a%09.pdf", "smb://host/a.pdf", "sftp://host/a.pdf"}) {
        EXPECT_EQ(Browserpeek::LocalPathFromAddress(refused), "") << refused;
    }
}

class BrowserpeekTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("browserpeek-test-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "tmp");
        fs::create_directories(root_ / "docs");
        // The program starts the desktop program beside itself; a copy of it
        // beside a stand-in that records its arguments, one a line.
        fs::copy_file(BROWSERPEEK_PROGRAM, root_ / "bin" / "browserpeek");
        // The registration finds the settings store in "modules" beside the
        // program's folder.
        fs::create_directory_symlink(ZURA_MODULES_DIR, root_ / "modules");
        // The program's libraries are found in "lib" beside its folder.
        fs::create_directory_symlink(fs::path(ZURA_BINARY_DIR) / "lib", root_ / "lib");
        WriteFile(root_ / "bin" / "app",
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" + (root_ / "calls").string() + "\"\n");
        fs::permissions(root_ / "bin" / "app", fs::perms::owner_all);
        previousTmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    }

    void TearDown() override
    {
        if (previousTmp_.empty()) {
            ::unsetenv("TMPDIR");
        } else {
            ::setenv("TMPDIR", previousTmp_.c_str(), 1);
        }
        fs::permissions(root_ / "tmp", fs::perms::owner_all);
        fs::remove_all(root_);
    }

    std::vector<std::string> Environment() const
    {
        return {"TMPDIR=" + (root_ / "tmp").string(), "XDG_CONFIG_HOME=" + (root_ / "config").string(),
            "XDG_DATA_HOME=" + (root_ / "data").string(), "XDG_DATA_DIRS=" + (root_ / "system").string(),
            "XDG_CONFIG_DIRS=" + (root_ / "system-config").string()};
    }

    RunResult Peek(const std::string& address)
    {
        return RunProgram({(root_ / "bin" / "browserpeek").string(), address}, Environment());
    }

    RunResult PeekWith(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all = {(root_ / "bin" / "browserpeek").string()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunProgram(all, Environment());
    }

    // A shell command run with the scratch XDG folders.
    std::string Shell(const std::string& command)
    {
        std::vector<std::string> arguments = {"/bin/sh", "-c", command};
        return RunProgram(arguments, Environment()).output;
    }

    std::string Calls() { return ReadFile(root_ / "calls"); }

    // The user's own folder of copies inside the temporary folder.
    fs::path Copies() const { return root_ / "tmp" / ("browserpeek-" + std::to_string(::geteuid())); }

    fs::path root_;
    std::string previousTmp_;
};

TEST_F(BrowserpeekTest, CopiesUnderCountedNamesAndStartsTheDesktopProgram)
{
    const fs::path document = root_ / "docs" / "report.pdf";
    WriteFile(document, "%PDF-1.4\nbody\n");
    ASSERT_EQ(Peek(document.string()).exitCode, 0);
    ASSERT_EQ(Peek(document.string()).exitCode, 0);
    const fs::path first = Copies() / "report[1].pdf";
    const fs::path second = Copies() / "report[2].pdf";
    EXPECT_EQ(ReadFile(first), ReadFile(document));
    EXPECT_EQ(ReadFile(second), ReadFile(document));
    // The document always follows "--": it is never read as an option.
    EXPECT_EQ(Calls(), "--\n" + first.string() + "\n--\n" + second.string() + "\n");

    // A directory holding the candidate name is passed over.
    fs::create_directories(Copies() / "report[3].pdf");
    ASSERT_EQ(Peek("file://" + document.string()).exitCode, 0);
    EXPECT_EQ(ReadFile(Copies() / "report[4].pdf"), ReadFile(document));
}

TEST_F(BrowserpeekTest, CopiesArePrivateAndOldOnesGo)
{
    const fs::path document = root_ / "docs" / "shared.pdf";
    WriteFile(document, "%PDF-1.4\n");
    fs::permissions(document,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    ASSERT_EQ(Peek(document.string()).exitCode, 0);
    struct stat folder {};
    struct stat copy {};
    ASSERT_EQ(::lstat(Copies().c_str(), &folder), 0);
    ASSERT_EQ(::stat((Copies() / "shared[1].pdf").c_str(), &copy), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(copy.st_mode & 07777, 0600u);

    // A copy older than a day is removed with the next hand-over; a recent
    // one stays.
    const fs::path old = Copies() / "old[1].pdf";
    WriteFile(old, "old");
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(49));
    ASSERT_EQ(Peek(document.string()).exitCode, 0);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(Copies() / "shared[1].pdf"));
    EXPECT_TRUE(fs::exists(Copies() / "shared[2].pdf"));

    // A folder of copies that others may enter, or a link in its place, is
    // not used: the document itself is opened.
    fs::remove(root_ / "calls");
    fs::permissions(Copies(), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    ASSERT_EQ(Peek(document.string()).exitCode, 0);
    EXPECT_FALSE(fs::exists(Copies() / "shared[3].pdf"));
    fs::remove_all(Copies());
    fs::create_directories(root_ / "elsewhere");
    fs::permissions(root_ / "elsewhere", fs::perms::owner_all);
    fs::create_directory_symlink(root_ / "elsewhere", Copies());
    ASSERT_EQ(Peek(document.string()).exitCode, 0);
    EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
    EXPECT_EQ(Calls(), "--\n" + document.string() + "\n--\n" + document.string() + "\n");
}

TEST_F(BrowserpeekTest, FileAddressesAreDecodedAndStayInTheTemporaryFolder)
{
    WriteFile(root_ / "docs" / "my doc.pdf", "one");
    ASSERT_EQ(Peek("file://" + (root_ / "docs").string() + "/my%20doc.pdf").exitCode, 0);
    EXPECT_EQ(ReadFile(Copies() / "my doc[1].pdf"), "one");

    // "%2F..%2Fx.pdf" decodes to a path element "..": the copy is named by
    // the last element only, inside the temporary folder.
    WriteFile(root_ / "x.pdf", "two");
    ASSERT_EQ(Peek("file://" + (root_ / "docs").string() + "%2F..%2Fx.pdf").exitCode, 0);
    EXPECT_EQ(ReadFile(Copies() / "x[1].pdf"), "two");
    EXPECT_FALSE(fs::exists(root_ / "x[1].pdf"));

    // No ".pdf" in the address: the fixed name.
    WriteFile(root_ / "docs" / "plain", "three");
    ASSERT_EQ(Peek((root_ / "docs" / "plain").string()).exitCode, 0);
    EXPECT_EQ(ReadFile(Copies() / "Temporary File[1].pdf"), "three");
}

TEST_F(BrowserpeekTest, RefusedAddressesAndFallbacks)
{
    // Everything but the address of an existing regular file of this
    // machine exits 2 and starts nothing: options in disguise, other hosts,
    // other schemes, newlines, relative paths, folders, FIFOs, missing files.
    const std::string document = (root_ / "docs" / "report.pdf").string();
    WriteFile(document, "x");
    ASSERT_EQ(::mkfifo((root_ / "docs" / "fifo.pdf").c_str(), 0600), 0);
    const std::string docs = (root_ / "docs").string();
    for (const std::string& address : {std::string("http://host/a.pdf"), std::string("https://host/a.pdf"),
             std::string("file:///a%00.pdf"), std::string(""), std::string("file:"), std::string("-h"),
             "--sp-base-dir=" + docs, "file:--sp-base-dir=" + docs, std::string("file:-x.pdf"),
             "file://otherhost" + document, "file://" + docs + "/report%0a.pdf", document + "\n",
             std::string("docs/report.pdf"), std::string("smb://host/share/a.pdf"), std::string("sftp://host/a.pdf"),
             docs, docs + "/fifo.pdf", docs + "/missing.pdf", std::string("%")}) {
        const RunResult result = RunProgram({(root_ / "bin" / "browserpeek").string(), address}, Environment(),
            AppTest::ErrorStream::Collected);
        EXPECT_EQ(result.exitCode, 2) << address;
        EXPECT_NE(result.output.find("browserpeek: "), std::string::npos) << address;
    }
    EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
    EXPECT_FALSE(fs::exists(root_ / "calls"));
    EXPECT_EQ(PeekWith({"--sp-base-dir=" + docs, document}).exitCode, 2);
    EXPECT_FALSE(fs::exists(root_ / "calls"));

    // An unwritable temporary folder: the document itself is opened.
    fs::permissions(root_ / "tmp", fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() != 0) {
        ASSERT_EQ(Peek(document).exitCode, 0);
        EXPECT_EQ(Calls(), "--\n" + document + "\n");
    }
    fs::permissions(root_ / "tmp", fs::perms::owner_all);

    // A 64 KB name does not crash.
    EXPECT_EQ(Peek("/" + std::string(65536, 'a') + ".pdf").exitCode, 2);

    // No desktop program: exit 1.
    fs::remove(root_ / "bin" / "app");
    EXPECT_EQ(Peek(document).exitCode, 1);
}

TEST_F(BrowserpeekTest, NamesWithoutNextNameStillFindAFreePath)
{
    fs::create_directories(root_ / "tmp" / "notes");
    const fs::path tmp = root_ / "tmp";
    EXPECT_EQ(Browserpeek::UniqueTempPath(tmp, "notes"), tmp / "notes_copy");
    fs::create_directories(tmp / "[1]");
    fs::create_directories(tmp / "_copy");
    EXPECT_EQ(Browserpeek::UniqueTempPath(tmp, "[1]"), tmp / "_copy_copy");
    // A dangling link counts as taken.
    fs::create_symlink(root_ / "nowhere", tmp / "a.pdf");
    EXPECT_EQ(Browserpeek::UniqueTempPath(tmp, "a.pdf"), tmp / "a_copy.pdf");
}

TEST_F(BrowserpeekTest, RegistrationMakesTheEntryTheDefaultAndGivesTheOldOneBack)
{
    // As root only the machine-wide places are written (the first folders
    // of XDG_CONFIG_DIRS and XDG_DATA_DIRS); otherwise the user's own.
    const bool machine = ::geteuid() == 0;
    const fs::path config = machine ? root_ / "system-config" : root_ / "config";
    const fs::path applications = (machine ? root_ / "system" : root_ / "data") / "applications";
    fs::create_directories(config);
    fs::create_directories(applications);
    WriteFile(config / "mimeapps.list",
        "[Default Applications]\napplication/pdf=org.gnome.Evince.desktop;\ntext/plain=gedit.desktop;\n");
    WriteFile(applications / "org.gnome.Evince.desktop",
        "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\nMimeType=application/pdf;\n");
    ASSERT_EQ(PeekWith({"--register", "user"}).exitCode, 0);
    // Twice: our own entry is never kept as the one to go back to.
    ASSERT_EQ(PeekWith({"--register"}).exitCode, 0);
    EXPECT_EQ(Shell("xdg-mime query default application/pdf 2>/dev/null"), "zura-browserpeek.desktop\n");
    EXPECT_NE(Shell("gio mime application/pdf 2>/dev/null")
                  .find("Default application for \u201capplication/pdf\u201d: zura-browserpeek.desktop"),
        std::string::npos);
    const fs::path entry = applications / "zura-browserpeek.desktop";
    if (machine) {
        EXPECT_FALSE(fs::exists(root_ / "data" / "applications" / "zura-browserpeek.desktop"));
        EXPECT_FALSE(fs::exists(root_ / "config" / "mimeapps.list"));
    }
    const std::string text = ReadFile(entry);
    // Local files only: the entry asks for paths, not URLs.
    EXPECT_NE(text.find("Exec=" + (root_ / "bin" / "browserpeek").string() + " %f\n"), std::string::npos) << text;
    if (::access("/usr/bin/desktop-file-validate", X_OK) == 0) {
        const RunResult valid = RunProgram({"/usr/bin/desktop-file-validate", entry.string()});
        EXPECT_EQ(valid.exitCode, 0) << valid.output;
        EXPECT_EQ(valid.output, "");
    }

    // The browser's start of the entry reaches the same copy.
    const fs::path document = root_ / "docs" / "report.pdf";
    WriteFile(document, "%PDF-1.4\n");
    Shell("gio launch '" + entry.string() + "' '" + document.string() + "' 2>&1");
    for (int i = 0; i < 100 && !fs::exists(root_ / "calls"); ++i) {
        ::usleep(20000);
    }
    EXPECT_EQ(ReadFile(Copies() / "report[1].pdf"), ReadFile(document));

    ASSERT_EQ(PeekWith({"--unregister"}).exitCode, 0);
    EXPECT_EQ(Shell("xdg-mime query default application/pdf 2>/dev/null"), "org.gnome.Evince.desktop\n");
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_NE(ReadFile(config / "mimeapps.list").find("text/plain=gedit.desktop;"), std::string::npos);
    EXPECT_EQ(PeekWith({"--register", "machine"}).exitCode, 2);
}

TEST_F(BrowserpeekTest, TheMachinesRecordStaysApartFromTheUsersAndUnregisterRemovesWhatItMade)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the machine's registration is root's";
    }
    // The machine's default and root's own default differ; the machine's
    // applications folder does not exist yet.
    WriteFile(root_ / "system-config" / "mimeapps.list", "[Default Applications]\napplication/pdf=machine.desktop;\n");
    WriteFile(root_ / "config" / "mimeapps.list", "[Default Applications]\napplication/pdf=roots-own.desktop;\n");
    const auto machineDefault = [this] {
        return Shell("grep '^application/pdf=' '" + (root_ / "system-config" / "mimeapps.list").string() + "'");
    };
    const auto probe = [this](const char* state) {
        return RunProgram({SHELLPROBE_PROGRAM, "user-previewer", state}, Environment()).output;
    };
    ASSERT_EQ(PeekWith({"--register"}).exitCode, 0);
    EXPECT_EQ(machineDefault(), "application/pdf=zura-browserpeek.desktop;\n");
    // Root's own previewer switch, off and on, touches root's own default
    // and record only.
    EXPECT_EQ(probe("off"), "done\n");
    EXPECT_EQ(probe("on"), "done\n");
    EXPECT_EQ(probe("off"), "done\n");
    EXPECT_NE(ReadFile(root_ / "config" / "mimeapps.list").find("application/pdf=roots-own.desktop;"),
        std::string::npos);
    ASSERT_EQ(PeekWith({"--unregister"}).exitCode, 0);
    EXPECT_EQ(machineDefault(), "application/pdf=machine.desktop;\n");
    // The applications folder it made goes with the entry.
    EXPECT_FALSE(fs::exists(root_ / "system" / "applications"));
    EXPECT_FALSE(fs::exists(root_ / "system"));

    // With no defaults list and no folders before, nothing is left after.
    fs::remove_all(root_ / "system-config");
    ASSERT_EQ(PeekWith({"--register"}).exitCode, 0);
    EXPECT_EQ(machineDefault(), "application/pdf=zura-browserpeek.desktop;\n");
    ASSERT_EQ(PeekWith({"--unregister"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(root_ / "system-config"));
    EXPECT_FALSE(fs::exists(root_ / "system"));

    // A list that gained other entries meanwhile stays, without our default.
    fs::remove_all(root_ / "system-config");
    ASSERT_EQ(PeekWith({"--register"}).exitCode, 0);
    WriteFile(root_ / "system-config" / "mimeapps.list",
        ReadFile(root_ / "system-config" / "mimeapps.list") + "text/plain=gedit.desktop;\n");
    ASSERT_EQ(PeekWith({"--unregister"}).exitCode, 0);
    EXPECT_EQ(machineDefault(), "");
    EXPECT_NE(ReadFile(root_ / "system-config" / "mimeapps.list").find("text/plain=gedit.desktop;"), std::string::npos);
}

TEST(Registration, ExecLineQuotesThePath)
{
    EXPECT_EQ(Browserpeek::ExecLine("/opt/zura/browserpeek"), "/opt/zura/browserpeek %f");
    EXPECT_EQ(Browserpeek::ExecLine("/opt/a b/browserpeek"), "\"/opt/a b/browserpeek\" %f");
    EXPECT_EQ(Browserpeek::ExecLine("/opt/$x\"/p"), "\"/opt/\\\\$x\\\\\"/p\" %f");
    EXPECT_EQ(Browserpeek::ExecLine("/o\\p"), "\"/o\\\\\\\\p\" %f");
}

} // namespace

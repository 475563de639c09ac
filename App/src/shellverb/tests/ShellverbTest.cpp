/*
 * Checks how a file manager's convert verb picks its document, starts the desktop program and
 * registers its menu entries. The extension rule is called directly; the rest runs a copy of the
 * built program in a temporary folder, with settings and data paths pointed there. A script takes
 * the desktop program's place and records its arguments, which Calls waits for, returns and
 * deletes. As the start is detached, a test must collect one record before it triggers the next
 * start, or the two could be confused.
 */
#include "ConvertCommand.h"

#include <apptest/ChildProgram.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using AppTest::ErrorStream;
using AppTest::ReadFile;
using AppTest::RunProgram;
using AppTest::RunResult;
using AppTest::WriteFile;

TEST(ConvertCommand, ExtensionsAreTakenFromTheLastDotOfTheName)
{
    // Only the last path component counts, so the dot in "/d.x/plain" gives no extension. A
    // closing dot yields ".", which is not empty, so Convert does not refuse such a name for
    // lacking an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/d/a b.docx", ".docx"},
        {"/d/REPORT.PDF", ".pdf"},
        {"/d/notes", ""},
        {"/d/archive.pdf.zip", ".zip"},
        {"/d/.", ""},
        {"/d/..", ""},
        {"/d.x/plain", ""},
        {"/d/trailing.", "."},
    };
    for (const auto& [file, extension] : cases) {
        EXPECT_EQ(Shellverb::LowerExtension(file), extension) << file;
    }
}

class ShellverbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("shellverb-test-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        // A copy and not a link: --register reads /proc/self/exe, which names the resolved file,
        // and the entry must name the path under root_.
        fs::copy_file(SHELLVERB_PROGRAM, root_ / "bin" / "shellverb");
        fs::create_directory_symlink(ZURA_MODULES_DIR, root_ / "modules");
        fs::create_directory_symlink(fs::path(ZURA_BINARY_DIR) / "lib", root_ / "lib");
        // The desktop program: the product name in the install folder, which
        // the machine settings name without a trailing separator.
        WriteFile(root_ / "install" / "ZURA",
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done >> \"" + (root_ / "calls").string()
                + ".part\"\nmv \"" + (root_ / "calls").string() + ".part\" \"" + (root_ / "calls").string() + "\"\n");
        fs::permissions(root_ / "install" / "ZURA", fs::perms::owner_all);
        WriteFile(root_ / "system-config" / "ZURA" / "settings.json",
            "{\"\": \"" + (root_ / "install").string() + "\"}");
        WriteFile(root_ / "docs" / "a b.docx", "x");
    }

    void TearDown() override { fs::remove_all(root_); }

    // The user's and the machine's folders are both redirected, so that neither real settings nor
    // installed entries are touched, also when the tests run as root.
    std::vector<std::string> Environment() const
    {
        return {"XDG_CONFIG_HOME=" + (root_ / "config").string(), "XDG_DATA_HOME=" + (root_ / "data").string(),
            "XDG_DATA_DIRS=" + (root_ / "system").string(), "XDG_CONFIG_DIRS=" + (root_ / "system-config").string()};
    }

    RunResult Verb(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), (root_ / "bin" / "shellverb").string());
        return RunProgram(arguments, Environment());
    }

    // What the desktop program was started with, waiting for the detached
    // start to arrive.
    std::string Calls()
    {
        // The script writes calls.part and then renames it, so calls is complete as soon as it
        // exists. The wait ends after 250 x 20 ms, about 5 seconds.
        for (int i = 0; i < 250 && !fs::exists(root_ / "calls"); ++i) {
            ::usleep(20000);
        }
        const std::string calls = ReadFile(root_ / "calls");
        fs::remove(root_ / "calls");
        return calls;
    }

    fs::path EntryFolder() const { return root_ / (::geteuid() == 0 ? "system" : "data") / "applications"; }

    fs::path root_;
};

TEST_F(ShellverbTest, ConvertStartsTheDesktopProgramWithTheFirstFile)
{
    const std::string file = (root_ / "docs" / "a b.docx").string();
    // Quiet on success, although no conversion server is configured: the
    // verb holds the conversion client but never asks it for anything.
    const RunResult started =
        RunProgram({(root_ / "bin" / "shellverb").string(), "convert", file, (root_ / "docs" / "other.txt").string()},
            Environment(), ErrorStream::Collected);
    // Exit code 0 means that the exec succeeded, not that the program has finished; Calls does the
    // waiting.
    ASSERT_EQ(started.exitCode, 0);
    EXPECT_EQ(started.output, "");
    // The document follows "--", so that no name is read as an option.
    EXPECT_EQ(Calls(), "--|" + file + "|");
    EXPECT_FALSE(fs::exists(root_ / "config" / "ZURA" / "settings.json"));

    // The program gets the same arguments with --email; the request to send travels through
    // SendMail in the user's settings.
    ASSERT_EQ(Verb({"convert", "--email", file}).exitCode, 0);
    EXPECT_EQ(Calls(), "--|" + file + "|");
    const std::string settings = ReadFile(root_ / "config" / "ZURA" / "settings.json");
    EXPECT_NE(settings.find("\"SendMail\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("1"), std::string::npos) << settings;

    // A later plain convert leaves the flag as it is.
    ASSERT_EQ(Verb({"convert", file}).exitCode, 0);
    // Takes the record away, so that the last check of this test sees starts by the refused
    // commands alone.
    Calls();
    EXPECT_EQ(ReadFile(root_ / "config" / "ZURA" / "settings.json"), settings);

    for (const char* refused : {"REPORT.PDF", "notes", ".."}) {
        EXPECT_EQ(Verb({"convert", (root_ / "docs" / refused).string()}).exitCode, 2) << refused;
    }
    EXPECT_EQ(Verb({"convert"}).exitCode, 2);
    EXPECT_EQ(Verb({"convert", "--email"}).exitCode, 2);
    EXPECT_EQ(Verb({"frobnicate"}).exitCode, 2);
    // Only existing regular files go on.
    for (const std::string missing : {root_ / "docs" / "missing.docx", root_ / "docs"}) {
        EXPECT_EQ(Verb({"convert", missing}).exitCode, 2) << missing;
    }
    // Refusals return before StartDetached, so there is no late start to wait for.
    EXPECT_FALSE(fs::exists(root_ / "calls"));
}

TEST_F(ShellverbTest, ANameLikeAnOptionGoesOnAsAnAbsolutePath)
{
    WriteFile(root_ / "docs" / "-x.docx", "x");
    const std::string verb = (root_ / "bin" / "shellverb").string();
    for (const std::string command : {"convert -- -x.docx", "convert --email -- -x.docx"}) {
        // The shell changes folder first, so the name is relative. main skips the "--" and Convert
        // makes "-x.docx" absolute, which gives it a leading slash.
        std::vector<std::string> arguments = {
            "/bin/sh", "-c", "cd '" + (root_ / "docs").string() + "' && '" + verb + "' " + command};
        ASSERT_EQ(RunProgram(arguments, Environment()).exitCode, 0) << command;
        EXPECT_EQ(Calls(), "--|" + (root_ / "docs" / "-x.docx").string() + "|") << command;
    }
}

TEST_F(ShellverbTest, MissingInstallFolderOrProgramFails)
{
    const std::string file = (root_ / "docs" / "a b.docx").string();
    fs::remove(root_ / "install" / "ZURA");
    // The folder is still configured, but execv fails in the grandchild and its error comes back
    // through the pipe.
    EXPECT_EQ(Verb({"convert", file}).exitCode, 1);
    fs::remove(root_ / "system-config" / "ZURA" / "settings.json");
    // The message names what is missing: the setting, not the document.
    const RunResult missing = RunProgram({(root_ / "bin" / "shellverb").string(), "convert", file}, Environment(),
        AppTest::ErrorStream::Collected);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("the machine setting that names the install folder"), std::string::npos)
        << missing.output;
    // The usual text for error 2 speaks of a file not found and would point the user at the
    // document.
    EXPECT_EQ(missing.output.find("cannot find the file"), std::string::npos) << missing.output;
    EXPECT_FALSE(fs::exists(root_ / "calls"));
}

TEST_F(ShellverbTest, EntryIsValidAndTheFileManagerStartReachesTheProgram)
{
    // main accepts the word user but does not pass it on: the scope comes from CurrentScope, hence
    // EntryFolder below.
    ASSERT_EQ(Verb({"--register", "user"}).exitCode, 0);
    const fs::path entry = EntryFolder() / "zura-convert.desktop";
    const std::string text = ReadFile(entry);
    EXPECT_NE(text.find("Exec=" + (root_ / "bin" / "shellverb").string() + " convert --email -- %F\n"),
        std::string::npos)
        << text;
    // The verb is also where file managers put context-menu commands: Nemo's
    // actions, the FileManager-Actions file of Nautilus and Caja, and
    // Dolphin's service menu (executable, or Dolphin ignores it).
    const fs::path data = EntryFolder().parent_path();
    const fs::path actions[] = {data / "nemo" / "actions" / "zura-convert.nemo_action",
        data / "nemo" / "actions" / "zura-convert-email.nemo_action",
        data / "file-manager" / "actions" / "zura-convert.desktop",
        data / "kio" / "servicemenus" / "zura-convert.desktop"};
    for (const fs::path& action : actions) {
        const std::string body = ReadFile(action);
        // The plain name is also the start of "Convert to PDF and Email", so one check fits each
        // of the files.
        EXPECT_NE(body.find("Name=Convert to PDF"), std::string::npos) << action;
        EXPECT_NE(body.find(" -- %F\n"), std::string::npos) << action;
    }
    EXPECT_NE(ReadFile(actions[0]).find("[Nemo Action]\n"), std::string::npos);
    EXPECT_NE(ReadFile(actions[1]).find("Name=Convert to PDF and Email\n"), std::string::npos);
    EXPECT_NE(ReadFile(actions[3]).find("X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"), std::string::npos);
    EXPECT_EQ(::access(actions[3].c_str(), X_OK), 0);
    if (::access("/usr/bin/desktop-file-validate", X_OK) == 0) {
        const RunResult valid = RunProgram({"/usr/bin/desktop-file-validate", entry.string()}, {});
        EXPECT_EQ(valid.exitCode, 0) << valid.output;
        // Warnings fail the test too, even with exit code 0.
        EXPECT_EQ(valid.output, "");
    }
    // Odd names go through the file manager's start unchanged.
    for (const std::string name : {"a b.docx", "quote\"d 'x'.odt", "new\nline.txt"}) {
        const fs::path file = root_ / "docs" / name;
        WriteFile(file, "x");
        std::vector<std::string> launch = {"/usr/bin/gio", "launch", entry.string(), file.string()};
        // The launcher's own result is not looked at; the record shows whether the whole chain
        // from entry to program worked.
        RunProgram(launch, Environment());
        EXPECT_EQ(Calls(), "--|" + file.string() + "|") << name;
    }
    ASSERT_EQ(Verb({"--unregister"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(entry));
    // Nothing of the registration is left, the folders it made included.
    for (const char* folder : {"nemo", "file-manager", "kio"}) {
        // Removal works innermost first: nemo/actions must be gone before nemo counts as empty.
        EXPECT_FALSE(fs::exists(data / folder)) << folder;
    }
}

} // namespace

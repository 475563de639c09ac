/*
 * Runs the shell probe program against a shell script that plays the installer, then checks the
 * probe's printed results and the requests the script received. SetUp writes the script, the
 * elevation command and the machine settings that name both into a fresh folder. Probe points the
 * configuration paths there, and Requests reads the log, which grows across probe runs until a
 * test deletes it. Marker files named dismiss and quit change how the script behaves at its next
 * start.
 */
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

using AppTest::ReadFile;
using AppTest::RunResult;
using AppTest::WriteFile;

// The installer's messages go to standard error: the checks read both streams.
RunResult RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    return AppTest::RunProgram(arguments, environment, AppTest::ErrorStream::Collected);
}

// The search resumes one character after each match, so overlapping matches count as well: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A stand-in installer program and elevation command; the machine settings
// name both.
class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("setupbridge-test-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        const std::string log = (root_ / "requests").string();
        // The markers are looked at once, before any request is read. Each request is logged
        // before it is answered, so one without an answer still shows in the log. The shell takes
        // the first pattern that matches: 'install nogui' and 'install odd' must stand before
        // 'install '*, or they would get 0.
        WriteFile(root_ / "installer",
            "#!/bin/sh\n"
            "[ -f \""
                + (root_ / "dismiss").string()
                + "\" ] && exit 126\n"
                  "[ -f \""
                + (root_ / "quit").string()
                + "\" ] && exit 0\n"
                  "while IFS= read -r line; do\n"
                  "  printf '%s\\n' \"$line\" >> \""
                + log
                + "\"\n"
                  "  case \"$line\" in\n"
                  "    'status six') echo 6;; 'status seven') echo 7;; 'status eight') echo 8;;\n"
                  "    'status five') echo 5;; 'status junk') echo garbage;;\n"
                  "    'install nogui') echo 1;; 'install odd') echo 42;; 'install '*) echo 0;;\n"
                  "    update) echo 0;;\n"
                  "  esac\n"
                  "done\n");
        // Run as root, the installer is started directly; otherwise through
        // this command, which passes the program on.
        WriteFile(root_ / "elevate", "#!/bin/sh\nexec \"$@\"\n");
        for (const char* name : {"installer", "elevate"}) {
            fs::permissions(root_ / name, fs::perms::owner_all);
        }
        WriteSettings(true);
    }

    void TearDown() override { fs::remove_all(root_); }

    void WriteSettings(bool withInstaller)
    {
        std::string json = "{\"ElevationCommand\": \"" + (root_ / "elevate").string() + "\"";
        if (withInstaller) {
            json += ", \"InstallerProgram\": \"" + (root_ / "installer").string() + "\"";
        }
        WriteFile(root_ / "system-config" / "ZURA" / "settings.json", json + "}");
    }

    RunResult Probe(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {SHELLPROBE_PROGRAM, "installer"});
        return RunProgram(arguments,
            {"XDG_CONFIG_HOME=" + (root_ / "config").string(),
                "XDG_CONFIG_DIRS=" + (root_ / "system-config").string()});
    }

    std::string Requests() { return ReadFile(root_ / "requests"); }

    fs::path root_;
};

TEST_F(InstallerTest, StatusesAreMappedForTheCaller)
{
    const std::pair<const char*, const char*> cases[] = {
        {"six", "status 3\n"},
        {"seven", "status 1\n"},
        {"eight", "status 2\n"},
        // No known state: the caller's status is left as it was.
        {"five", "status -1\n"},
        {"junk", "status -1\n"},
    };
    for (const auto& [name, expected] : cases) {
        const RunResult result = Probe({"status", name});
        // Success and status are matched as adjacent lines: an answer that maps to no state still
        // gives result 0. For "six" the script answers 6 and the probe must print 3.
        EXPECT_NE(result.output.find("result 0\n" + std::string(expected)), std::string::npos) << name << result.output;
    }
    EXPECT_EQ(Requests(), "status six\nstatus seven\nstatus eight\nstatus five\nstatus junk\n");
}

TEST_F(InstallerTest, InstallStopsAtTheFirstRefusal)
{
    RunResult result = Probe({"install", "alpha", "beta"});
    EXPECT_NE(result.output.find("result 0\n"), std::string::npos) << result.output;
    EXPECT_EQ(Requests(), "install alpha\ninstall beta\n");
    // Cleared so that the next comparison covers the second probe run alone.
    fs::remove(root_ / "requests");

    // The script answers 1 for nogui, which ends the sequence: beta must not reach the log.
    result = Probe({"install", "nogui", "beta"});
    EXPECT_NE(result.output.find("result 2\n"), std::string::npos) << result.output;
    EXPECT_EQ(Count(result.output, "ErrorNoGUI"), 1u) << result.output;
    EXPECT_NE(result.output.find("error The error has occurred while attempting to access the Installer service.<br/>\n"
                                 "<br/>\nError Code: 0x80004005<br/>\nError description: Unspecified error"),
        std::string::npos)
        << result.output;
    EXPECT_EQ(Requests(), "install nogui\n");

    // 42 is neither the 0 of success nor the 1 answered for nogui; it fails with a message of its
    // own.
    result = Probe({"install", "odd"});
    EXPECT_NE(result.output.find("result 2\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("undefined value"), std::string::npos) << result.output;

    result = Probe({"update"});
    EXPECT_NE(result.output.find("result 0\n"), std::string::npos) << result.output;
}

TEST_F(InstallerTest, DismissedPromptMissingAndBrokenInstallers)
{
    // The prompt dismissed: install and update count as done, a status
    // query reports the cancellation.
    WriteFile(root_ / "dismiss", "");
    EXPECT_NE(Probe({"install", "alpha"}).output.find("result 0\n"), std::string::npos);
    EXPECT_NE(Probe({"update"}).output.find("result 0\n"), std::string::npos);
    // 0x800704c7 carries Windows error 1223 (0x4c7), cancelled by the user. The script reports the
    // dismissed prompt by exit code 126.
    EXPECT_NE(Probe({"status", "six"}).output.find("0x800704c7"), std::string::npos);
    // The script tests dismiss before quit, so leaving this marker would hide the next case.
    fs::remove(root_ / "dismiss");

    // An installer that ends at once.
    WriteFile(root_ / "quit", "");
    // The script exits with 0 but answers nothing; a normal exit without an answer must count as a
    // failure.
    RunResult result = Probe({"install", "alpha"});
    EXPECT_NE(result.output.find("result 2\n"), std::string::npos) << result.output;
    fs::remove(root_ / "quit");

    // None configured: class not registered.
    WriteSettings(false);
    result = Probe({"status", "six"});
    EXPECT_NE(result.output.find("result 2\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("0x80040154<br/>\nError description: Class not registered"), std::string::npos)
        << result.output;
    result = Probe({"update"});
    EXPECT_NE(result.output.find("0x80040154"), std::string::npos) << result.output;

    // Unknown names and bad arguments are refused before anything starts.
    EXPECT_NE(Probe({"bogus"}).exitCode, 0);
}

} // namespace

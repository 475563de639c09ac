// The options object driven by separate processes (optionsprobe) over a
// scratch home; jq reads the settings files as any other program would.
#include "ProxyTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using proxytest::ScratchHome;
namespace fs = std::filesystem;

// An exit code of -1 means that the command could not be started or did not end normally, so it
// never equals a real exit status.
struct Result {
    int exitCode = -1;
    std::string output;
};

// Runs a shell command line; stdout is returned, stderr goes to `errors`
// when given.
Result Shell(const std::string& command, const fs::path& errors = {})
{
    // The redirection is appended to the text, so in a compound line it covers only the last
    // command. The path goes between plain quotes and must not contain one.
    const std::string line = errors.empty() ? command : command + " 2>'" + errors.string() + "'";
    Result result;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    // Reads to the end before closing, so a command with much output is not cut off by a closed
    // pipe.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Makes one shell word of any text. A single quote cannot be escaped within single quotes, so it
// closes them, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Only the program path is quoted; callers quote arguments that contain spaces themselves.
std::string Probe(const std::string& arguments)
{
    return Quote(OPTIONSPROBE) + " " + arguments;
}

// jq's answer for a filter over a file, without the final end of line.
std::string Jq(const std::string& filter, const fs::path& file)
{
    std::string output = Shell("jq -c " + Quote(filter) + " " + Quote(file.string())).output;
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

// The tool prints 64 hex digits before the file name. If it fails, the result is empty, so two
// failed calls would compare equal.
std::string Sha256(const fs::path& file)
{
    return Shell("sha256sum " + Quote(file.string())).output.substr(0, 64);
}

// When stat fails, the zeroed structure gives mode 0, which matches none of the modes expected
// here.
mode_t ModeOf(const fs::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(OptionsProcesses, SavingAllInAFreshHomeWritesTheSchema)
{
    ScratchHome home;
    ASSERT_EQ(Shell(Probe("save-all")).exitCode, 0);
    const fs::path file = home.UserSettingsFile();
    EXPECT_EQ(Jq(".Options.LookAndFeel | length", file), "28");
    // These numbers are stored as JSON strings, while the colors and the delay below are plain
    // integers.
    EXPECT_EQ(Jq(".Options.LookAndFeel | [.\"Transformer anchor radius\", .\"Transformer origin radius\", "
                 ".\"Transformer scale zone radius\", .\"Transformer rotate zone radius\"]",
                  file),
        R"(["4","7","6","20"])");
    EXPECT_EQ(Jq(".Options.LookAndFeel.\"Clip edit transformer highlight color\"", file), "1056964608");
    EXPECT_EQ(Jq(".Options.LookAndFeel.\"Snap lines color\"", file), "-16711936");
    EXPECT_EQ(Jq(".Options.General.\"Main window post-show task delay\"", file), "1001");
    // The filter turns hex digits into a number: "3" has code 51 and gives 3, "F" has code 70 and
    // gives 15, so "3F" is 63 and the six zeros make it 1056964608.
    EXPECT_EQ(Jq(".Options.Forms.HighlightColor == (\"3F000000\" | explode | map(if . < 65 then . - 48 else . - 55 "
                 "end) | reduce .[] as $d (0; . * 16 + $d))",
                  file),
        "true");
    // keys_unsorted keeps the order of the file, so this pins the order of writing and not just
    // the set of names.
    EXPECT_EQ(Jq(".Options.Forms | keys_unsorted", file),
        R"(["TextFieldSize","PushButtonSize","RadioButtonSize","CheckBoxSize","ListBoxSize","ComboBoxSize",)"
        R"("SignatureSize","HighlightColor"])");
    EXPECT_EQ(Jq(".Options | keys_unsorted", file),
        R"(["General","Graphics","Layout","Fonts","Forms","Proxy","Printer","Snapping","LookAndFeel"])");
    EXPECT_EQ(Jq(".Options.Proxy", file), R"({"Proxy Server Requires Authentification":0,"user":"","pass":""})");
    // Counts every stored value at any depth, empty texts and zeros included. A new option changes
    // this total, and one in LookAndFeel also changes the 28 above.
    EXPECT_EQ(Jq("[.. | scalars] | length", file), "75");
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ModeOf(file.parent_path()), 0700u);
}

TEST(OptionsProcesses, HandEditedRealsReadTheirLeadingNumber)
{
    ScratchHome home;
    proxytest::WriteFile(home.UserSettingsFile(),
        R"({"Options":{"Snapping":{"Threshold":"7.5abc","Default vertical distance":"1,5",)"
        R"("Default horizontal distance":"x"}}})");
    // Reading stops at the first character that does not fit: "7.5abc" gives 7.5, the comma ends
    // "1,5" at 1, and "x" has no leading number and gives 0.
    EXPECT_EQ(Shell(Probe("get Snapping Threshold")).output, "7.5\n");
    EXPECT_EQ(Shell(Probe("get Snapping 'Default vertical distance'")).output, "1\n");
    EXPECT_EQ(Shell(Probe("get Snapping 'Default horizontal distance'")).output, "0\n");
}

TEST(OptionsProcesses, ATextOnAStoredIntegerIsRefusedAndTheFileStaysAsItWas)
{
    ScratchHome home;
    proxytest::WriteFile(home.UserSettingsFile(), R"({"Options":{"Fonts":{"Default Font Family":5}}})");
    // The hash covers the whole file, so even a rewrite with equal values but other spacing would
    // be noticed.
    const std::string before = Sha256(home.UserSettingsFile());
    const fs::path errors = home.Root() / "errors.txt";
    EXPECT_EQ(Shell(Probe("set Fonts 'Default Font Family' Arial"), errors).exitCode, 1);
    EXPECT_NE(proxytest::ReadFile(errors).find("code 3: Type mismatch"), std::string::npos)
        << proxytest::ReadFile(errors);
    EXPECT_EQ(Sha256(home.UserSettingsFile()), before);
}

TEST(OptionsProcesses, TheMachineFileSetsTheUpdatesDefaultAndTheUsersValueWins)
{
    ScratchHome home;
    EXPECT_EQ(Shell(Probe("get General 'Allow Automatic Updates'")).output, "false\n");
    proxytest::WriteFile(home.MachineSettingsFile(),
        R"({"Options":{"General":{"Allow Automatic Updates":true,"Document Interface":2}}})");
    EXPECT_EQ(Shell(Probe("get General 'Allow Automatic Updates'")).output, "true\n");
    // Only that one value has a machine-wide default.
    EXPECT_EQ(Shell(Probe("get General 'Document Interface'")).output, "0\n");
    proxytest::WriteFile(home.UserSettingsFile(), R"({"Options":{"General":{"Allow Automatic Updates":0}}})");
    // The user's integer 0 reads as false and beats the true of the machine file, so a stored
    // false is not taken for a missing value.
    EXPECT_EQ(Shell(Probe("get General 'Allow Automatic Updates'")).output, "false\n");
}

TEST(OptionsProcesses, TwoProcessesSavingDifferentValuesBothLand)
{
    ScratchHome home;
    // Both probes run in the background on the same file. A plain wait returns 0 whatever they
    // returned, so the proof lies in the stored values: each option must end at the second of its
    // two.
    const std::string both = Probe("alternate Snapping Threshold 1.5 2.5 200") + " & " +
        Probe("alternate Layout 'Page Size' 3 4 200") + " & wait";
    ASSERT_EQ(Shell(both).exitCode, 0);
    const fs::path file = home.UserSettingsFile();
    EXPECT_EQ(Jq(".Options.Snapping.Threshold", file), "\"2.5\"");
    EXPECT_EQ(Jq(".Options.Layout.\"Page Size\"", file), "4");
    // One entry means that only the settings file is left in the directory, with no temporary or
    // lock file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(OptionsProcesses, ThePasswordStaysPrivateAndOutOfTheLog)
{
    ScratchHome home;
    const fs::path errors = home.Root() / "errors.txt";
    ASSERT_EQ(Shell(Probe("--log-level 4 set Proxy pass hunter2-secret"), errors).exitCode, 0);
    EXPECT_EQ(Jq(".Options.Proxy.pass", home.UserSettingsFile()), "\"hunter2-secret\"");
    EXPECT_EQ(ModeOf(home.UserSettingsFile()), 0600u);
    EXPECT_EQ(ModeOf(home.UserSettingsFile().parent_path()), 0700u);

    // A damaged file: every load fails and is logged, without the password.
    const std::string text = proxytest::ReadFile(home.UserSettingsFile());
    // The password is 14 characters long, so the text is cut right behind it, before the closing
    // quote. The JSON is broken, and the password is the last thing a parser saw, where an error
    // message quoting its input would show it.
    proxytest::WriteFile(home.UserSettingsFile(), text.substr(0, text.find("hunter2-secret") + 14));
    const Result result = Shell(Probe("--log-level 4 get Proxy pass"), errors);
    // A failed load answers the empty text, so only the line end is printed.
    EXPECT_EQ(result.output, "\n");
    const std::string log = proxytest::ReadFile(errors);
    EXPECT_NE(log.find("cannot be read"), std::string::npos) << log;
    // Searches for the first part only, so a shortened password in the log is caught as well.
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    // A value stored with another type is reported by name, not by value.
    proxytest::WriteFile(home.UserSettingsFile(), R"({"Options":{"Proxy":{"pass":["hunter2-secret"]}}})");
    // The redirection starts the errors file afresh, so the check below sees the messages of this
    // run alone.
    Shell(Probe("--log-level 4 get Proxy pass"), errors);
    EXPECT_EQ(proxytest::ReadFile(errors).find("hunter2"), std::string::npos);
}

} // namespace

// The parsed command line of the desktop program: one object per process,
// made by the program entry and shared with the application object that
// runs. Option values keep their command-line text (UTF-8); the getters of
// wide values return UTF-16.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AppExecOptions {
public:
    // Attaches the console: true when standard output is an open
    // descriptor (a terminal, a pipe or a file).
    AppExecOptions();
    ~AppExecOptions();
    AppExecOptions(const AppExecOptions&) = delete;
    AppExecOptions& operator=(const AppExecOptions&) = delete;

    // Fills the object from the arguments after the program name. Never
    // throws: an error of the options library, or an argument that is not
    // UTF-8, clears ParseSucceeded and keeps its text in ErrorText.
    void Parse(const std::vector<std::string>& arguments);

    // True when the option was given; "file" (ignoring case) is also true
    // when there are extra tokens.
    bool Has(const char* name) const;
    std::u16string GetWide(const char* name) const;
    std::string GetNarrow(const char* name) const;
    int32_t GetInt(const char* name) const;
    uint32_t GetUInt(const char* name) const;
    // The stored list; for "file" the extra tokens first, then every value of
    // the `file` option.
    std::vector<std::u16string> GetList(const char* name) const;

    // Writes the help to standard output when the console is attached and
    // returns false; otherwise shows it as a message with a Yes/No question,
    // whose answer here is No (false): nobody can answer it.
    bool ShowHelp() const;
    // The documented groups as the options library prints them.
    std::string HelpText() const;

    bool ConsoleAttached() const { return consoleAttached_; }
    bool ParseSucceeded() const { return parseSucceeded_; }
    const std::string& ErrorText() const { return errorText_; }
    // Tokens that are neither declared options nor their values, in order.
    const std::vector<std::u16string>& ExtraTokens() const { return extraTokens_; }

private:
    struct Descriptions;
    bool consoleAttached_ = false;
    bool parseSucceeded_ = true;
    std::string errorText_;
    std::unique_ptr<Descriptions> descriptions_;
    std::vector<std::u16string> extraTokens_;
};

// The options of a kind that never looks at the command line: nothing is
// present, the console is never attached.
class FakeExecOptions {
public:
    bool Has(const char*) const { return false; }
    bool ConsoleAttached() const { return false; }
    std::u16string GetWide(const char*) const { return {}; }
    std::string GetNarrow(const char*) const { return {}; }
    int32_t GetInt(const char*) const { return 0; }
    std::vector<std::u16string> GetList(const char*) const { return {}; }
};

// Program exit codes beside the kinds' own results.
namespace AppExit {
// A command-line error, or an option the chosen kind refuses (EX_USAGE).
constexpr int kUsage = 64;
// A service the kind needs is missing, the user-interface service of the
// desktop kinds above all: the kind reported why and ended (EX_UNAVAILABLE).
constexpr int kUnavailable = 69;
// The destination exists and may not be replaced (EX_CANTCREAT).
constexpr int kCannotCreate = 73;
} // namespace AppExit

// The program entry's work: parse, show help, pick the kind and run it.
int RunFromCommandLine(const std::vector<std::string>& arguments);

// The message-sending action; E_INVALIDARG's low byte when a parameter is
// missing or names no window.
int SendMessageTool(const AppExecOptions& options);

// A message that has no console to go to: a line on standard error and in
// the log ("<caption>: <text>").
void ShowConsoleMessage(const std::string& caption, const std::string& text);

// The command line of zura: one parser for every command, one page-range
// syntax, one way to write an output, one set of exit codes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zura {

// Exit 2 with the command's usage line.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Exit 1: the input cannot be handled; the message names the file and the cause.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Exit 3: the file is encrypted and no password, or a wrong one, was given.
struct PasswordError : Failure {
    using Failure::Failure;
};

// The exit codes every command shares (the man page lists them).
enum ExitCode : int {
    kExitDone = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitPassword = 3, // the file needs a password, or the one given does not open it
};

// One option a command takes. `name` is the long form without its dashes;
// `letter` the short form, or 0. The placeholder tells how many values the
// option takes: one per word ("X0 Y0 X1 Y1" takes four), and a last word
// "..." takes further groups of the words before it while the next word is
// no option ("X Y ..." takes pairs).
struct OptionSpec {
    const char* name;
    char letter;
    const char* value; // the values' placeholder in the help, or nullptr for a flag
    const char* help;
    bool repeated = false;
};

// One option as given on the command line, with its values (none for a flag).
struct GivenOption {
    std::string name;
    std::vector<std::string> values;
    // The first value, or "" for a flag.
    const std::string& Value() const;
};

struct Invocation;
using RunFn = int (*)(const Invocation&);

struct CommandSpec {
    const char* name;
    const char* synopsis; // what follows "zura NAME" in the usage line
    const char* summary;  // one line for the list of commands
    std::vector<OptionSpec> options;
    size_t minArguments;
    size_t maxArguments;
    RunFn run;
};

// What the parser made of a command's words.
struct Invocation {
    const CommandSpec* command = nullptr;
    std::vector<std::string> arguments;
    // Each option's values, those of all its occurrences in the order given.
    std::map<std::string, std::vector<std::string>> values;
    // Every option with its values in the order given, for a command whose
    // options act in turn.
    std::vector<GivenOption> sequence;
    int verbosity = 0; // -1 with -q, 1 with -v

    bool Has(const std::string& name) const { return values.count(name) != 0; }
    std::optional<std::string> Value(const std::string& name) const;
    std::string ValueOr(const std::string& name, const std::string& fallback) const;
    const std::vector<std::string>& All(const std::string& name) const;
    // A whole number within [low, high]; a usage error otherwise.
    int32_t Number(const std::string& name, int32_t fallback, int32_t low, int32_t high) const;
    std::optional<std::string> Password() const { return Value("password"); }
};

// The options every command takes: --password, -q, -v and --help.
const std::vector<OptionSpec>& CommonOptions();

// Parses the words after the command's name. Raises UsageError for an
// unknown option, a missing value or a wrong number of arguments. A word
// that is a negative number ("-5", "-0.5") is an argument or a value, not
// an option; after "--" every word is an argument.
Invocation Parse(const CommandSpec& command, const std::vector<std::string>& words);

// Runs `body` and gives its exit code; what it raises becomes a message on
// standard error after `name` and the documented exit code: a usage error
// (then `usage`, when not empty), a missing or wrong password, any other
// failure.
int RunReporting(const std::string& name, const std::string& usage, const std::function<int()>& body);

// Whether the word, first after a program or group name, asks for its
// help: "--help", "-h" or "help".
bool IsHelpWord(const std::string& word);
// Whether the words ask for the command's help.
bool AsksForHelp(const std::vector<std::string>& words);
// The command's help; `program` is what its usage line starts with.
void PrintCommandHelp(const CommandSpec& command, const std::string& program = "zura");

// The `count` parts of a comma-separated list such as "X0,Y0,X1,Y1"; a
// usage error naming the option otherwise.
std::vector<std::string> CommaList(const std::string& text, size_t count, const std::string& option);

// The pages of "1-3,5,N" (N is the last page, "all" every page, "7-" from 7
// to the end) as 1-based numbers in the order given. Raises UsageError for
// text that is no range, Failure naming the file for a page the document
// does not have.
std::vector<int32_t> PageList(const std::string& text, int32_t pageCount, const std::string& file);
// The same pages as runs of consecutive numbers [first, last].
std::vector<std::pair<int32_t, int32_t>> PageRuns(const std::vector<int32_t>& pages);

// An output written beside its target and renamed over it when complete:
// a failure never leaves a half-written file in the user's place. The
// constructor checks that the target's folder can be written (a Failure
// naming the file and the cause otherwise).
class OutputFile {
public:
    explicit OutputFile(std::string target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& temporary() const { return temporary_; }
    const std::string& target() const { return target_; }
    // Renames the finished file into place; a Failure when it cannot.
    void Commit();

private:
    std::string target_;
    std::string temporary_;
    bool committed_ = false;
};

// A file the command reads: a Failure naming it and the cause when it does
// not exist, is a folder or cannot be read.
void CheckReadable(const std::string& path);
// The cause of the last failed system call in words.
std::string Cause(int error);

// A progress line on standard error while a terminal shows it, and only
// then; nothing with -q.
class Progress {
public:
    Progress(const Invocation& invocation, std::string what, int32_t total);
    Progress(int verbosity, std::string what, int32_t total);
    ~Progress();
    void Step(int32_t done);

private:
    bool shown_ = false;
    std::string what_;
    int32_t total_;
};

} // namespace zura

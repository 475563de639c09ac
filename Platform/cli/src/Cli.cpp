/*
 * Turns the words after a command's name into an Invocation by matching them against two option
 * tables, the command's own and the common one, and gives command bodies the helpers they share.
 * Errors are raised as exceptions from wherever they are found, and RunReporting maps their types
 * to a message and an exit code, so parsing has to run inside its body to be reported that way.
 * Page text goes through PageList, whose result PageRuns can fold into ranges. An output is
 * written to OutputFile's temporary path and reaches its target only through Commit; without that
 * call the destructor removes it.
 */
#include <cli/Cli.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>

namespace zura {

namespace {

// Expects the word with its dashes and without any "=value" part. The command's table is searched
// before the common one, so a command that reuses a common name or letter gets its own option.
const OptionSpec* Find(const CommandSpec& command, const std::string& word)
{
    const bool isLong = word.rfind("--", 0) == 0;
    for (const std::vector<OptionSpec>* list : {&command.options, &CommonOptions()}) {
        for (const OptionSpec& option : *list) {
            // A short option matches only a word of exactly two characters, so "-qv" is not read
            // as -q and -v; Parse reports it as unknown.
            if (isLong ? word.compare(2, std::string::npos, option.name) == 0
                       : word.size() == 2 && option.letter != 0 && word[1] == option.letter) {
                return &option;
            }
        }
    }
    return nullptr;
}

// A word that starts with "-" is an option, unless it is "-" alone
// (standard input or output) or a negative number.
bool LooksLikeOption(const std::string& word)
{
    if (word.size() < 2 || word[0] != '-') {
        return false;
    }
    const char next = word[1];
    // Only the character after the dash is looked at: "-5" and "-.5" are no options, while "-."
    // alone still is one.
    return !(std::isdigit(static_cast<unsigned char>(next)) != 0 || (next == '.' && word.size() > 2));
}

// Whether the word ends an option's open list of values: another option or "--".
bool NamesOption(const CommandSpec& command, const std::string& word)
{
    if (!LooksLikeOption(word)) {
        return false;
    }
    // An unknown long word also ends the list, so that Parse can report it as an unknown option.
    // An unknown short word such as "-x" does not, and is taken as a further value.
    return word == "--" || word.rfind("--", 0) == 0 || Find(command, word) != nullptr;
}

// How many values an option takes at a time, read from its placeholder's
// words, and whether a last "..." lets it take further groups of them.
struct ValueShape {
    size_t count = 0;
    bool more = false;
};

// For example, "X0 Y0 X1 Y1" gives count 4, and "X Y ..." gives count 2 with more set. A flag
// keeps count 0, which is how Parse tells flags apart.
ValueShape ShapeOf(const OptionSpec& option)
{
    ValueShape shape;
    if (option.value == nullptr) {
        return shape;
    }
    std::istringstream placeholder(option.value);
    for (std::string word; placeholder >> word;) {
        if (word == "...") {
            shape.more = true;
        } else {
            ++shape.count;
        }
    }
    // A placeholder that is blank or only "..." still counts as one value, so the loop in Parse
    // that takes further groups moves forward each time.
    shape.count = std::max<size_t>(shape.count, 1);
    return shape;
}

// The number must fill the whole text: "12x", " 12", "+12" and an empty text are refused, and so
// is a value outside int32_t. A leading minus is accepted; the callers check the range.
int32_t WholeNumber(const std::string& text, const std::string& what)
{
    int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        throw UsageError(what + " is not a whole number: " + text);
    }
    return value;
}

} // namespace

const std::vector<OptionSpec>& CommonOptions()
{
    // Built once and kept until the program ends, because Find hands out pointers into this list.
    static const std::vector<OptionSpec> options = {
        {"password", 0, "PW", "the password of an encrypted input"},
        {"quiet", 'q', nullptr, "print nothing but errors"},
        {"verbose", 'v', nullptr, "tell what is done"},
        {"help", 'h', nullptr, "show this help"},
    };
    return options;
}

const std::string& GivenOption::Value() const
{
    static const std::string none;
    return values.empty() ? none : values.front();
}

// When an option was given more than once, the last value wins. For an option with several values
// this is only its final word, whereas GivenOption::Value gives the first. A flag that was given
// yields an empty string, not nullopt.
std::optional<std::string> Invocation::Value(const std::string& name) const
{
    const auto found = values.find(name);
    if (found == values.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second.back();
}

std::string Invocation::ValueOr(const std::string& name, const std::string& fallback) const
{
    return Value(name).value_or(fallback);
}

const std::vector<std::string>& Invocation::All(const std::string& name) const
{
    static const std::vector<std::string> none;
    const auto found = values.find(name);
    return found == values.end() ? none : found->second;
}

// The fallback is returned as it is, without the range check, so a caller may pass one outside
// [low, high] to recognise an absent option.
int32_t Invocation::Number(const std::string& name, int32_t fallback, int32_t low, int32_t high) const
{
    const std::optional<std::string> text = Value(name);
    if (!text) {
        return fallback;
    }
    const int32_t value = WholeNumber(*text, "--" + name);
    if (value < low || value > high) {
        throw UsageError("--" + name + " takes a number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
}

int RunReporting(const std::string& name, const std::string& usage, const std::function<int()>& body)
{
    // The order of the handlers matters: PasswordError is a Failure and all of these are
    // std::exception, so the general handler placed earlier would take them and give exit code 1.
    try {
        return body();
    } catch (const UsageError& error) {
        std::cerr << name << ": " << error.what() << '\n' << usage;
        return kExitUsage;
    } catch (const PasswordError& error) {
        std::cerr << name << ": " << error.what() << '\n';
        return kExitPassword;
    } catch (const std::exception& error) {
        std::cerr << name << ": " << error.what() << '\n';
        return kExitFailed;
    }
}

bool IsHelpWord(const std::string& word)
{
    return word == "--help" || word == "-h" || word == "help";
}

// Looks at the raw words without knowing the options, so "-h" counts even where an option's value
// would stand. A bare "help" does not count here, since it may be an ordinary argument.
bool AsksForHelp(const std::vector<std::string>& words)
{
    for (const std::string& word : words) {
        if (word == "--") {
            return false;
        }
        if (word == "--help" || word == "-h") {
            return true;
        }
    }
    return false;
}

// The result keeps a pointer to `command`, which must therefore outlive it. Words are read left to
// right, and the index is moved past the values an option takes.
Invocation Parse(const CommandSpec& command, const std::vector<std::string>& words)
{
    Invocation parsed;
    parsed.command = &command;
    bool optionsEnd = false;
    std::map<std::string, size_t> occurrences;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnd || !LooksLikeOption(word)) {
            parsed.arguments.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnd = true;
            continue;
        }
        // --name=value is --name value.
        std::string name = word;
        std::optional<std::string> inlineValue;
        // Only long options are split, at the first "=": "--name=a=b" gives the value "a=b", and
        // "--name=" gives an empty value.
        if (const size_t equals = word.find('='); word.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = word.substr(0, equals);
            inlineValue = word.substr(equals + 1);
        }
        const OptionSpec* option = Find(command, name);
        if (option == nullptr) {
            throw UsageError("unknown option " + name);
        }
        const ValueShape shape = ShapeOf(*option);
        GivenOption given{option->name, {}};
        if (inlineValue) {
            if (shape.count != 1 || shape.more) {
                throw UsageError("--" + std::string(option->name)
                    + (shape.count == 0 ? " takes no value" : " takes its values as separate words"));
            }
            given.values.push_back(*inlineValue);
        } else {
            // Here i is the last word already used, so the group is words i+1 to i+count. With
            // count 4 and the option at index 0, five words are enough and four raise the error.
            // The words are not inspected, so a required value may begin with a dash.
            const auto takeGroup = [&] {
                if (i + shape.count >= words.size()) {
                    throw UsageError(name + " needs " + (shape.count == 1 ? "a value" : "values") + " (" + option->value
                        + ")");
                }
                given.values.insert(given.values.end(), words.begin() + static_cast<std::ptrdiff_t>(i + 1),
                    words.begin() + static_cast<std::ptrdiff_t>(i + 1 + shape.count));
                i += shape.count;
            };
            if (shape.count != 0) {
                takeGroup();
            }
            // Further groups must be complete: for "X Y ..." the values 1 2 3 take the pair 1 2
            // and then fail on the lone 3. Arguments that follow an open list would be taken into
            // it, so "--" or another option has to end it.
            while (shape.more && i + 1 < words.size() && !NamesOption(command, words[i + 1])) {
                takeGroup();
            }
        }
        // Counted under the table's name, so the short and long spellings are the same option.
        // Repeating a flag is harmless and allowed.
        if (++occurrences[option->name] > 1 && !option->repeated && shape.count != 0) {
            throw UsageError(name + " is given twice");
        }
        std::vector<std::string>& slot = parsed.values[option->name];
        if (shape.count == 0) {
            // The empty entry makes Value return a string for a flag, and lets All show how many
            // times it was given.
            slot.emplace_back();
        } else {
            slot.insert(slot.end(), given.values.begin(), given.values.end());
        }
        // The move comes last because the values were still needed for the copy into the slot
        // above.
        parsed.sequence.push_back(std::move(given));
    }
    // Quiet wins over verbose, whichever comes first on the command line.
    if (parsed.Has("quiet")) {
        parsed.verbosity = -1;
    } else if (parsed.Has("verbose")) {
        parsed.verbosity = 1;
    }
    if (parsed.arguments.size() < command.minArguments || parsed.arguments.size() > command.maxArguments) {
        throw UsageError(parsed.arguments.size() < command.minArguments ? "too few arguments" : "too many arguments");
    }
    return parsed;
}

void PrintCommandHelp(const CommandSpec& command, const std::string& program)
{
    std::cout << "usage: " << program << ' ' << command.name << ' ' << command.synopsis << "\n\n"
              << command.summary << "\n\noptions:\n";
    for (const std::vector<OptionSpec>* list : {&command.options, &CommonOptions()}) {
        for (const OptionSpec& option : *list) {
            std::string left = "  ";
            left += option.letter != 0 ? std::string("-") + option.letter + ", " : "    ";
            left += "--" + std::string(option.name);
            if (option.value != nullptr) {
                left += std::string(" ") + option.value;
            }
            // The help text starts at column 28; a longer left side pushes it right by two spaces
            // instead of being cut.
            if (left.size() < 28) {
                left.resize(28, ' ');
            } else {
                left += "  ";
            }
            std::cout << left << option.help << '\n';
        }
    }
    std::cout << "\nexit status: 0 done, 1 failed, 2 usage error, 3 a password is needed or wrong\n";
}

// Empty parts are kept and counted: "1,,2" has three parts and an empty text has one. What the
// parts contain is left to the caller.
std::vector<std::string> CommaList(const std::string& text, size_t count, const std::string& option)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    if (parts.size() != count) {
        throw UsageError("--" + option + " takes " + std::to_string(count) + " values separated by commas: " + text);
    }
    return parts;
}

// Order and duplicates are preserved: "3,1-2,3" gives 3, 1, 2, 3.
std::vector<int32_t> PageList(const std::string& text, int32_t pageCount, const std::string& file)
{
    const auto page = [&](const std::string& word) {
        if (word == "N") {
            return pageCount;
        }
        const int32_t number = WholeNumber(word, "a page");
        if (number < 1) {
            throw UsageError("pages count from 1: " + text);
        }
        return number;
    };
    std::vector<int32_t> pages;
    if (text == "all") {
        for (int32_t number = 1; number <= pageCount; ++number) {
            pages.push_back(number);
        }
        return pages;
    }
    size_t start = 0;
    // The "<=" lets an empty text or a trailing comma produce an empty part, which WholeNumber
    // then refuses. After the last part, start becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string part = text.substr(start, comma - start);
        const size_t dash = part.find('-');
        const int32_t first = page(part.substr(0, dash));
        // With 10 pages, "7-" gives 7 to 10 and "5" gives 5 to 5. A text such as "-3" has an empty
        // first number and is a usage error.
        const int32_t last = dash == std::string::npos ? first
            : dash + 1 == part.size()                  ? pageCount
                                                       : page(part.substr(dash + 1));
        if (last < first) {
            throw UsageError("not a page range: " + part);
        }
        // Checking the last page is enough, since first is not greater than last at this point.
        if (last > pageCount) {
            throw Failure(file + ": the document has " + std::to_string(pageCount)
                + (pageCount == 1 ? " page, not " : " pages, not ") + std::to_string(last));
        }
        for (int32_t number = first; number <= last; ++number) {
            pages.push_back(number);
        }
        start = comma + 1;
    }
    return pages;
}

// A run grows only when the next number is exactly one higher: 1, 2, 3, 5, 7, 8 gives [1,3],
// [5,5], [7,8]. A repeated or descending number starts a new run, so the order of the pages
// survives.
std::vector<std::pair<int32_t, int32_t>> PageRuns(const std::vector<int32_t>& pages)
{
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t number : pages) {
        if (!runs.empty() && runs.back().second + 1 == number) {
            runs.back().second = number;
        } else {
            runs.emplace_back(number, number);
        }
    }
    return runs;
}

std::string Cause(int error)
{
    switch (error) {
    case ENOENT: return "no such file or folder";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOSPC: return "no space left on the device";
    case EISDIR: return "it is a folder";
    case EROFS: return "the file system is read-only";
    case ENOTDIR: return "a part of the path is not a folder";
    default: return std::strerror(error);
    }
}

void CheckReadable(const std::string& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        throw Failure(path + ": no such file");
    }
    if (status.type() == std::filesystem::file_type::directory) {
        throw Failure(path + ": is a folder, not a file");
    }
    // Also catches the cases where the status itself could not be read: access then fails too and
    // sets errno for the message.
    if (::access(path.c_str(), R_OK) != 0) {
        throw Failure(path + ": " + Cause(errno));
    }
}

// Only checks and picks a name; no file is created here. The checks run early so that a command
// can fail before doing its work.
OutputFile::OutputFile(std::string target) : target_(std::move(target))
{
    const std::filesystem::path path(target_);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        throw Failure(target_ + ": is a folder, not a file");
    }
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (!std::filesystem::is_directory(folder, error)) {
        throw Failure(target_ + ": the folder " + folder.string() + " does not exist");
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        throw Failure(target_ + ": cannot write there: " + Cause(errno));
    }
    // Renaming over a file depends on the folder's permissions, not the file's, so without this
    // check a write-protected target would be replaced.
    if (std::filesystem::exists(path, error) && ::access(path.c_str(), W_OK) != 0) {
        throw Failure(target_ + ": cannot write it: " + Cause(errno));
    }
    std::random_device random;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".zura-%08x.part", static_cast<unsigned>(random()));
    // The temporary name keeps the target's extension last: the converters
    // choose the format by it.
    temporary_ = (folder / ("." + path.stem().string() + suffix + path.extension().string())).string();
}

OutputFile::~OutputFile()
{
    if (!committed_) {
        std::error_code error;
        // The error_code form keeps the destructor from throwing when the file was never written
        // or cannot be removed.
        std::filesystem::remove(temporary_, error);
    }
}

void OutputFile::Commit()
{
    std::error_code error;
    if (!std::filesystem::exists(temporary_, error)) {
        throw Failure(target_ + ": nothing was written");
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        throw Failure(target_ + ": cannot put the output in place: " + Cause(errno));
    }
    // Set only after the rename succeeded, so that after a failed Commit the destructor still
    // removes the temporary file.
    committed_ = true;
}

Progress::Progress(const Invocation& invocation, std::string what, int32_t total)
    : Progress(invocation.verbosity, std::move(what), total)
{
}

Progress::Progress(int verbosity, std::string what, int32_t total)
    : shown_(verbosity >= 0 && total > 1 && isatty(STDERR_FILENO) != 0), what_(std::move(what)), total_(total)
{
}

Progress::~Progress()
{
    if (shown_) {
        // Returns to the start of the line and erases it, so that later messages do not mix with
        // the bar.
        std::cerr << "\r\033[K" << std::flush;
    }
}

void Progress::Step(int32_t done)
{
    if (!shown_) {
        return;
    }
    constexpr int kWidth = 30;
    // The product is computed in 64 bits because done * 30 can exceed int32_t. For example, 5 of
    // 20 fills 7 of the 30 places.
    const int filled = total_ > 0 ? static_cast<int>(static_cast<int64_t>(done) * kWidth / total_) : 0;
    // The clamp keeps both string lengths between 0 and 30 when done is negative or beyond the
    // total; a negative length would turn into a huge size.
    std::cerr << '\r' << what_ << " [" << std::string(std::clamp(filled, 0, kWidth), '#')
              << std::string(kWidth - std::clamp(filled, 0, kWidth), ' ') << "] " << done << '/' << total_
              << std::flush;
}

} // namespace zura

/*
 * Turns the program's arguments into options that can be queried by name, using
 * Boost.Program_options. Parse checks the arguments, builds the option tables, and keeps two
 * results together: the map of named options and the list of positional tokens. Has and the Get
 * methods read only those two, so before a successful Parse nothing is found. Positional tokens
 * count as values of "file", which is why Has and GetList treat that name specially. Messages go
 * to the console when one is open, otherwise through ShowConsoleMessage, which also writes to the
 * log.
 */
#include <app-lib/AppExecOptions.h>

#include <charsetkit/Strings.h>
#include <support-proxy/LoggerClient.h>

#include <boost/program_options.hpp>

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>

namespace po = boost::program_options;

namespace {

using Text = std::string;           // a wide option's value, kept as UTF-8
using TextList = std::vector<Text>; // a repeatable wide option

// Ignores case and accepts null, so "FILE" matches and a null name is simply not a match.
bool IsFileName(const char* name)
{
    return name != nullptr && strcasecmp(name, "file") == 0;
}

std::u16string ToWide(const std::string& utf8)
{
    std::u16string wide;
    // The arguments were checked as UTF-8 before parsing.
    charsetkit::Utf8ToUtf16(utf8, &wide);
    return wide;
}

// The descriptor of standard output is open: a terminal, a pipe or a file.
bool AttachParentConsole()
{
    // F_GETFD fails on a closed descriptor and changes nothing on an open one, so it works as a
    // plain test. Standard output alone decides the result; an open standard error without it
    // still counts as no console.
    if (fcntl(STDOUT_FILENO, F_GETFD) == -1) {
        return false;
    }
    // Unbuffered, so text appears at once and in order with standard error. The C library wants
    // setvbuf called before other operations on the stream, so this has to run before anything is
    // printed.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (fcntl(STDERR_FILENO, F_GETFD) != -1) {
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    }
    return true;
}

} // namespace

// parse holds every option that is accepted and help those that are listed to the user. map stays
// empty until a Parse succeeds.
struct AppExecOptions::Descriptions {
    po::options_description parse{"Application allowed options"};
    po::options_description help;
    po::variables_map map;
};

AppExecOptions::AppExecOptions() : consoleAttached_(AttachParentConsole()), descriptions_(new Descriptions) {}

// Defaulted here, where Descriptions is a complete type, as destroying one requires.
AppExecOptions::~AppExecOptions() = default;

namespace {

// Appends to the two descriptions it is given and does not clear them first, so it is meant to run
// once for each pair. The type given to po::value here must be the one the matching getter asks
// for: "doc-view" is read with GetInt, "sm-msg" with GetUInt.
void BuildDescriptions(po::options_description& parse, po::options_description& help)
{
    // One option a line, as the help lists them.
    // clang-format off
    po::options_description application("Application Options");
    application.add_options()
        ("help", "Produce help message")
        ("version", "Print the product name and version")
        ("desktop", "Launch PDF Desktop Application. This options is on by default. You can specify an "
                    "application to launch from the following:")
        ("update", "Launch Update Application")
        ("update-silent", "Launch Update Application in silent mode")
        ("getting-started", "Launch Getting Started Application")
        ("edit-pdf", "Launch PDF Edit Tool")
        ("command", "Launch Commands Application");
    po::options_description general("General Options");
    general.add_options()
        ("sp-base-dir", po::value<Text>(), "Specify base modules directory of service providers")
        ("locale", po::value<std::string>(), "Specify application locale")
        ("no-faultcatch", "Run application without crash handler")
        ("verbose,v", "Show the start-up steps and every log line on the console (else the log file keeps them)");
    po::options_description pdf("PDF Application Options");
    pdf.add_options()
        ("default-path", po::value<Text>(), "Specify default application path")
        ("file", po::value<TextList>()->composing(), "Specify file path to open")
        ("new-document", "Create new document")
        ("no-plugins", "Run application without plug-in modules");
    po::options_description ui("PDF Application UI Options");
    ui.add_options()
        ("ui-res-fs-mode", "By default the application loads UI resources from corresponding dll modules. "
                           "Specify this options to force the application to load resources from filesystem")
        ("ui-res-root-dir", po::value<Text>(),
            "Specify UI-Resources root directory, it is \"AppDir/ui-src\" by default")
        ("ui-res-reset", "Reset resources loading mode to default value")
        ("no-splash", "Don't show splash window at start")
        ("doc-interface", po::value<int32_t>(),
            "Specify multiple or single document interface option:\n0 - MDI,\n1 - SDI multi process,\n2 - SDI "
            "multi thread")
        ("doc-view", po::value<int32_t>(),
            "Specify document view state:\n0 - Single,\n1 - Facing,\n2 - Continuous,\n3 - "
            "FacingContinuous,\n4 - 3DView")
        ("page-view", po::value<int32_t>(),
            "Specify page view state:\n0 - ActualSize,\n1 - FitPage,\n2 - FitWidth");
    po::options_description paintkit("PDF Application Paintkit Options");
    paintkit.add_options()
        ("disable-gpu", "Disable GPU Accelerated Graphics")
        ("disable-ca", "Disable Page Corner Animation in 3D View Mode")
        ("disable-if", "Disable Image Filtering")
        ("def-render", po::value<int32_t>(), "The number of deferred render threads");
    po::options_description editTool("PDF Edit Tool Options");
    editTool.add_options()
        ("source", po::value<Text>(), "Specify source PDF document to edit")
        ("destination", po::value<Text>(), "Specify destination PDF document to save")
        ("force", "Replace destination file if it is already exists")
        ("attach", po::value<TextList>()->composing(), "Specify file path to attach in pdf document")
        ("password", po::value<Text>(), "Specify the password of an encrypted source document");
    po::options_description commands("Commands options");
    commands.add_options()
        ("associate", "Associate PDF files with this application")
        ("unassociate", "Revert previous .pdf files association");
    po::options_description undocumented("Undocumented options");
    undocumented.add_options()
        ("sendmessage", "Call SendMessage")
        ("sm-hwnd", po::value<uint32_t>(), "HWND target")
        ("sm-msg", po::value<uint32_t>(), "The message to be send")
        ("sm-wparam", po::value<uint32_t>(), "The WPARAM")
        ("sm-lparam", po::value<uint32_t>(), "The LPARAM");
    // clang-format on
    for (const po::options_description* group : {&application, &general, &pdf, &ui, &paintkit, &editTool, &commands}) {
        parse.add(*group);
        help.add(*group);
    }
    // Added to parse only: these options are accepted but do not show in the help.
    parse.add(undocumented);
}

} // namespace

void AppExecOptions::Parse(const std::vector<std::string>& arguments)
{
    // Without arguments the descriptions are not built either, so the help text stays empty in
    // that case.
    if (arguments.empty()) {
        return;
    }
    try {
        // Arguments reach the program as UTF-8 and are UTF-16 inside it:
        // one that does not convert is refused like any malformed option.
        for (size_t index = 0; index < arguments.size(); ++index) {
            std::u16string wide;
            if (charsetkit::Utf8ToUtf16(arguments[index], &wide) != 0) {
                // Counted from 1 for the reader: a bad first argument, index 0, is reported as
                // "the argument 1".
                throw po::error("the argument " + std::to_string(index + 1) + " is not valid UTF-8");
            }
        }
        BuildDescriptions(descriptions_->parse, descriptions_->help);
        // Filled locally and moved into the object only at the end, so an exception on the way
        // leaves the stored map and extra tokens as they were.
        po::variables_map map;
        // allow_unregistered keeps the parser from throwing on unknown options; they come back
        // marked in parsed.options and are judged below, once it is known whether help was asked
        // for.
        const po::parsed_options parsed =
            po::command_line_parser(arguments).options(descriptions_->parse).allow_unregistered().run();
        // Values are converted here, so `--doc-view x` fails as a malformed option even when
        // --help is also given.
        po::store(parsed, map);
        std::vector<std::u16string> extra;
        // With --help, unknown options are tolerated and positional tokens are dropped, so
        // Has("file") is then true only for an explicit --file.
        if (map.count("help") == 0) {
            // An option none of the kinds knows is a mistake, never a
            // document name: `--destinaton x` or `-x.pdf` would otherwise be
            // opened or taken for a file. A name after "--" is positional.
            for (const po::option& option : parsed.options) {
                // Positional tokens have a position_key of 0 or more and named options keep -1, so
                // this singles out unknown named options.
                if (option.unregistered && option.position_key < 0 && !option.original_tokens.empty()) {
                    throw po::unknown_option(option.original_tokens.front());
                }
            }
            for (const std::string& token : po::collect_unrecognized(parsed.options, po::include_positional)) {
                extra.push_back(ToWide(token));
            }
            po::notify(map);
        }
        descriptions_->map = std::move(map);
        extraTokens_ = std::move(extra);
    } catch (const po::error& error) {
        // A mistake in the command line is only recorded here, not printed; other exceptions are
        // printed below and leave parseSucceeded_ untouched.
        parseSucceeded_ = false;
        errorText_ = error.what();
    } catch (const std::exception& error) {
        // Reported at once; the program goes on with nothing parsed.
        errorText_ = error.what();
        if (consoleAttached_) {
            std::cerr << "command line error: " << errorText_ << std::endl;
        } else {
            ShowConsoleMessage("Error!", "Command Line error: " + errorText_);
        }
    }
}

bool AppExecOptions::Has(const char* name) const
{
    // After `app a.pdf` the map has no "file" entry, yet a file was given.
    if (!extraTokens_.empty() && IsFileName(name)) {
        return true;
    }
    return descriptions_->map.count(name) != 0;
}

// The option must be present and declared as text: an absent one yields an empty value, and as<>
// throws on that or on a different type. Call Has first; the same holds for the other single-value
// getters.
std::u16string AppExecOptions::GetWide(const char* name) const
{
    return ToWide(descriptions_->map[name].as<Text>());
}

std::string AppExecOptions::GetNarrow(const char* name) const
{
    return descriptions_->map[name].as<std::string>();
}

int32_t AppExecOptions::GetInt(const char* name) const
{
    return descriptions_->map[name].as<int32_t>();
}

uint32_t AppExecOptions::GetUInt(const char* name) const
{
    return descriptions_->map[name].as<uint32_t>();
}

// Returns an empty list for an absent option, unlike the single-value getters. For "file" the
// positional tokens come first, whatever the order typed: `--file c.pdf a.pdf` gives a.pdf, then
// c.pdf.
std::vector<std::u16string> AppExecOptions::GetList(const char* name) const
{
    std::vector<std::u16string> list;
    const bool file = IsFileName(name);
    if (file) {
        list = extraTokens_;
    }
    // Map keys are case-sensitive, so any spelling IsFileName accepts is replaced by the declared
    // one.
    const char* key = file ? "file" : name;
    if (descriptions_->map.count(key) != 0) {
        for (const std::string& value : descriptions_->map[key].as<TextList>()) {
            list.push_back(ToWide(value));
        }
    }
    return list;
}

std::string AppExecOptions::HelpText() const
{
    std::ostringstream text;
    text << descriptions_->help;
    return text.str();
}

bool AppExecOptions::ShowHelp() const
{
    if (consoleAttached_) {
        std::cout << std::endl << descriptions_->help << std::endl;
        return false;
    }
    ShowConsoleMessage("Application allowed options", HelpText() + "\n\nWould you like to continue the application?");
    return false;
}

// Writes to standard error if that is open, and to the log in either case, so the message is still
// recorded when there is no console.
void ShowConsoleMessage(const std::string& caption, const std::string& text)
{
    const std::string line = caption + ": " + text;
    if (fcntl(STDERR_FILENO, F_GETFD) != -1) {
        std::cerr << line << std::endl;
    }
    LoggerClient::Instance().Log(ToWide(line), LoggerClient::kError, __FILE__, __LINE__, __func__);
}

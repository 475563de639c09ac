// zura: the command-line program over the suite's own roads (the document
// manager and function tables, the converter and render services). A
// command a file under commands/; they share one parser (cli/Cli.h).
#include "Commands.h"

#include <cstring>
#include <filesystem>
#include <iostream>

// zura loads and unloads modules that carry thread-local storage (the
// core's, libjpeg's, pixman's). Now and then the leak checker of gcc 12's
// sanitizers crashes at exit reading the thread-local records of an
// unloaded library ("Tracer caught signal 11"), failing a run that did
// nothing wrong. The modules' code is leak-checked by its in-process tests;
// this program skips the check.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_options()
{
    return "detect_leaks=0";
}
#endif

namespace zura {

namespace {

const CommandSpec* const kCommands[] = {&kInfoCommand, &kTextCommand, &kRenderCommand, &kSearchCommand, &kFieldsCommand,
    &kFillCommand, &kEditTextCommand, &kSignCommand, &kVerifyCommand, &kAnnotateCommand, &kAttachCommand,
    &kDetachCommand, &kPagesCommand, &kEncryptCommand, &kDecryptCommand, &kConvertCommand, &kDebugCommand};

void PrintProgramHelp(std::ostream& out)
{
    out << "usage: zura COMMAND [OPTIONS] ARGUMENTS...\n\nRead, render, search, fill, sign, convert and change PDF "
           "documents.\n\ncommands:\n";
    for (const CommandSpec* command : kCommands) {
        std::string name = std::string("  ") + command->name;
        name.resize(12, ' ');
        out << name << command->summary << '\n';
    }
    out << "\nPAGES is a list such as 1-3,5,N (N is the last page; 7- runs to the end).\n"
           "Every command takes --password PW, -q, -v and --help; zura COMMAND --help tells the rest.\n"
           "Outputs are written beside their target and renamed into place when complete.\n\n"
           "exit status: 0 done, 1 failed, 2 usage error, 3 a password is needed or wrong\n";
}

// Runs the body with the shared handling of errors: a message on stderr
// naming the file and the cause, and the documented exit code.
template <class Body>
int Guarded(const char* name, const CommandSpec* command, Body&& body)
{
    const std::string usage = command == nullptr ? std::string()
                                                 : std::string("usage: zura ") + command->name + ' ' + command->synopsis
            + "\n(zura " + command->name + " --help tells more)\n";
    return RunReporting(name, usage, body);
}

int Main(int argc, char** argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    // An old driver's name runs its debug group while scripts still call it.
    const std::string program = std::filesystem::path(argv[0]).filename().string();
    if (std::vector<std::string> debug = DebugWordsOfAlias(program); !debug.empty()) {
        return Guarded(program.c_str(), nullptr, [&] {
            Invocation invocation;
            invocation.command = &kDebugCommand;
            invocation.arguments = std::move(debug);
            invocation.arguments.insert(invocation.arguments.end(), words.begin(), words.end());
            return kDebugCommand.run(invocation);
        });
    }
    if (words.empty()) {
        PrintProgramHelp(std::cerr);
        return kExitUsage;
    }
    if (IsHelpWord(words[0])) {
        PrintProgramHelp(std::cout);
        return kExitDone;
    }
    if (words[0] == "--version" || words[0] == "-V") {
        std::cout << "zura " << ZURA_VERSION << '\n';
        return kExitDone;
    }
    const CommandSpec* command = nullptr;
    for (const CommandSpec* candidate : kCommands) {
        if (words[0] == candidate->name) {
            command = candidate;
        }
    }
    if (command == nullptr) {
        std::cerr << "zura: no command " << words[0] << " (zura --help lists them)\n";
        return kExitUsage;
    }
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    const std::string name = std::string("zura ") + command->name;
    if (command == &kDebugCommand) {
        // The verbs take their words as they stand.
        return Guarded(name.c_str(), command, [&] {
            if (rest.empty()) {
                throw UsageError("debug needs a LEVEL");
            }
            Invocation invocation;
            invocation.command = command;
            invocation.arguments = rest;
            return command->run(invocation);
        });
    }
    if (AsksForHelp(rest)) {
        PrintCommandHelp(*command);
        return kExitDone;
    }
    return Guarded(name.c_str(), command, [&] {
        const Invocation invocation = Parse(*command, rest);
        docprobe::SetTraceProgress(false);
        docprobe::SetQuiet(invocation.verbosity < 0);
        return command->run(invocation);
    });
}

} // namespace

} // namespace zura

int main(int argc, char** argv)
{
    return zura::Main(argc, argv);
}

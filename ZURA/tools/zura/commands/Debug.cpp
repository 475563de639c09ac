// zura debug GROUP VERB ...: the verbs the checks drive, one group per
// level of the system. "tables" calls the entries of the four function
// tables one by one, the way other modules do, and prints what they give
// in plain, stable text; it is a group inside zura, whose commands run
// some of its verbs. Every
// other group is a library of its own (cli/DebugGroup.h) under lib/zura-debug
// beside the program, loaded only when the group is named, so that the
// commands users run load none of the libraries the checks' verbs need.
#include "../Commands.h"
#include <cli/DebugGroup.h>

#include <dlfcn.h>

#include <filesystem>
#include <iostream>

namespace zura {

namespace {

struct KnownGroup {
    const char* name;
    const char* alias; // the old driver's name, a link to zura that runs the group
    const char* summary;
    const char* aliasVerb = nullptr; // the verb the alias runs, for a driver that had one
};

const KnownGroup kGroups[] = {
    {"tables", "docprobe", "the function tables' entries one by one"},
    {"shell", "shellprobe", "the shell integration: copy names, the previewer switch, the installer service"},
    {"converter", "convprobe", "the converter framework's page loop and analysis as plain text"},
    {"docx", "docxsample", "the Word writer: sample documents, its zip archive, hyperlink detection"},
    {"document", "blprobe", "the document object driven as the user interface would, through the document manager"},
    {"ui", "uiprobe", "the start page and the embedded viewer over the headless UI engine"},
    {"view", "viewprobe", "a document on a headless view, driven by a script", "script"},
};

void PrintGroups(std::ostream& out)
{
    out << "usage: zura debug GROUP VERB [OPTIONS] ARGUMENTS...\n\nVerbs for the test suite, one group per level of "
           "the system; not for everyday use.\n\ngroups:\n";
    for (const KnownGroup& group : kGroups) {
        std::string name = std::string("  ") + group.name;
        name.resize(12, ' ');
        out << name << group.summary << '\n';
    }
    out << "\nzura debug GROUP --help lists a group's verbs.\n";
}

// The group's library, built with the test suite; an installed zura has none.
int RunLibraryGroup(const std::string& group, const std::vector<std::string>& words)
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        throw Failure("cannot find the program's own folder: " + error.message());
    }
    const std::filesystem::path library = self.parent_path().parent_path() / "lib" / "zura-debug" / (group + ".so");
    if (!std::filesystem::exists(library, error)) {
        throw Failure("the debug group " + group + " is not here (" + library.string()
            + "): it is built with the test suite and not installed");
    }
    // Kept loaded until the process ends: the group's objects may be in use
    // by threads or handlers it started.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw Failure(library.string() + ": cannot be loaded: " + ::dlerror());
    }
    const auto entry = reinterpret_cast<DebugGroupMain>(::dlsym(handle, kDebugGroupEntry));
    if (entry == nullptr) {
        throw Failure(library.string() + ": is no debug group (it has no entry)");
    }
    return entry(&words);
}

int Run(const Invocation& invocation)
{
    const std::string& level = invocation.arguments[0];
    const std::vector<std::string> words(invocation.arguments.begin() + 1, invocation.arguments.end());
    if (IsHelpWord(level)) {
        PrintGroups(std::cout);
        return kExitDone;
    }
    if (level == "tables") {
        return docprobe::RunDebugTables(words);
    }
    for (const KnownGroup& group : kGroups) {
        if (level == group.name) {
            return RunLibraryGroup(level, words);
        }
    }
    std::string names;
    for (const KnownGroup& group : kGroups) {
        names += std::string(names.empty() ? "" : ", ") + group.name;
    }
    throw UsageError("no debug group " + level + "; the groups are: " + names);
}

} // namespace

std::vector<std::string> DebugWordsOfAlias(const std::string& program)
{
    for (const KnownGroup& group : kGroups) {
        if (program == group.alias) {
            std::vector<std::string> words{group.name};
            if (group.aliasVerb != nullptr) {
                words.emplace_back(group.aliasVerb);
            }
            return words;
        }
    }
    return {};
}

const CommandSpec kDebugCommand{
    "debug", "GROUP VERB [WORDS...]", "commands for the test suite (zura debug --help)", {}, 1, 100000, Run};

} // namespace zura

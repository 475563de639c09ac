/*
 * Dispatches the words given to a debug group: the first one picks a verb, the rest are parsed
 * under that verb's spec. Help and an unknown verb are settled here and return at once. Parse and
 * the verb itself run inside RunReporting, so what either throws ends as an exit code.
 */
#include <cli/DebugGroup.h>

#include <iostream>

namespace zura {

namespace {

void PrintGroupHelp(const DebugGroup& group, const std::string& program, std::ostream& out)
{
    out << "usage: " << program << " VERB [OPTIONS] ARGUMENTS...\n\n" << group.summary << "\n\nverbs:\n";
    for (const CommandSpec& verb : group.verbs) {
        out << "  " << verb.name << ' ' << verb.synopsis << "\n      " << verb.summary << '\n';
    }
    out << '\n' << program << " VERB --help tells a verb's options.\n";
}

} // namespace

int RunDebugGroup(const DebugGroup& group, const std::vector<std::string>& words, const std::string& named)
{
    const std::string program = named.empty() ? std::string("zura debug ") + group.name : named;
    // No words is a usage error, so its help goes to standard error and standard output stays
    // empty.
    if (words.empty()) {
        PrintGroupHelp(group, program, std::cerr);
        return kExitUsage;
    }
    if (IsHelpWord(words[0])) {
        PrintGroupHelp(group, program, std::cout);
        return kExitDone;
    }
    const CommandSpec* verb = nullptr;
    for (const CommandSpec& candidate : group.verbs) {
        if (words[0] == candidate.name) {
            verb = &candidate;
        }
    }
    if (verb == nullptr) {
        std::cerr << program << ": no verb " << words[0] << " (" << program << " --help lists them)\n";
        return kExitUsage;
    }
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    // Asked before Parse, which would refuse "echo --help" for its missing FILE.
    if (AsksForHelp(rest)) {
        PrintCommandHelp(*verb, program);
        return kExitDone;
    }
    const std::string name = program + ' ' + verb->name;
    return RunReporting(name, "usage: " + name + ' ' + verb->synopsis + '\n', [&] {
        const Invocation invocation = Parse(*verb, rest);
        // A group with around hands it the verb and the parsed words instead of running the verb
        // directly.
        return group.around != nullptr ? group.around(*verb, invocation) : verb->run(invocation);
    });
}

} // namespace zura

// A group of the verbs that only the checks drive, "zura debug GROUP VERB
// [OPTIONS] ARGUMENTS...". Each group is a library of its own, loaded by
// zura only when the group is named, so that the commands users run do not
// carry the libraries the checks' verbs need. A group is a table of verbs
// in the shape of zura's commands, parsed by the same command line (Cli.h):
// one page-range syntax, one --password, one -o, one --help.
//
// The library exports one entry, ZuraDebugGroupMain, made by
// ZURA_DEBUG_GROUP; the words, the help, the messages and the exit codes
// are handled inside the library, so nothing but the words and the exit
// code crosses between it and zura.
#pragma once

#include <cli/Cli.h>

#include <string>
#include <vector>

namespace zura {

struct DebugGroup {
    const char* name;    // the GROUP word
    const char* summary; // one line for "zura debug --help"
    std::vector<CommandSpec> verbs;
    // Runs a parsed verb, for a group that words its failures itself (its
    // old driver's messages, which its checks read); nullptr runs the verb
    // as it stands.
    int (*around)(const CommandSpec& verb, const Invocation& invocation) = nullptr;
};

// Runs the verb the words name (the words after "zura debug GROUP"): its
// help, its usage errors (exit 2), its failures (exit 1, the message on
// standard error) and its own exit code. `program` names the group in the
// messages when it is a program of its own rather than a group of zura.
int RunDebugGroup(const DebugGroup& group, const std::vector<std::string>& words, const std::string& program = {});

// The name of the entry a group's library exports.
inline constexpr const char* kDebugGroupEntry = "ZuraDebugGroupMain";
using DebugGroupMain = int (*)(const std::vector<std::string>* words);

} // namespace zura

// Defines the group library's entry over the table `group`.
#define ZURA_DEBUG_GROUP(group)                                                                                        \
    extern "C" __attribute__((visibility("default"))) int ZuraDebugGroupMain(const std::vector<std::string>* words)    \
    {                                                                                                                  \
        return zura::RunDebugGroup(group, *words);                                                                     \
    }

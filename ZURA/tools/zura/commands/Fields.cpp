// zura fields FILE: the form's terminal fields, one a line: NAME, TYPE
// (Tx text, Btn button, Ch choice, Sig signature), FLAGS and VALUE,
// separated by tabs.
#include "../Commands.h"

namespace zura {

namespace {

int Run(const Invocation& invocation)
{
    CheckReadable(invocation.arguments[0]);
    std::vector<std::string> words = {invocation.arguments[0]};
    RunVerb(invocation, "fields", words);
    return kExitDone;
}

} // namespace

const CommandSpec kFieldsCommand{
    "fields", "FILE", "List a PDF form's fields: name, type, flags and value, separated by tabs.", {}, 1, 1, Run};

} // namespace zura

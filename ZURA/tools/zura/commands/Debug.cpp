// zura debug LEVEL VERB ...: the verbs the checks drive, one group per
// level of the system. "tables" calls the entries of the four function
// tables one by one, the way other modules do, and prints what they give
// in plain, stable text. Its words go to the verb as they stand.
#include "../Commands.h"

#include <iostream>

namespace zura {

namespace {

int Run(const Invocation& invocation)
{
    const std::string& level = invocation.arguments[0];
    const std::vector<std::string> words(invocation.arguments.begin() + 1, invocation.arguments.end());
    if (level == "tables") {
        return docprobe::RunDebugTables(words);
    }
    throw UsageError("the debug levels are: tables");
}

} // namespace

const CommandSpec kDebugCommand{"debug", "LEVEL VERB [WORDS...]",
    "Verbs for the checks, one group per level (tables: the function tables' entries); not for everyday use.", {}, 1,
    100000, Run};

} // namespace zura

// zura attach FILE PATH -o OUT [--name NAME]: adds PATH to the document as
// an attachment.
#include "../Commands.h"

#include <filesystem>

namespace zura {

namespace {

int Run(const Invocation& invocation)
{
    const std::string target = RequiredOutput(invocation);
    const std::string& path = invocation.arguments[1];
    CheckReadable(invocation.arguments[0]);
    CheckReadable(path);
    RunVerbInto(invocation, "attach",
        {invocation.arguments[0], "@OUT", path, "--name",
            invocation.ValueOr("name", docprobe::PathText(std::filesystem::path(path).filename().string()))},
        target);
    return kExitDone;
}

} // namespace

const CommandSpec kAttachCommand{"attach", "FILE PATH -o OUT [--name NAME]", "Attach a file to a PDF.",
    {{"output", 'o', "OUT", "the document with the attachment"},
        {"name", 0, "NAME", "the attachment's name (default PATH's file name)"}},
    2, 2, Run};

} // namespace zura

// zura detach FILE [NAME] [-o OUT]: lists the attachments, or writes the
// one named NAME to OUT (by default NAME in the current folder).
#include "../Commands.h"

#include <filesystem>
#include <iostream>

namespace zura {

namespace {

// One argument lists the attachments, two save one of them, so the same listing is the output in
// the first case and the check of NAME in the second.
int Run(const Invocation& invocation)
{
    const docprobe::Document document = OpenInput(invocation);
    const auto attachments = docprobe::ListAttachments(document.get());
    if (invocation.arguments.size() == 1) {
        for (const auto& [name, size] : attachments) {
            std::cout << name << '\t' << (size >= 0 ? std::to_string(size) : "-") << '\n';
        }
        return kExitDone;
    }
    const std::string& name = invocation.arguments[1];
    bool known = false;
    for (const auto& [listed, size] : attachments) {
        // The match is exact, case included. It only tells that NAME is listed; the extraction
        // below looks the attachment up again by the same name.
        known = known || listed == name;
    }
    if (!known) {
        throw Failure(invocation.arguments[0] + ": there is no attachment named " + name);
    }
    // Without -o only the last part of the name is used, so an attachment named docs/a.txt goes to
    // a.txt in the current folder.
    const std::string target = invocation.ValueOr("output", std::filesystem::path(name).filename().string());
    OutputFile output(target);
    const std::u16string key = docprobe::Utf16(name), path = docprobe::PathUtf16(output.temporary());
    if (HFT_DOCGRAPH(docprobe::Docgraph(), PDDocExtractAttachment)(document.get(), key.c_str(), path.c_str())
        != PD_OK) {
        throw Failure(target + ": the attachment " + name + " cannot be written");
    }
    // Reached only after PD_OK: the entry writes to output.temporary(), and a failure throws
    // before the target is committed.
    output.Commit();
    return kExitDone;
}

} // namespace

const CommandSpec kDetachCommand{"detach", "FILE [NAME] [-o OUT]",
    "List a PDF's attachments (name and size), or save the one named NAME.",
    {{"output", 'o', "OUT", "where to save the attachment (default its name, here)"}}, 1, 2, Run};

} // namespace zura

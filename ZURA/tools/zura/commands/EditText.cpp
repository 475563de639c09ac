// zura edit-text FILE FIELD TEXT -o OUT [--from N] [--to N] [--max-length N]:
// types into a form's text field as its widget takes text: the characters
// from N up to N are replaced by TEXT (the whole text without a range),
// MaxLen cuts what does not fit, and the field's appearance is rebuilt.
#include "../Commands.h"

#include <cstdint>

namespace zura {

namespace {

int Run(const Invocation& invocation)
{
    const std::string target = RequiredOutput(invocation);
    constexpr int32_t kMost = INT32_MAX;
    docprobe::TextEdit edit;
    edit.field = invocation.arguments[1];
    edit.text = invocation.arguments[2];
    if (invocation.Has("from")) {
        edit.from = static_cast<uint32_t>(invocation.Number("from", 0, 0, kMost));
    }
    if (invocation.Has("to")) {
        edit.to = static_cast<uint32_t>(invocation.Number("to", 0, 0, kMost));
    }
    if (invocation.Has("max-length")) {
        edit.maxLength = static_cast<uint32_t>(invocation.Number("max-length", 0, 0, kMost));
    }
    const docprobe::Document document = OpenInput(invocation);
    try {
        docprobe::EditFieldText(document.get(), edit);
    } catch (const Failure& error) {
        throw Failure(invocation.arguments[0] + ": " + error.what());
    }
    SaveBeside(document.get(), target);
    return kExitDone;
}

} // namespace

const CommandSpec kEditTextCommand{"edit-text", "FILE FIELD TEXT -o OUT [--from N] [--to N] [--max-length N]",
    "Edit the text of a form's text field: replace a range of its characters, or all of them.",
    {{"output", 'o', "OUT", "the document with the edited field"},
        {"from", 0, "N", "the first character replaced, counted from 0 (default 0)"},
        {"to", 0, "N", "the character after the last one replaced (default the end of the text)"},
        {"max-length", 0, "N", "set the field's maximum length first; longer text is cut"}},
    3, 3, Run};

} // namespace zura

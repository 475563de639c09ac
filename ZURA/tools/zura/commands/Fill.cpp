// zura fill FILE [NAME=VALUE...] [--fdf IN.fdf] -o OUT, or
// zura fill FILE --export-fdf OUT.fdf: fills a form's text and button
// fields from values and an FDF file, or writes the form's values as FDF.
#include "../Commands.h"

namespace zura {

namespace {

// Two separate paths: --export-fdf writes the values out and returns at once, and otherwise the
// document is opened, changed by the FDF file and the NAME=VALUE words, and saved to the -o
// target.
int Run(const Invocation& invocation)
{
    const std::optional<std::string> exportTo = invocation.Value("export-fdf");
    if (exportTo) {
        if (invocation.arguments.size() > 1 || invocation.Has("fdf") || invocation.Has("output")) {
            throw UsageError("--export-fdf takes no values, --fdf or -o");
        }
        CheckReadable(invocation.arguments[0]);
        std::vector<std::string> words = {invocation.arguments[0], "@OUT"};
        RunVerbInto(invocation, "exportfdf", words, *exportTo);
        return kExitDone;
    }
    const std::string target = RequiredOutput(invocation);
    std::vector<std::pair<std::string, std::string>> values;
    for (size_t i = 1; i < invocation.arguments.size(); ++i) {
        const std::string& word = invocation.arguments[i];
        // The first equals sign splits the word: a=b=c sets field a to b=c, and a= sets it to an
        // empty value. A word without one, or with nothing before it, is refused before the
        // document is opened.
        const size_t equals = word.find('=');
        if (equals == std::string::npos || equals == 0) {
            throw UsageError("a value is NAME=VALUE: " + word);
        }
        values.emplace_back(word.substr(0, equals), word.substr(equals + 1));
    }
    const docprobe::Document document = OpenInput(invocation);
    // The FDF file goes in before the single values, so a NAME=VALUE for the same field is applied
    // over it. Of two values for one name, the later is applied last.
    if (const std::optional<std::string> fdf = invocation.Value("fdf")) {
        CheckReadable(*fdf);
        docprobe::ImportFDF(document.get(), *fdf);
    }
    for (const auto& [name, value] : values) {
        try {
            docprobe::ApplyFieldValue(document.get(), name, value);
        } catch (const Failure& error) {
            // Thrown again only to put the file's name in front. The first value that fails ends
            // the command before SaveBeside, so the values already applied are not saved.
            throw Failure(invocation.arguments[0] + ": " + error.what());
        }
    }
    SaveBeside(document.get(), target);
    return kExitDone;
}

} // namespace

const CommandSpec kFillCommand{"fill", "FILE [NAME=VALUE...] [--fdf IN.fdf] -o OUT | FILE --export-fdf OUT.fdf",
    "Fill a PDF form's text and button fields (a check box takes its on-state name, e.g. Yes), or export its values "
    "as FDF.",
    {{"output", 'o', "OUT", "the filled document"}, {"fdf", 0, "IN.fdf", "take the values of an FDF file first"},
        {"export-fdf", 0, "OUT.fdf", "write the form's values to an FDF file"}},
    1, 10000, Run};

} // namespace zura

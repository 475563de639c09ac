/*
 * Carries a user's command through to a finished output file, either by saving an open document or
 * by running a debug verb on a rebuilt command line. Both ways write to an OutputFile's temporary
 * path and call Commit last, so an exception on the way leaves the commit undone. RunVerbInto
 * fills in the temporary path, RunVerbWriting corrects the names in error messages, and RunVerb
 * parses the words and runs the verb.
 */
#include "Commands.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace zura {

docprobe::Document OpenInput(const Invocation& invocation, size_t index)
{
    const std::string& path = invocation.arguments.at(index);
    CheckReadable(path);
    return docprobe::Document(path, invocation.Password());
}

// An empty value counts as missing, so callers always get a non-empty path.
std::string RequiredOutput(const Invocation& invocation)
{
    const std::optional<std::string> output = invocation.Value("output");
    if (!output || output->empty()) {
        throw UsageError(std::string(invocation.command->name) + " needs -o OUT");
    }
    return *output;
}

void SaveBeside(PDDoc doc, const std::string& target)
{
    OutputFile output(target);
    const std::u16string path = docprobe::PathUtf16(output.temporary());
    // Kept in a local because params holds only a pointer to its characters, which must stay valid
    // through the save.
    const _PDDocSaveParamsRec params{sizeof(_PDDocSaveParamsRec), 0u, nullptr, path.c_str(), nullptr, nullptr, nullptr};
    const int32_t result = HFT_DOCGRAPH(docprobe::Docgraph(), PDDocSave)(doc, &params);
    if (result == PD_SAVE_WRITE_FAILED || result == PD_SAVE_TARGET_FAILED || result == PD_SAVE_REPLACE_FAILED) {
        // A bare file name has an empty parent path, so "." is measured instead. Less than 1 MiB
        // (1 << 20 bytes) available is reported as a full disk.
        const std::filesystem::space_info space =
            std::filesystem::space(std::filesystem::path(output.temporary()).parent_path().empty()
                    ? "."
                    : std::filesystem::path(output.temporary()).parent_path());
        throw Failure(target + ": cannot write the document: "
            + (space.available < (1u << 20) ? Cause(ENOSPC) : std::string("the write failed")));
    }
    if (result == PD_SAVE_NO_PAGES) {
        throw Failure(target + ": a document without pages is not saved");
    }
    if (result != PD_OK) {
        throw Failure(target + ": the document cannot be saved");
    }
    output.Commit();
}

namespace {

// The verb's words parsed as its own command line, with the user's password.
// The leading words, as many as the verb's arguments, are the user's file
// names as they stand: parsed after "--", so that a name beginning with "-"
// stays a name.
Invocation VerbInvocation(const Invocation& user, const char* verb, const std::vector<std::string>& words)
{
    const CommandSpec& spec = docprobe::TablesVerb(verb);
    // With two arguments, the words IN OUT --page 3 become --page 3 -- IN OUT. The min keeps the
    // iterator within a list shorter than the verb's argument count.
    const auto names = words.begin() + static_cast<std::ptrdiff_t>(std::min(spec.minArguments, words.size()));
    std::vector<std::string> ordered(names, words.end());
    ordered.emplace_back("--");
    ordered.insert(ordered.end(), words.begin(), names);
    Invocation parsed = Parse(spec, ordered);
    if (const std::optional<std::string> password = user.Password()) {
        parsed.values["password"] = {*password};
    }
    return parsed;
}

} // namespace

void RunVerb(const Invocation& user, const char* verb, const std::vector<std::string>& words)
{
    const Invocation parsed = VerbInvocation(user, verb, words);
    if (parsed.command->run(parsed) != 0) {
        throw Failure("the command failed");
    }
}

void RunVerbWriting(const Invocation& user, const char* verb, const std::vector<std::string>& words,
    const OutputFile& output)
{
    try {
        RunVerb(user, verb, words);
    } catch (const PasswordError&) {
        // Rethrown as it is, so that callers still see a PasswordError and not a plain Failure.
        throw;
    } catch (const Failure& error) {
        std::string text = error.what();
        // The search resumes after the inserted target, so a target that itself contains the
        // temporary name cannot make the loop endless.
        for (size_t at = text.find(output.temporary()); at != std::string::npos;
             at = text.find(output.temporary(), at + output.target().size())) {
            text.replace(at, output.temporary().size(), output.target());
        }
        throw Failure(text);
    }
}

void RunVerbInto(const Invocation& user, const char* verb, std::vector<std::string> words, const std::string& target)
{
    OutputFile output(target);
    for (std::string& word : words) {
        if (word == "@OUT") {
            word = output.temporary();
        }
    }
    RunVerbWriting(user, verb, words, output);
    output.Commit();
}

} // namespace zura

// The commands of zura, each defined in a file of its own under commands/,
// and what they share: opening the input, saving through an output written
// beside its target, calling a verb of the checks.
#pragma once

#include <cli/Cli.h>
#include "docprobe.h"

#include <string>
#include <vector>

namespace zura {

extern const CommandSpec kInfoCommand;
extern const CommandSpec kTextCommand;
extern const CommandSpec kRenderCommand;
extern const CommandSpec kSearchCommand;
extern const CommandSpec kFieldsCommand;
extern const CommandSpec kFillCommand;
extern const CommandSpec kSignCommand;
extern const CommandSpec kVerifyCommand;
extern const CommandSpec kAnnotateCommand;
extern const CommandSpec kAttachCommand;
extern const CommandSpec kDetachCommand;
extern const CommandSpec kPagesCommand;
extern const CommandSpec kEncryptCommand;
extern const CommandSpec kDecryptCommand;
extern const CommandSpec kEditTextCommand;
extern const CommandSpec kConvertCommand;
extern const CommandSpec kDebugCommand;

// The words "GROUP [VERB]" of zura debug that an old driver's name (a link
// to zura) stands for; none for another name.
std::vector<std::string> DebugWordsOfAlias(const std::string& program);

// The document at the invocation's argument `index`, opened with its
// --password; a Failure naming the file and the cause when it cannot be.
docprobe::Document OpenInput(const Invocation& invocation, size_t index = 0);

// The -o option's value; a usage error when the command needs it and it is
// missing.
std::string RequiredOutput(const Invocation& invocation);

// A full save of the document to `target`, written beside it and renamed
// into place.
void SaveBeside(PDDoc doc, const std::string& target);

// Runs the verb of zura debug tables named `verb` over `words` (the verb's
// arguments first, then its options), parsed as its own command line, with
// the user's --password when given; its output
// written beside `target` and renamed into place once the verb has
// succeeded. The word "@OUT" in `words` stands for that temporary file.
void RunVerbInto(const Invocation& user, const char* verb, std::vector<std::string> words, const std::string& target);
// Runs a verb of the checks that writes nothing but standard output.
void RunVerb(const Invocation& user, const char* verb, const std::vector<std::string>& words);
// RunVerb for a verb that writes `output`'s temporary file: a failure names
// the user's target, not the temporary file beside it.
void RunVerbWriting(const Invocation& user, const char* verb, const std::vector<std::string>& words,
    const OutputFile& output);

} // namespace zura

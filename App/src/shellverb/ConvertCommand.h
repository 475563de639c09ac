// "Convert to PDF" for a file manager: the desktop entry
// "<product>-convert.desktop" offered for every file, and the command it
// runs, which starts the desktop program with the chosen file.
#pragma once
#include <string>
#include <vector>

namespace Shellverb {

// Exit codes of the command.
enum ConvertResult : int {
    kConvertStarted = 0,
    kConvertFailed = 1,  // a settings failure, or the program did not start
    kConvertRefused = 2, // no file, a file without extension or a PDF
};

// The file's extension in lower case: its name from the last dot on; empty
// for a name without a dot, and for "." and "..".
std::string LowerExtension(const std::string& file);

// Runs the command for the first of `files`; with `email`, first leaves
// SendMail = 1 in the user's settings.
int Convert(const std::vector<std::string>& files, bool email);

// Installs or removes the entry; 0 done, 1 failed.
int RegisterConvertEntry(const std::string& program);
int UnregisterConvertEntry();

} // namespace Shellverb

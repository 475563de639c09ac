// How pdfprobe tells a person why an input could not be handled: one line
// naming the file, the part of it that failed and why, in words. The core's
// exception texts (message, source file, function and line) stay as they
// are; they are shown only with --verbose.
#pragma once

#include <exception>
#include <string>

namespace pdfprobe {

// The input file a subcommand is working on, named in error messages. The
// functions that open files note it; the latest one noted is named.
void NoteInputFile(const std::string& path);
const std::string& InputFile();

// "page tree: a /Kids entry is not an array": the part of the file and the
// reason, on one line.
std::string DescribeFailure(const std::exception& error);

// The core's own text of the error, for --verbose: its message, where it
// was raised and its code, one item a line.
std::string FailureDetails(const std::exception& error);

} // namespace pdfprobe

// What every pdfprobe subcommand shares: argument parsing, opening a file
// and printing objects in the core's own PDF syntax.
#pragma once

#include <cli/Cli.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class ISaveContext;

namespace Core {
class PDFFile;
class PDFObject;
class PDFObjectStream;
} // namespace Core

namespace pdfprobe {

// A bad command line: the message goes to stderr and the exit status is 2.
using UsageError = zura::UsageError;

// The input cannot be handled: the message goes to stderr, exit status 1.
class ProbeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A verb's words as the command line parsed them: its arguments, the shared
// --password, and its own options by name.
using Arguments = zura::Invocation;

// --warnings (every verb takes it): each file a command opened lists what its reader survived on stderr when it is
// closed, one "warning: " line per diagnostic.
void SetWarningsWanted(bool wanted);
void PrintWarnings(const Core::PDFFile& file);

// Opens and loads the file, authenticating with the password (the empty
// password when none is given). Core exceptions pass to the caller.
std::unique_ptr<Core::PDFFile> OpenFile(const std::string& path, const std::optional<std::string>& password);

// Opens and loads the file without authenticating.
std::unique_ptr<Core::PDFFile> LoadFile(const std::string& path);

// An object in the core's PDF syntax on one line.
std::string FormatObject(Core::PDFObject& object);
// A stream's dictionary (its governing entries and the others).
std::string FormatStreamDictionary(const Core::PDFObjectStream& stream);

// A decimal object number from the command line.
int ParseObjectNumber(const std::string& text);

// The context of every save the driver makes: none, or with
// PDFPROBE_FIXED_SAVE set (not empty) in the environment one that fixes the
// date and the new /ID, so that tests can compare the bytes of two saves.
ISaveContext* SaveContext();

} // namespace pdfprobe

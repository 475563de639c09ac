// Where the core records damage it survived. The file keeps the list (a
// Core::PDFDiagnostics); code in any layer reports to it through this
// interface, so that a read step far from the file can still say what it
// skipped.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace Core {

enum DiagnosticKind : int {
    // An error was swallowed: what could not be read is null or left out.
    EDK_Damaged = 1,
    // The reader rebuilt or mended something and goes on with the result.
    EDK_Repaired = 2,
};

class IDiagnosticSink {
public:
    // Records damage that was survived (kind, object number or -1, file
    // offset or -1, what happened).
    virtual void ReportDiagnostic(DiagnosticKind kind, int64_t object, int64_t offset, const std::string& text) = 0;

protected:
    ~IDiagnosticSink() = default;
};

// The message of an exception without the source location that core
// exceptions carry ("Message: ...\nIn file: ...").
std::string DiagnosticMessage(const std::exception& error);

} // namespace Core

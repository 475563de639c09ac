// What the reader of one PDF file survived: every error it swallowed to keep
// the file usable (an object read as null, a trailer or a kid skipped) and
// every repair it made (a table rebuilt by a scan, an object read leniently,
// a stream length recovered). The list is bounded: a badly damaged file
// cannot make it grow without end; what does not fit is only counted.
//
//   file.GetDiagnostics().Add(Core::EDK_Damaged, 12, 3456, "Unknown state; read as null");
//   for (const Core::PDFDiagnostic& d : file.GetDiagnostics().Get())
//       std::cerr << Core::FormatDiagnostic(d) << '\n';
#pragma once

#include "base/Diagnostic_Sink.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace Core {

struct PDFDiagnostic {
    DiagnosticKind kind = EDK_Damaged;
    // The object the problem is in; -1 when it is in no single object.
    int64_t object = -1;
    // Where in the file it is; -1 when that is not known.
    int64_t offset = -1;
    std::string text;
};

class PDFDiagnostics {
public:
    // Adds an entry unless the same entry is already listed (an object asked
    // for again fails again) or the list is full.
    void Add(DiagnosticKind kind, int64_t object, int64_t offset, std::string text);
    std::vector<PDFDiagnostic> Get() const;
    // Entries that did not fit.
    size_t GetDroppedCount() const;
    bool Empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<PDFDiagnostic> entries_;
    std::set<std::tuple<int, int64_t, int64_t, std::string>> seen_;
    size_t dropped_ = 0;
};

// One line: "damaged, object 12, offset 3456: Unknown state; read as null".
std::string FormatDiagnostic(const PDFDiagnostic& diagnostic);

} // namespace Core

/*
 * Keeps a mutex-guarded, bounded list of distinct file problems, counts those turned away, and
 * formats an entry as one line of text.
 */
#include "base/PDFDiagnostics.h"

#include "base/Limits.h"

namespace Core {

void PDFDiagnostics::Add(DiagnosticKind kind, int64_t object, int64_t offset, std::string text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto key = std::make_tuple(static_cast<int>(kind), object, offset, text);
    // Tested before the bound, so a repeat of a kept entry is never counted as dropped. A problem
    // turned away is not remembered and counts again each time it returns.
    if (seen_.count(key))
        return;
    if (entries_.size() >= Limits::kMaxDiagnostics) {
        ++dropped_;
        return;
    }
    seen_.insert(std::move(key));
    entries_.push_back(PDFDiagnostic{kind, object, offset, std::move(text)});
}

std::vector<PDFDiagnostic> PDFDiagnostics::Get() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

size_t PDFDiagnostics::GetDroppedCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

bool PDFDiagnostics::Empty() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.empty() && dropped_ == 0;
}

std::string FormatDiagnostic(const PDFDiagnostic& diagnostic)
{
    std::string line = diagnostic.kind == EDK_Repaired ? "repaired" : "damaged";
    // A negative number is left out, while 0 is printed.
    if (diagnostic.object >= 0)
        line += ", object " + std::to_string(diagnostic.object);
    if (diagnostic.offset >= 0)
        line += ", offset " + std::to_string(diagnostic.offset);
    return line + ": " + diagnostic.text;
}

} // namespace Core

/*
 * Turns a caught exception into one diagnostic entry for a tolerant read. RecordCurrentError works
 * out what is being handled and passes standard exceptions to RecordSkippedError, which fetches
 * the message text; both end in RecordDamage, which composes the entry and hands it to the sink.
 */
#include "base/Lenient.h"

#include "platform/IgnoreError.h"

#include <new>
#include <string>

namespace Core {

namespace {

void RecordDamage(const LenientRead& read, const std::string& message) noexcept
{
    if (!read.sink)
        return;
    try {
        std::string text(read.what);
        if (!message.empty())
            text += " (" + message + ")";
        if (!read.outcome.empty())
            text.append("; ").append(read.outcome);
        read.sink->ReportDiagnostic(EDK_Damaged, read.object, read.offset, text);
    } catch (const std::exception&) {
        platform::IgnoreError("out of memory or a failed lock while recording: the entry is lost, and the read "
                              "goes on as the caller chose");
    }
}

} // namespace

void RecordSkippedError(const LenientRead& read, const std::exception& error) noexcept
{
    std::string message;
    try {
        message = DiagnosticMessage(error);
    } catch (const std::bad_alloc&) {
        platform::IgnoreError("without memory for the message, the damage is recorded without it");
        message.clear();
    }
    RecordDamage(read, message);
}

void RecordCurrentError(const LenientRead& read) noexcept
{
    try {
        // Rethrows the exception being handled so that the clauses below can sort it by type;
        // called outside a catch block, this would end the program.
        throw;
    } catch (const std::exception& error) {
        RecordSkippedError(read, error);
    } catch (...) {
        RecordDamage(read, "an exception that is not a standard one");
    }
}

} // namespace Core

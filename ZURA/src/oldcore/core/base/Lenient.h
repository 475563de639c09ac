// Lenient reading: a read step that fails on damaged input is skipped, the
// caller goes on with a fallback, and the failure is recorded in the file's
// diagnostics instead of vanishing.
//
//   Math::Matrix matrix;
//   ReadLeniently({.sink = &file, .what = "the form's /Matrix cannot be read", .outcome = "the identity is used"},
//       [&] { matrix = array->GetMatrix(&file); });
//
// A catch block whose fallback depends on the error (its class or code)
// records with RecordSkippedError itself.
#pragma once

#include "base/Diagnostic_Sink.h"

#include <exception>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Core {

// How a skipped read step is recorded: "<what> (<the error's message>);
// <outcome>", as damage of the object at the offset (-1 when unknown).
struct LenientRead {
    // Null: nothing is recorded (a caller without a file).
    IDiagnosticSink* sink = nullptr;
    std::string_view what = {};
    // What is done instead; may be empty.
    std::string_view outcome = {};
    int64_t object = -1;
    int64_t offset = -1;
};

// Records the error as the read's damage. Recording never throws: a read that
// goes on leniently must not fail because its diagnostic could not be kept.
void RecordSkippedError(const LenientRead& read, const std::exception& error) noexcept;

// The same for the exception being handled, whatever its type; for a
// catch (...) that must outlive anything.
void RecordCurrentError(const LenientRead& read) noexcept;

// Runs step; when it raises a Caught (any standard exception unless a
// narrower class is named), records it and returns no value. A step that
// returns nothing gives true when it ran through. Other exceptions pass.
template <class Caught = std::exception, class Step>
auto ReadLeniently(const LenientRead& read, Step&& step)
{
    using Result = std::invoke_result_t<Step>;
    if constexpr (std::is_void_v<Result>) {
        try {
            std::forward<Step>(step)();
            return true;
        } catch (const Caught& error) {
            RecordSkippedError(read, error);
            return false;
        }
    } else {
        try {
            return std::optional<Result>(std::forward<Step>(step)());
        } catch (const Caught& error) {
            RecordSkippedError(read, error);
            return std::optional<Result>();
        }
    }
}

} // namespace Core

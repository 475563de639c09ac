// The one way to drop a caught error on purpose, in the PDF core and in the
// framework alike.
//
// A catch block raises, returns an error code, records the error (in the
// core, in the file's diagnostics: base/Lenient.h; at a module boundary, in
// its log) or, where losing the error is right, calls IgnoreError with the
// reason, e.g.
//   } catch (const CCore_Exception&) {
//       platform::IgnoreError("a token that cannot be read is not the keyword");
//   }
// so that every dropped error says why, and the catch-block check in CI
// (scripts/check-catch-blocks.py) can tell it from a forgotten one.
#pragma once

#include <cstddef>

namespace platform {

template <std::size_t Length>
constexpr void IgnoreError(const char (&reason)[Length]) noexcept
{
    static_assert(Length > 1, "say why the error is dropped");
    (void)reason;
}

} // namespace platform

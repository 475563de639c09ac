// The one way to drop a caught error on purpose.
//
// A catch block raises, returns an error code, records the error in the
// file's diagnostics (base/Lenient.h) or, where losing the error is right,
// calls IgnoreError with the reason, e.g.
//   } catch (const CCore_Exception&) {
//       IgnoreError("a damaged hint table only slows the search down");
//   }
// so that every dropped error says why, and the catch-block check in CI
// (scripts/check-catch-blocks.py) can tell it from a forgotten one.
#pragma once

#include <cstddef>

namespace Core {

template <std::size_t Length>
constexpr void IgnoreError(const char (&reason)[Length]) noexcept
{
    static_assert(Length > 1, "say why the error is dropped");
    (void)reason;
}

} // namespace Core

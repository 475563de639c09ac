// The one way to drop a caught error on purpose.
//
// A catch block raises, returns an error code, logs the error or, where
// losing the error is right, calls IgnoreError with the reason, e.g.
//   } catch (...) {
//       platform::IgnoreError("the log line is lost; logging never fails a call");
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

#pragma once
// Process-wide bound on the bytes one decoder may produce for one stream
// (default Limits::kDefaultDecodeOutputLimit). Every stream decoder stops and
// reports failure when its output would pass this bound, keeping the bytes
// produced up to it.
#include <cstdint>

namespace Core {

int64_t GetDecodeOutputLimit();
// Values below 1 restore the default.
void SetDecodeOutputLimit(int64_t bytes);

} // namespace Core

#pragma once
// Process-wide bound on the bytes one decoder may produce for one stream.
// A small compressed stream can expand enormously (a "decompression bomb");
// every stream decoder stops and reports failure when its output would pass
// this bound, keeping the bytes produced up to it.
#include <cstdint>

namespace Core {

// Default bound: 1 GiB. Decoded data is addressed with 32-bit lengths, so the
// bound never exceeds 2^31 - 1 whatever is set.
inline constexpr int64_t kDefaultDecodeOutputLimit = int64_t(1) << 30;

int64_t GetDecodeOutputLimit();
// Values below 1 restore the default.
void SetDecodeOutputLimit(int64_t bytes);

} // namespace Core

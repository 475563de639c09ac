/*
 * Keeps the process-wide decode bound in one atomic that threads can read and change without a
 * lock, and caps what readers get at 2147483647, so it fits int32_t lengths.
 */
#include "filters/DecodeLimits.h"

#include "base/Limits.h"

#include <atomic>
#include <limits>

namespace Core {
namespace {
std::atomic<int64_t> g_decodeOutputLimit{Limits::kDefaultDecodeOutputLimit};
}

int64_t GetDecodeOutputLimit()
{
    const int64_t limit = g_decodeOutputLimit.load(std::memory_order_relaxed);
    return limit < std::numeric_limits<int32_t>::max() ? limit : std::numeric_limits<int32_t>::max();
}

void SetDecodeOutputLimit(int64_t bytes)
{
    g_decodeOutputLimit.store(bytes > 0 ? bytes : Limits::kDefaultDecodeOutputLimit, std::memory_order_relaxed);
}

} // namespace Core

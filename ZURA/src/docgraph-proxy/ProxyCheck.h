// The proxies' check of an entry's result.
#pragma once
#include <service-common/ServiceObjectException.h>

#include <cstdint>

namespace ZURA {

inline constexpr const char* kPageSource = "ZURA/src/docgraph-proxy/Page";
inline constexpr const char* kCharIteratorSource = "ZURA/src/docgraph-proxy/CharIterator";

// Raises the entry's result with the proxy's message for any result but 0.
inline void CheckEntry(int32_t result, const char16_t* message, const char* function, const char* file, int32_t line)
{
    if (result != 0) {
        throw ServiceObjectException(result, message, function, file, line);
    }
}

} // namespace ZURA

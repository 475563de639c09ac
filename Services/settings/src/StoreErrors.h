// The store's failures: ServiceObjectException with the store's status codes
// (settings/SLSettings.h) and a text that never quotes a stored value.
#pragma once
#include <cstdint>
#include <string>

namespace settings_store {

[[noreturn]] void ThrowStoreError(int32_t code, const std::string& utf8Message,
    const char* function = __builtin_FUNCTION(), const char* file = __builtin_FILE(), int line = __builtin_LINE());

} // namespace settings_store

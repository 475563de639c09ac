// The check of hubloader's answer when the host sets the modules root.
#pragma once
#include <cstdint>

namespace SP {

// Called with a non-zero result of ServiceProviderSetModulesRootDirectory;
// always raises ServiceObjectException (code 0x1000D with the search-path
// texts, the result itself otherwise).
[[noreturn]] void _CheckSetModulesRootDirectoryResult(int32_t result);

constexpr int32_t kModulesRootSearchPathFailed = 0x1000D;

} // namespace SP

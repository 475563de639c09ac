// Small helpers shared by our service modules.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform_services {

// The status of an entry this implementation does not offer (E_NOTIMPL).
constexpr int32_t kEntryNotSupported = static_cast<int32_t>(0x80004001u);
// The status of an operation that failed without a more precise code
// (E_FAIL).
constexpr int32_t kOperationFailed = static_cast<int32_t>(0x80004005u);

// Raises kEntryNotSupported naming the entry; for the slots of an entry
// table that no caller of this system uses.
[[noreturn]] void ThrowEntryNotSupported(const char* function);

// A copy of `text` that stays valid for the life of the process (equal texts
// share one copy), for entries that hand out texts their callers keep. The
// module that calls this must stay loaded (link it with -z nodelete).
const char16_t* InternText(std::u16string_view text);

} // namespace platform_services

// The entries of "Brand", the product's identity texts, and of
// "KnownFolders", the folders the product may write to: X(slot, Name, kind,
// (parameters after the object)). Each text belongs to the answering
// service and lives as long as it.
#pragma once
#include <service-common/SlotLists.h>

#include <cstdint>

#define BRAND_SLOTS(X)                                                                                                 \
    X(0, GetCompanyName, ENTRY, (const char16_t** text))                                                               \
    X(1, GetLegalCopyright, ENTRY, (const char16_t** text))                                                            \
    X(2, GetBrandName, ENTRY, (const char16_t** text))                                                                 \
    X(3, GetProductName, ENTRY, (const char16_t** text))                                                               \
    X(4, Reserved4, RESERVED, ())                                                                                      \
    X(5, GetDefaultSettingsRelativePath, ENTRY, (const char16_t** text))

// GetFolder answers the folder of a code (5: the user's documents).
#define KNOWN_FOLDERS_SLOTS(X)                                                                                         \
    X(0, GetAppDataFolder, ENTRY, (const char16_t** folder))                                                           \
    X(1, GetConfigFolder, ENTRY, (const char16_t** folder))                                                            \
    X(2, GetTempFolder, ENTRY, (const char16_t** folder))                                                              \
    X(3, GetCacheFolder, ENTRY, (const char16_t** folder))                                                             \
    X(4, GetFolder, ENTRY, (int32_t code, const char16_t** folder))

namespace brand_slots {
SO_DECLARE_SLOTS("Brand", BRAND_SLOTS)
} // namespace brand_slots

namespace known_folders_slots {
SO_DECLARE_SLOTS("KnownFolders", KNOWN_FOLDERS_SLOTS)
} // namespace known_folders_slots

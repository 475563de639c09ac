// The entries of "SLSettings" and of the enumeration objects it hands out
// ("SLSettingsEnumeration"): X(slot, Name, kind, (parameters after the
// object)). Every entry takes the root handle and a node path, the value
// entries a value name too (settings/SLSettings.h says what they mean).
// GetBinary and GetText take a null buffer for the length alone, otherwise
// *length is the buffer's capacity (in bytes, and in units without a
// terminator); CreateNode makes every missing node above the node too,
// DeleteNode removes everything below it, ClearNode its values and child
// nodes; DeleteNode and DeleteValue do nothing for what is missing. An
// enumeration is a snapshot: GetName points at a zero-terminated name the
// object owns.
#pragma once
#include <settings/SLSettings.h>

#include <service-common/SlotLists.h>

#include <cstdint>

#define SL_SETTINGS_SLOTS(X)                                                                                           \
    X(0, IsValueExists, ENTRY, (int32_t root, const char16_t* path, const char16_t* name, int32_t* exists))            \
    X(1, IsNodeExists, ENTRY, (int32_t root, const char16_t* path, int32_t* exists))                                   \
    X(2, GetInteger, ENTRY, (int32_t root, const char16_t* path, const char16_t* name, int32_t* value))                \
    X(3, SetInteger, ENTRY, (int32_t root, const char16_t* path, const char16_t* name, int32_t value))                 \
    X(4, GetWord, ENTRY, (int32_t root, const char16_t* path, const char16_t* name, uint32_t* value))                  \
    X(5, SetWord, ENTRY, (int32_t root, const char16_t* path, const char16_t* name, uint32_t value))                   \
    X(6, GetBinary, ENTRY,                                                                                             \
        (int32_t root, const char16_t* path, const char16_t* name, uint8_t* buffer, uint32_t* length))                 \
    X(7, SetBinary, ENTRY,                                                                                             \
        (int32_t root, const char16_t* path, const char16_t* name, const uint8_t* bytes, uint32_t length))             \
    X(8, GetText, ENTRY,                                                                                               \
        (int32_t root, const char16_t* path, const char16_t* name, char16_t* buffer, uint32_t* length))                \
    X(9, SetText, ENTRY,                                                                                               \
        (int32_t root, const char16_t* path, const char16_t* name, const char16_t* text, uint32_t length))             \
    X(10, GetTwoWords, ENTRY,                                                                                          \
        (int32_t root, const char16_t* path, const char16_t* name, uint32_t* first, uint32_t* second))                 \
    X(11, SetTwoWords, ENTRY,                                                                                          \
        (int32_t root, const char16_t* path, const char16_t* name, uint32_t first, uint32_t second))                   \
    X(12, GetValueType, ENTRY, (int32_t root, const char16_t* path, const char16_t* name, int32_t* type))              \
    X(13, EnumerateNodes, ENTRY, (int32_t root, const char16_t* path, ServiceObject** enumeration))                    \
    X(14, EnumerateValues, ENTRY, (int32_t root, const char16_t* path, ServiceObject** enumeration))                   \
    X(15, CreateNode, ENTRY, (int32_t root, const char16_t* path))                                                     \
    X(16, DeleteNode, ENTRY, (int32_t root, const char16_t* path))                                                     \
    X(17, ClearNode, ENTRY, (int32_t root, const char16_t* path))                                                      \
    X(18, DeleteValue, ENTRY, (int32_t root, const char16_t* path, const char16_t* name))

#define SL_SETTINGS_ENUMERATION_SLOTS(X)                                                                               \
    X(0, GetCount, ENTRY, (uint32_t * count))                                                                          \
    X(1, GetName, ENTRY, (uint32_t index, const char16_t** name))

namespace slsettings {
SO_DECLARE_SLOTS("SLSettings", SL_SETTINGS_SLOTS)
namespace enumeration {
SO_DECLARE_SLOTS("SLSettingsEnumeration", SL_SETTINGS_ENUMERATION_SLOTS)
} // namespace enumeration
} // namespace slsettings

// The entries of "LocaleManager", the process's user-interface language:
// X(slot, Name, kind, (parameters after the object)). IsLocaleAvailable
// hands out a non-null locale for a language it can show; SetLocale makes
// the language the current one; Translate points `text` at the current
// language's text for `source` (the source itself without a translation);
// GetDefaultLocaleName writes the language the environment asks for, in at
// most *length characters, and sets *length to its length.
#pragma once
#include <service-common/SlotLists.h>

#include <cstdint>

#define LOCALE_MANAGER_SLOTS(X)                                                                                        \
    X(0, IsLocaleAvailable, ENTRY, (const char* name, const void** locale))                                            \
    X(1, Reserved1, RESERVED, ())                                                                                      \
    X(2, Reserved2, RESERVED, ())                                                                                      \
    X(3, SetLocale, ENTRY, (const char* name, int32_t flags))                                                          \
    X(4, Reserved4, RESERVED, ())                                                                                      \
    X(5, Reserved5, RESERVED, ())                                                                                      \
    X(6, Reserved6, RESERVED, ())                                                                                      \
    X(7, Reserved7, RESERVED, ())                                                                                      \
    X(8, Translate, ENTRY, (const char16_t** text, const char16_t* source))                                            \
    X(9, Reserved9, RESERVED, ())                                                                                      \
    X(10, Reserved10, RESERVED, ())                                                                                    \
    X(11, Reserved11, RESERVED, ())                                                                                    \
    X(12, GetDefaultLocaleName, ENTRY, (char16_t* buffer, uint32_t* length))

namespace locale_manager {
SO_DECLARE_SLOTS("LocaleManager", LOCALE_MANAGER_SLOTS)
} // namespace locale_manager

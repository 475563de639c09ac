// The registry functions of the suite's Windows-facing parts, over the
// settings store: the per-user root is the user's own settings (written),
// the machine root the machine-wide defaults (read only: a write raises
// access denied, 5). A subkey is a node path of the store (names joined by
// backslashes, the first naming the settings folder). Each function does
// one thing and turns every failure into WinCommon::WinException with a
// Windows error code: 2 for a missing key or value, 5 for access denied.
#pragma once
#include <win/WinException.h>

#include <cstdint>
#include <string>

namespace WinCommon::Registry {

enum RootKey : int32_t {
    HKEY_LOCAL_MACHINE = 0,
    HKEY_CURRENT_USER = 1,
};

// The value as text, whatever its stored type: a text up to its first NUL;
// another value's bytes read as UTF-16 up to the first NUL (a word 1 gives
// U+0001). A value of no length leaves `text` as it was.
void LoadStringW(RootKey root, const std::u16string& subkey, const std::u16string& name, std::u16string& text);
// Writes a text value (the key is made when missing).
void SaveString(RootKey root, const char16_t* subkey, const char16_t* name, const char16_t* text);
void SaveString(RootKey root, const std::u16string& subkey, const std::u16string& name, const std::u16string& text);
// Writes a one-word value.
void SaveInt(RootKey root, const char16_t* subkey, const char16_t* name, uint32_t value);
// Makes sure the key exists.
void CreateSection(RootKey root, const std::u16string& subkey);
// Deletes the named value of the key (not the key); 2 when it is missing.
void DeleteKey(RootKey root, const std::u16string& subkey, const std::u16string& name);

} // namespace WinCommon::Registry

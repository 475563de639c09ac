/*
 * Reads and writes registry-style values through the "SLSettings" service and reports failures as
 * Windows error codes. Each operation gets the store from Store(), and the writing ones first pass
 * CheckWritable, so a root other than HKEY_CURRENT_USER is refused before the store is asked for.
 * A ServiceObjectException from the store is translated by Win32Of and raised again as a
 * WinException. LoadStringW gives every type it knows as text, with numbers and binary data going
 * through TextOfBytes.
 */
#include <win-specific/Registry.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/SettingsSlots.h>

#include <cstring>
#include <vector>

namespace WinCommon::Registry {
namespace {

constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kGenFailure = 31;

// The Windows error of a settings-store failure.
uint32_t Win32Of(int32_t status)
{
    switch (status) {
    case slsettings::kStatusNotFound: return kFileNotFound;
    case slsettings::kStatusReadOnly: return kAccessDenied;
    case slsettings::kStatusBadParameter: return kInvalidParameter;
    case 2: return kFileNotFound; // no store at all
    // Any status not listed above becomes the general failure, 31, so callers see only these four
    // codes.
    default: return kGenFailure;
    }
}

// Gives an owning pointer that is not null; callers hold it for as long as they use the raw
// pointer from get().
SODetails::BasicServiceObjectPtr Store()
{
    try {
        SODetails::BasicServiceObjectPtr store = SP::QueryServiceObject("SLSettings");
        // An empty pointer from the provider is reported like a store that is not there, with code
        // 2.
        if (!store) {
            WINCOMMON_THROW_WIN32(kFileNotFound);
        }
        return store;
    } catch (const ServiceObjectException& error) {
        WINCOMMON_THROW_WIN32(Win32Of(error.Code()));
    }
}

// Runs one call on the store; its failure becomes a WinException.
template <class Call>
void OnStore(Call&& call)
{
    // This stays outside the try because Store() has already turned its own failures into Windows
    // codes.
    SODetails::BasicServiceObjectPtr store = Store();
    try {
        call(store.get());
    } catch (const ServiceObjectException& error) {
        WINCOMMON_THROW_WIN32(Win32Of(error.Code()));
    }
}

bool NodeExists(ServiceObject* store, RootKey root, const std::u16string& subkey)
{
    int32_t exists = 0;
    slsettings::IsNodeExists(store, root, subkey.c_str(), &exists);
    return exists != 0;
}

void CheckWritable(RootKey root)
{
    if (root != HKEY_CURRENT_USER) {
        WINCOMMON_THROW_WIN32(kAccessDenied);
    }
}

// Bytes read as UTF-16 up to the first NUL.
std::u16string TextOfBytes(const uint8_t* bytes, size_t size)
{
    std::u16string text;
    // Stopping at index + 1 drops an odd last byte: five bytes give at most two units.
    for (size_t index = 0; index + 1 < size; index += 2) {
        // The low byte comes first, so 41 00 becomes U+0041.
        const auto unit = static_cast<char16_t>(bytes[index] | bytes[index + 1] << 8);
        if (unit == 0) {
            break;
        }
        text.push_back(unit);
    }
    return text;
}

} // namespace

void LoadStringW(RootKey root, const std::u16string& subkey, const std::u16string& name, std::u16string& text)
{
    SODetails::BasicServiceObjectPtr store = Store();
    // The value is built here and copied to the caller's text only at the end, so a failure on the
    // way leaves that text untouched.
    std::u16string result;
    bool empty = false;
    try {
        if (!NodeExists(store.get(), root, subkey)) {
            WINCOMMON_THROW_WIN32(kFileNotFound);
        }
        int32_t type = 0;
        slsettings::GetValueType(store.get(), root, subkey.c_str(), name.c_str(), &type);
        switch (type) {
        case slsettings::kTypeText: {
            uint32_t length = 0;
            // The call with a null buffer fetches the length, the second one fills a buffer of
            // that size, and the resize follows the length the second call reports.
            slsettings::GetText(store.get(), root, subkey.c_str(), name.c_str(), nullptr, &length);
            std::u16string units(length, u'\0');
            slsettings::GetText(store.get(), root, subkey.c_str(), name.c_str(), units.data(), &length);
            units.resize(length);
            // This is taken before the cut at the first NUL. A text that starts with NUL is
            // therefore not empty here and sets the caller's text to "", while one of length zero
            // leaves it alone.
            empty = units.empty();
            result = units.substr(0, units.find(u'\0'));
            break;
        }
        case slsettings::kTypeInteger:
        case slsettings::kTypeWord: {
            uint32_t word = 0;
            slsettings::GetWord(store.get(), root, subkey.c_str(), name.c_str(), &word);
            // The word is laid out low byte first whatever the machine's own order: 0x00420041
            // gives 41 00 42 00 and reads as "AB". A word of 0 reads as "", and since empty stays
            // false the caller's text is cleared.
            const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
            result = TextOfBytes(bytes, sizeof bytes);
            break;
        }
        case slsettings::kTypeTwoWords: {
            uint32_t first = 0;
            uint32_t second = 0;
            slsettings::GetTwoWords(store.get(), root, subkey.c_str(), name.c_str(), &first, &second);
            uint8_t bytes[8];
            // The four bytes of the first word come before those of the second: 0x00420041 and
            // 0x00000043 read as "ABC".
            for (int index = 0; index < 4; ++index) {
                bytes[index] = static_cast<uint8_t>(first >> (8 * index));
                bytes[4 + index] = static_cast<uint8_t>(second >> (8 * index));
            }
            result = TextOfBytes(bytes, sizeof bytes);
            break;
        }
        case slsettings::kTypeBinary: {
            uint32_t length = 0;
            slsettings::GetBinary(store.get(), root, subkey.c_str(), name.c_str(), nullptr, &length);
            std::vector<uint8_t> bytes(length);
            slsettings::GetBinary(store.get(), root, subkey.c_str(), name.c_str(), bytes.data(), &length);
            empty = length == 0;
            // The smaller size keeps the read inside the buffer if the second call reports a
            // greater length than the first.
            result = TextOfBytes(bytes.data(), std::min<size_t>(length, bytes.size()));
            break;
        }
        // A type with no case here is reported as if the value did not exist.
        default: WINCOMMON_THROW_WIN32(kFileNotFound);
        }
    } catch (const ServiceObjectException& error) {
        WINCOMMON_THROW_WIN32(Win32Of(error.Code()));
    }
    if (!empty) {
        text = result;
    }
}

// Null pointers become empty strings, and the std::u16string arguments select the other overload,
// which does the checking and writing.
void SaveString(RootKey root, const char16_t* subkey, const char16_t* name, const char16_t* text)
{
    SaveString(root, std::u16string(subkey != nullptr ? subkey : u""), std::u16string(name != nullptr ? name : u""),
        std::u16string(text != nullptr ? text : u""));
}

void SaveString(RootKey root, const std::u16string& subkey, const std::u16string& name, const std::u16string& text)
{
    CheckWritable(root);
    OnStore([&](ServiceObject* store) {
        slsettings::SetText(store, root, subkey.c_str(), name.c_str(), text.c_str(),
            static_cast<uint32_t>(text.size()));
    });
}

// Stores a number as a word, which LoadStringW later reads as UTF-16 bytes, not as decimal digits.
void SaveInt(RootKey root, const char16_t* subkey, const char16_t* name, uint32_t value)
{
    CheckWritable(root);
    const std::u16string path(subkey != nullptr ? subkey : u"");
    const std::u16string value_name(name != nullptr ? name : u"");
    OnStore([&](ServiceObject* store) { slsettings::SetWord(store, root, path.c_str(), value_name.c_str(), value); });
}

void CreateSection(RootKey root, const std::u16string& subkey)
{
    CheckWritable(root);
    OnStore([&](ServiceObject* store) { slsettings::CreateNode(store, root, subkey.c_str()); });
}

// Removes one value and not the key around it. A missing key and a missing value are both looked
// for first and give code 2, so deleting the same value twice fails the second time.
void DeleteKey(RootKey root, const std::u16string& subkey, const std::u16string& name)
{
    CheckWritable(root);
    SODetails::BasicServiceObjectPtr store = Store();
    int32_t exists = 0;
    try {
        if (!NodeExists(store.get(), root, subkey)) {
            WINCOMMON_THROW_WIN32(kFileNotFound);
        }
        slsettings::IsValueExists(store.get(), root, subkey.c_str(), name.c_str(), &exists);
        if (exists == 0) {
            WINCOMMON_THROW_WIN32(kFileNotFound);
        }
        slsettings::DeleteValue(store.get(), root, subkey.c_str(), name.c_str());
    } catch (const ServiceObjectException& error) {
        WINCOMMON_THROW_WIN32(Win32Of(error.Code()));
    }
}

} // namespace WinCommon::Registry

// The "LocaleManager" service. The product ships no translations: every text
// translates to itself. The locale is what the user's environment names
// (LC_ALL, LC_MESSAGES, LANG), written the way the host names locales
// ("de-DE"), and "en" when the environment names none.
#include <services/ServiceSupport.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LocaleManagerSlots.h>

#include <cstdlib>
#include <string>

namespace services {
namespace {

// Locale names fit the 32-unit buffer the host reads the default into.
constexpr size_t kMaxLocaleName = 31;

bool IsLocaleName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxLocaleName) {
        return false;
    }
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isLetter(name.front())) {
        return false;
    }
    for (char c : name) {
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '_') {
            return false;
        }
    }
    return true;
}

// "de_DE.UTF-8@euro" -> "de-DE"; "" for the C locale or a malformed name.
std::string HostLocaleName(std::string_view posix)
{
    posix = posix.substr(0, posix.find_first_of(".@"));
    if (posix == "C" || posix == "POSIX" || !IsLocaleName(posix)) {
        return {};
    }
    std::string name(posix);
    for (char& c : name) {
        if (c == '_') {
            c = '-';
        }
    }
    return name;
}

std::string DefaultLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || value[0] == '\0') {
            continue;
        }
        std::string name = HostLocaleName(value);
        return name.empty() ? std::string("en") : name;
    }
    return "en";
}

const char16_t* Intern(const std::string& ascii)
{
    return platform_services::InternText(Charsetkit::Utf8ToUtf16(ascii));
}

class LocaleManagerImpl {
public:
    // Any well-formed name is available: every locale reads the source texts.
    int32_t IsLocaleAvailable(const char* name, const void** locale)
    {
        if (name == nullptr || locale == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *locale = IsLocaleName(name) ? Intern(name) : nullptr;
        return SO_OK;
    }
    // Every locale reads the same texts, so setting one only checks its name.
    int32_t SetLocale(const char* name, int32_t flags)
    {
        if (name == nullptr || !IsLocaleName(name)) {
            throw ServiceObjectException(SO_BAD_PARAMETER, u"Bad locale name.", "LocaleManager::SetLocale",
                __FILE__, __LINE__);
        }
        return SO_OK;
    }
    int32_t Translate(const char16_t** text, const char16_t* source)
    {
        if (text == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (*text == nullptr) {
            *text = source;
        }
        return SO_OK;
    }
    // Fills `buffer` with the zero-terminated default name; *length is its
    // capacity on entry and the name's length on return. 8 when too small.
    int32_t GetDefaultLocaleName(char16_t* buffer, uint32_t* length)
    {
        if (length == nullptr) {
            return SO_BAD_PARAMETER;
        }
        const std::u16string name = Charsetkit::Utf8ToUtf16(DefaultLocaleName());
        const uint32_t capacity = *length;
        *length = static_cast<uint32_t>(name.size());
        if (buffer == nullptr) {
            return SO_OK;
        }
        if (capacity <= name.size()) {
            throw ServiceObjectException(8, u"The buffer is too small for the locale name.",
                "LocaleManager::GetDefaultLocaleName", __FILE__, __LINE__);
        }
        name.copy(buffer, name.size());
        buffer[name.size()] = u'\0';
        return SO_OK;
    }
    int32_t Reserved() { platform_services::ThrowEntryNotSupported("LocaleManager"); }
};

using LocaleManagerObject =
    SODetails::ServiceObjectCppTheConcrete<locale_manager::Interface<LocaleManagerImpl>, LocaleManagerImpl>;
static_assert(LocaleManagerObject::Interface::tableSize == locale_manager::kTableSize);

} // namespace
} // namespace services

SO_REGISTER_SERVICE("LocaleManager", services::LocaleManagerObject);

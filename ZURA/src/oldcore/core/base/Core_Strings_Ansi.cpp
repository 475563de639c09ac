// The ANSI conversions go through charsetkit, whose code page is
// Windows-1252 with every byte mapped, so names and one-byte strings
// round-trip losslessly.
#include "base/Core_Strings.h"

#include <charsetkit/charsetkit.h>

#include <climits>

namespace Core {

namespace {

// The text before the first NUL, as the system's conversions of a
// NUL-terminated source see it.
template <class String>
String BeforeFirstNul(const String& text)
{
    const auto nul = text.find(typename String::value_type(0));
    return nul == String::npos ? text : text.substr(0, nul);
}

} // namespace

std::u16string AnsiToWString(const std::string& text)
{
    const std::string source = BeforeFirstNul(text);
    if (source.empty() || source.size() > UINT32_MAX)
        return {};
    const auto length = static_cast<uint32_t>(source.size());
    uint32_t needed = 0;
    if (SLConvertACPToUnicode(source.data(), length, nullptr, &needed) != SL_CONV_OK)
        return {};
    std::u16string result(needed, u'\0');
    if (SLConvertACPToUnicode(source.data(), length, result.data(), &needed) != SL_CONV_OK)
        return {};
    result.resize(needed);
    return result;
}

std::string WStringToAnsi(const std::u16string& text)
{
    const std::u16string source = BeforeFirstNul(text);
    if (source.empty() || source.size() > UINT32_MAX)
        return {};
    const auto length = static_cast<uint32_t>(source.size());
    uint32_t needed = 0;
    if (SLConvertUnicodeToACP(source.data(), length, nullptr, &needed) != SL_CONV_OK)
        return {};
    std::string result(needed, '\0');
    if (SLConvertUnicodeToACP(source.data(), length, result.data(), &needed) != SL_CONV_OK)
        return {};
    result.resize(needed);
    return result;
}

} // namespace Core

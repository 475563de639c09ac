#include "base/CoreStrings.h"

#include <charconv>
#include <climits>
#include <cwchar>

#include <unicode/ustring.h>
#include <unicode/utypes.h>

namespace Core {

namespace {

constexpr UChar32 kReplacementCharacter = 0xFFFD;

} // namespace

// The first call sizes the result (ICU reports the full length with a
// buffer-overflow status), the second fills it.
std::u16string Utf8ToWString(const std::string& text)
{
    if (text.empty() || text.size() > INT32_MAX)
        return {};
    const auto length = static_cast<int32_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strFromUTF8WithSub(nullptr, 0, &needed, text.data(), length, kReplacementCharacter, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    std::u16string result(static_cast<size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(result.data(), needed, &needed, text.data(), length, kReplacementCharacter, nullptr, &status);
    if (U_FAILURE(status))
        return {};
    result.resize(static_cast<size_t>(needed));
    return result;
}

std::string WStringToUtf8(const std::u16string& text)
{
    if (text.empty() || text.size() > INT32_MAX)
        return {};
    const auto length = static_cast<int32_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strToUTF8WithSub(nullptr, 0, &needed, text.data(), length, kReplacementCharacter, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    std::string result(static_cast<size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(result.data(), needed, &needed, text.data(), length, kReplacementCharacter, nullptr, &status);
    if (U_FAILURE(status))
        return {};
    result.resize(static_cast<size_t>(needed));
    return result;
}

std::u16string WidenString(const std::string& text, const std::locale& locale)
{
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(locale);
    std::u16string result;
    result.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const wchar_t wide = ctype.widen(c);
        // A multi-byte locale (UTF-8) cannot widen a lone high byte.
        if (wide == static_cast<wchar_t>(WEOF) || static_cast<uint32_t>(wide) > 0xFFFF)
            result.push_back(static_cast<char16_t>(byte));
        else
            result.push_back(static_cast<char16_t>(wide));
    }
    return result;
}

std::u16string Utf16BEToWString(const std::string& bytes)
{
    std::u16string result;
    result.reserve((bytes.size() + 1) / 2);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const auto high = static_cast<unsigned char>(bytes[i]);
        const auto low = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
        result.push_back(static_cast<char16_t>(high << 8 | low));
    }
    return result;
}

std::string Int64ToString(int64_t value)
{
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

} // namespace Core

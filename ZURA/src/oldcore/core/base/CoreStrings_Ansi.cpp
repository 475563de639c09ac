// The conversions that go through charsetkit: ANSI, whose code page is
// Windows-1252 with every byte mapped, so names and one-byte strings
// round-trip losslessly; and strict UTF-8 <-> UTF-16, which refuses
// malformed input instead of replacing it.
#include "base/CoreStrings.h"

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

// One charsetkit conversion: the first call sizes the result, the second
// fills it. False, with the result untouched, when charsetkit refuses.
template <class Result, class Source, class Converter>
bool Convert(const Source& source, Converter convert, Result& result)
{
    if (source.empty()) {
        result.clear();
        return true;
    }
    if (source.size() > UINT32_MAX)
        return false;
    const auto length = static_cast<uint32_t>(source.size());
    uint32_t needed = 0;
    if (convert(source.data(), length, nullptr, &needed) != SL_CONV_OK)
        return false;
    Result converted(needed, typename Result::value_type(0));
    if (convert(source.data(), length, converted.data(), &needed) != SL_CONV_OK)
        return false;
    converted.resize(needed);
    result = std::move(converted);
    return true;
}

} // namespace

std::u16string AnsiToWString(const std::string& text)
{
    std::u16string result;
    return Convert(BeforeFirstNul(text), &SLConvertACPToUnicode, result) ? result : std::u16string();
}

std::string WStringToAnsi(const std::u16string& text)
{
    std::string result;
    return Convert(BeforeFirstNul(text), &SLConvertUnicodeToACP, result) ? result : std::string();
}

bool Utf8ToWStringStrict(const std::string& text, std::u16string& result)
{
    return Convert(text, &SLConvertUTF8ToUTF16, result);
}

bool WStringToUtf8Strict(const std::u16string& text, std::string& result)
{
    return Convert(text, &SLConvertUTF16ToUTF8, result);
}

} // namespace Core

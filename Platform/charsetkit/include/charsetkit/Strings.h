// Whole-string conversions over the charsetkit entries, for C++ callers:
// each asks the converter for the result's length, sizes the string and
// fills it. They report the converter's result instead of throwing, so that
// every caller keeps its own error policy (a module's framework raises its
// exception, a platform library returns a failure).
#pragma once
#include <charsetkit/charsetkit.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace charsetkit {

// One conversion through an SLConvert* entry. Returns 0 and sets *out, or
// the converter's failing result (SL_CONV_BAD_ARGUMENT for a source longer
// than the entries' 32-bit length), leaving *out as it was.
template <class Out, class In, class Converter>
int32_t ConvertString(std::basic_string_view<In> source, Converter convert, Out* out)
{
    if (source.empty()) {
        out->clear();
        return SL_CONV_OK;
    }
    if (source.size() > std::numeric_limits<uint32_t>::max()) {
        return SL_CONV_BAD_ARGUMENT;
    }
    const auto length = static_cast<uint32_t>(source.size());
    uint32_t needed = 0;
    int32_t result = convert(source.data(), length, nullptr, &needed);
    if (result != SL_CONV_OK) {
        return result;
    }
    Out converted(needed, typename Out::value_type{});
    uint32_t written = needed;
    result = convert(source.data(), length, converted.data(), &written);
    if (result != SL_CONV_OK) {
        return result;
    }
    converted.resize(written);
    *out = std::move(converted);
    return SL_CONV_OK;
}

inline int32_t Utf8ToUtf16(std::string_view utf8, std::u16string* out)
{
    return ConvertString(utf8, &SLConvertUTF8ToUTF16, out);
}

inline int32_t Utf16ToUtf8(std::u16string_view utf16, std::string* out)
{
    return ConvertString(utf16, &SLConvertUTF16ToUTF8, out);
}

// Value-returning forms, for callers that want only the text. Strict: no
// value for malformed input (a lone surrogate, bytes that are not UTF-8), so
// that each caller writes down what a refusal means to it: an error of its
// own, or `.value_or(...)` for a fallback.
inline std::optional<std::string> Utf8(std::u16string_view utf16)
{
    std::string out;
    if (Utf16ToUtf8(utf16, &out) != SL_CONV_OK) {
        return std::nullopt;
    }
    return out;
}

inline std::optional<std::u16string> Utf16(std::string_view utf8)
{
    std::u16string out;
    if (Utf8ToUtf16(utf8, &out) != SL_CONV_OK) {
        return std::nullopt;
    }
    return out;
}

// Replacing: each lone surrogate becomes U+FFFD and the rest converts as
// Utf8 would. For text that is only shown or logged, where a name with one
// damaged character says more than no name at all. Never for text that
// must come back unchanged.
inline std::string Utf8Replacing(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    std::size_t start = 0;
    auto flush = [&](std::size_t end) {
        std::string run;
        Utf16ToUtf8(utf16.substr(start, end - start), &run);
        out += run;
    };
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            ++i; // a whole pair
            continue;
        }
        if (high || low) {
            flush(i);
            out += "\xEF\xBF\xBD";
            start = i + 1;
        }
    }
    flush(utf16.size());
    return out;
}

// The ANSI code page is Windows-1252 (every byte round-trips).
inline int32_t AcpToWide(std::string_view ansi, std::u16string* out)
{
    return ConvertString(ansi, &SLConvertACPToUnicode, out);
}

inline int32_t WideToAcp(std::u16string_view wide, std::string* out)
{
    return ConvertString(wide, &SLConvertUnicodeToACP, out);
}

} // namespace charsetkit

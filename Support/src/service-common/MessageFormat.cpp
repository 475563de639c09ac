/*
 * Builds UTF-16 message text. Numbered placeholders are replaced in a single left-to-right pass,
 * and numbers or plain bytes are widened so that they can serve as arguments.
 */
#include <service-common/MessageFormat.h>

#include <vector>

namespace SODetails {

std::u16string FormatPositional(std::u16string_view pattern, std::initializer_list<std::u16string_view> args)
{
    const std::vector<std::u16string_view> values(args);
    std::u16string out;
    out.reserve(pattern.size());
    size_t i = 0;
    while (i < pattern.size()) {
        char16_t c = pattern[i];
        if (c != u'%') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == u'%') {
            out.push_back(u'%');
            i += 2;
            continue;
        }
        // "%N%" with N a decimal number from 1.
        size_t j = i + 1;
        size_t index = 0;
        // The bound on index ends the loop before it can overflow: "%12345%" stops at 1234 with
        // '5' next instead of '%', so it is no placeholder.
        while (j < pattern.size() && pattern[j] >= u'0' && pattern[j] <= u'9' && index < 1000) {
            index = index * 10 + static_cast<size_t>(pattern[j] - u'0');
            ++j;
        }
        if (j > i + 1 && j < pattern.size() && pattern[j] == u'%' && index >= 1 && index <= values.size()) {
            out.append(values[index - 1]);
            i = j + 1;
            continue;
        }
        // A '%' that opens no valid placeholder is kept: with two values, "%3%" comes out
        // unchanged.
        out.push_back(c);
        ++i;
    }
    return out;
}

std::u16string DecimalText(int64_t value)
{
    std::string digits = std::to_string(value);
    return WidenAscii(digits);
}

std::u16string WidenAscii(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) {
        // Going through unsigned char prevents sign extension: byte 0xE9 becomes U+00E9, not
        // U+FFE9.
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return out;
}

} // namespace SODetails

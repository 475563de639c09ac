/*
 * Converts paths and numbers to the text forms the document code needs, and writes its log lines
 * without letting a logger failure out.
 */
#include "bldocument/DocumentSupport.h"

#include <service-common/MessageFormat.h>
#include <support-proxy/Charsetkit.h>

#include <platform/IgnoreError.h>

namespace domainset {

void LogLine(int32_t level, const std::u16string& text, const char* function, int line) noexcept
{
    // The function is noexcept, so an exception leaving it would end the process.
    try {
        LoggerClient::Instance().Log(text, level, __FILE__, line, function);
    } catch (...) {
        platform::IgnoreError("a failing logger does not stop the document");
    }
}

std::u16string FileNameOf(std::u16string_view path)
{
    const size_t slash = path.find_last_of(u"/\\");
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string StemOf(std::u16string_view path)
{
    std::u16string name = FileNameOf(path);
    const size_t dot = name.find_last_of(u'.');
    // A leading dot does not start an extension: ".profile" stays whole, while "a.tar.gz" becomes
    // "a.tar".
    if (dot != std::u16string::npos && dot != 0) {
        name.resize(dot);
    }
    return name;
}

std::string NativePath(std::u16string_view path)
{
    std::string native = Charsetkit::Utf16ToUtf8(path);
    // Replacing single bytes is sound in UTF-8, where the bytes of a multi-byte character are all
    // 0x80 or above.
    for (char& c : native) {
        if (c == '\\') {
            c = '/';
        }
    }
    return native;
}

std::u16string Widen(std::string_view ascii)
{
    return SODetails::WidenAscii(ascii);
}

std::u16string HexText(uint32_t value)
{
    static const char16_t digits[] = u"0123456789abcdef";
    std::u16string text;
    // The body runs at least once, so 0 gives "0"; 0x1F gives "1f".
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

} // namespace domainset

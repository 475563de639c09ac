#include "converter/PathFunctions.h"

#include <charsetkit/Paths.h>

namespace Converter {

namespace {

// What a path may hold unescaped: RFC 3986's unreserved characters, its
// sub-delimiters, ":" and "@" (a path segment's characters), and "/".
bool KeptInPath(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
    case '/': return true;
    default: return false;
    }
}

} // namespace

std::u16string MakeTempFilePath(const std::u16string& folder, const std::u16string& suffix)
{
    const std::string uuid = Common::GenerateUuidString();
    return folder + u"/" + std::u16string(uuid.begin(), uuid.end()) + u"." + suffix;
}

std::u16string EscapeUrlPath(const std::u16string& path)
{
    if (path.empty())
        return std::u16string();
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    // A URL escapes the name's own bytes: a name that is not UTF-8 is one.
    std::string bytes;
    if (charsetkit::Utf16ToPath(path, &bytes) != SL_CONV_OK)
        return std::u16string();
    std::u16string escaped;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (KeptInPath(c)) {
            escaped += static_cast<char16_t>(c);
            continue;
        }
        escaped += u'%';
        escaped += kDigits[c >> 4];
        escaped += kDigits[c & 0xF];
    }
    return escaped;
}

} // namespace Converter

// File-system paths between their bytes and UTF-16.
//
// A Linux file name is any byte string without NUL; it need not be UTF-8.
// Inside the programs every path is UTF-16, so the bytes must survive the
// trip there and back unchanged. Each byte that is not part of a well-formed
// UTF-8 sequence becomes a lone low surrogate U+DC80..U+DCFF on the way in
// and turns back into that byte on the way out (the "surrogate escape").
// Well-formed UTF-8 never decodes to a lone surrogate, so the escaped form
// is unambiguous.
//
// Only paths go this way. Text that is shown, stored or exchanged keeps the
// strict conversions of Strings.h, which refuse malformed input.
#pragma once
#include <charsetkit/Strings.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace charsetkit {

namespace path_detail {

inline bool IsEscape(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}
inline bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The end of the run of text starting at `at`: up to the next escape. A
// high surrogate followed by a low one is a pair, one character, even when
// the low half lies in the escape range (U+1F480 is D83D DC80).
inline std::size_t EndOfText(std::u16string_view path, std::size_t at)
{
    while (at < path.size() && !IsEscape(path[at])) {
        const bool pair = IsHighSurrogate(path[at]) && at + 1 < path.size() && IsLowSurrogate(path[at + 1]);
        at += pair ? 2 : 1;
    }
    return at;
}

// The longest UTF-8 sequence is four bytes: a byte that starts no sequence
// of one to four bytes that converts is escaped on its own.
inline void AppendDecoded(std::string_view bytes, std::u16string* out)
{
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t used = 0;
        std::u16string piece;
        for (std::size_t length = 1; length <= 4 && i + length <= bytes.size(); ++length) {
            if (Utf8ToUtf16(bytes.substr(i, length), &piece) == SL_CONV_OK) {
                used = length;
                break;
            }
        }
        if (used == 0) {
            out->push_back(static_cast<char16_t>(0xDC00 | static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        out->append(piece);
        i += used;
    }
}

} // namespace path_detail

// A path's bytes as UTF-16, every byte kept. Never fails for a byte string;
// returns SL_CONV_BAD_ARGUMENT only for a path longer than the converters
// take (4 GiB).
inline int32_t PathToUtf16(std::string_view bytes, std::u16string* out)
{
    std::u16string converted;
    const int32_t whole = Utf8ToUtf16(bytes, &converted);
    if (whole == SL_CONV_BAD_ARGUMENT) {
        return whole;
    }
    if (whole != SL_CONV_OK) {
        converted.clear();
        path_detail::AppendDecoded(bytes, &converted);
    }
    *out = std::move(converted);
    return SL_CONV_OK;
}

// The bytes of a path held as UTF-16: escapes turn back into their bytes,
// the rest is UTF-8. SL_CONV_INVALID_INPUT for a lone surrogate that is no
// escape, and for escapes that spell well-formed UTF-8 (U+DCC3 U+DCA9 would
// be the bytes of "é"): PathToUtf16 never makes those, and accepting them
// would give one file two names.
inline int32_t Utf16ToPath(std::u16string_view path, std::string* out)
{
    std::string bytes;
    bool escaped = false;
    for (std::size_t i = 0; i < path.size();) {
        if (path_detail::IsEscape(path[i])) {
            bytes.push_back(static_cast<char>(path[i] & 0xFF));
            escaped = true;
            ++i;
            continue;
        }
        const std::size_t end = path_detail::EndOfText(path, i);
        std::string run;
        const int32_t result = Utf16ToUtf8(path.substr(i, end - i), &run);
        if (result != SL_CONV_OK) {
            return result;
        }
        bytes += run;
        i = end;
    }
    if (escaped) {
        std::u16string back;
        if (PathToUtf16(bytes, &back) != SL_CONV_OK || back != path) {
            return SL_CONV_INVALID_INPUT;
        }
    }
    *out = std::move(bytes);
    return SL_CONV_OK;
}

// A path as text, for a name that is stored or shown rather than opened (an
// attachment named after its file): each escape becomes the Windows-1252
// character of its byte, the usual code page of a name that is not UTF-8.
// Not reversible; never use it to name a file.
inline std::u16string PathToText(std::u16string_view path)
{
    std::u16string text;
    for (std::size_t i = 0; i < path.size();) {
        if (!path_detail::IsEscape(path[i])) {
            const std::size_t end = path_detail::EndOfText(path, i);
            text.append(path.substr(i, end - i));
            i = end;
            continue;
        }
        const char byte = static_cast<char>(path[i] & 0xFF);
        std::u16string mapped;
        AcpToWide(std::string_view(&byte, 1), &mapped);
        text += mapped.size() == 1 ? mapped[0] : u'\uFFFD';
        ++i;
    }
    return text;
}

// Text made of bytes that hold a file name among UTF-8 (a message that
// names a file): as PathToText reads the name, stray bytes as Windows-1252.
inline std::u16string BytesToText(std::string_view bytes)
{
    std::u16string wide;
    PathToUtf16(bytes, &wide);
    return PathToText(wide);
}

// The same pair for std::filesystem, whose own char16_t conversion refuses
// the escapes. NativePath gives the empty path (which names no file) for a
// UTF-16 path Utf16ToPath refuses; WidePath gives the path's bytes as
// UTF-16.
inline std::filesystem::path NativePath(std::u16string_view path)
{
    std::string bytes;
    if (Utf16ToPath(path, &bytes) != SL_CONV_OK) {
        return {};
    }
    return std::filesystem::path(std::move(bytes));
}

inline std::u16string WidePath(const std::filesystem::path& path)
{
    std::u16string wide;
    PathToUtf16(path.native(), &wide);
    return wide;
}

} // namespace charsetkit

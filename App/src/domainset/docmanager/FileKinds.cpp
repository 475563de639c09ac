/*
 * Sorts a path into a file kind by its lower-cased extension, reads Windows shell links byte by
 * byte to find their targets, and makes names for temporary files. Kind detection and chain
 * resolution both go through ResolveShortcut, which reads the link file and hands its bytes to
 * ShortcutTargetOf; that parser walks the link's sections in stored order, since each one's start
 * depends on the sizes before it. Failure travels as an empty string, so callers test for empty
 * instead of catching. The temporary names build on random UUID text and a system folder that ends
 * in a slash. No state is kept between calls.
 */
#include "docmanager/FileKinds.h"

#include "bldocument/DocumentSupport.h"

#include <support-proxy/Charsetkit.h>

#include <platform/IgnoreError.h>

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <locale>
#include <optional>
#include <system_error>
#include <vector>

namespace domainset {
namespace {

// Recurses once per shortcut, with hasConverter handed down unchanged, so the caller's answer also
// decides for the target's extension.
FileKind KindOf(std::u16string_view path, bool hasConverter, int depth)
{
    const std::u16string extension = LowerCase(ExtensionOf(path));
    if (extension.empty()) {
        return kFileKindUnsupported;
    }
    if (extension == u".lnk") {
        // Depths 0 to 7 may each follow a link, so eight are followed; a ninth link, met at depth
        // 8, ends the recursion. This is also what stops a link that points to itself.
        if (depth >= kShortcutDepthLimit) {
            return kFileKindUnsupported;
        }
        const std::u16string target = ResolveShortcut(path);
        return target.empty() ? kFileKindUnsupported : KindOf(target, hasConverter, depth + 1);
    }
    if (extension == u".pdf") {
        return kFileKindPdf;
    }
    if (extension == u".wwf") {
        return kFileKindWwf;
    }
    if (extension == u".template") {
        return kFileKindTemplate;
    }
    // Reached after the built-in extensions, so a converter that accepts ".pdf" does not turn a
    // PDF into a convertible file.
    return hasConverter ? kFileKindConvertible : kFileKindUnsupported;
}

// The shell-link file read into memory, with bounds-checked little-endian
// reads: every read past the end yields nothing.
class LinkBytes {
public:
    explicit LinkBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    std::optional<uint32_t> U32(size_t at) const
    {
        // Subtracting after the first test keeps the check right for a huge offset, where at + 4
        // could wrap around and seem to fit.
        if (at > bytes_.size() || bytes_.size() - at < 4) {
            return std::nullopt;
        }
        // Each byte is widened before its shift: a plain uint8_t would promote to int, and a high
        // byte of 0x80 or more shifted by 24 would reach the sign bit.
        return static_cast<uint32_t>(bytes_[at]) | static_cast<uint32_t>(bytes_[at + 1]) << 8
            | static_cast<uint32_t>(bytes_[at + 2]) << 16 | static_cast<uint32_t>(bytes_[at + 3]) << 24;
    }
    std::optional<uint8_t> U8(size_t at) const
    {
        if (at >= bytes_.size()) {
            return std::nullopt;
        }
        return bytes_[at];
    }
    std::optional<uint16_t> U16(size_t at) const
    {
        if (at > bytes_.size() || bytes_.size() - at < 2) {
            return std::nullopt;
        }
        return static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    }
    // A zero-terminated 8-bit text starting at `at` and ending before `end`.
    std::optional<std::string> Narrow(size_t at, size_t end) const
    {
        std::string text;
        for (size_t i = at; i < end && i < bytes_.size(); ++i) {
            if (bytes_[i] == 0) {
                return text;
            }
            text.push_back(static_cast<char>(bytes_[i]));
        }
        // Running into the end without a zero byte gives nothing rather than a cut-off text, so a
        // truncated path is not taken for a whole one.
        return std::nullopt;
    }
    // A zero-terminated UTF-16 text starting at `at` and ending before `end`.
    std::optional<std::u16string> Wide(size_t at, size_t end) const
    {
        std::u16string text;
        // Both bytes of a unit must lie before the end; an odd byte left over is ignored.
        for (size_t i = at; i + 1 < end && i + 1 < bytes_.size(); i += 2) {
            const char16_t unit = static_cast<char16_t>(bytes_[i] | bytes_[i + 1] << 8);
            if (unit == 0) {
                return text;
            }
            text.push_back(unit);
        }
        return std::nullopt;
    }
    size_t Size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint32_t kHasTargetIdList = 0x01;
constexpr uint32_t kHasLinkInfo = 0x02;
constexpr uint32_t kHasName = 0x04;
constexpr uint32_t kHasRelativePath = 0x08;
constexpr uint32_t kIsUnicode = 0x80;
// Tested against the link information's own flags, not the header's, which is why it can share the
// value 0x01 with kHasTargetIdList.
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x01;
// The shell link's class identifier, as it is stored.
constexpr std::array<uint8_t, 16> kLinkClassId{
    0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

std::u16string Slashes(std::u16string path)
{
    for (char16_t& unit : path) {
        if (unit == u'\\') {
            unit = u'/';
        }
    }
    return path;
}

// Reads the link information block at `at`. The offsets stored in it count from the block's start,
// so each is added to `at`. The path is a base followed by a suffix, and the wide pair is
// preferred over the narrow one.
std::optional<std::u16string> LocalPathOf(const LinkBytes& link, size_t at)
{
    const auto size = link.U32(at);
    const auto headerSize = link.U32(at + 4);
    const auto flags = link.U32(at + 8);
    if (!size || !headerSize || !flags || *size < *headerSize || (*flags & kVolumeIdAndLocalBasePath) == 0) {
        return std::nullopt;
    }
    // The block's declared size bounds its texts; the readers also stop at the end of the file, so
    // a size larger than the file does no harm.
    const size_t end = at + *size;
    const auto baseOffset = link.U32(at + 16);
    const auto suffixOffset = link.U32(at + 24);
    if (!baseOffset || !suffixOffset) {
        return std::nullopt;
    }
    // The two wide offsets sit at 28 and 32, so a header must be at least 36 (0x24) bytes long to
    // hold them. In a shorter header those positions already belong to other data.
    if (*headerSize >= 0x24) {
        const auto wideBase = link.U32(at + 28);
        const auto wideSuffix = link.U32(at + 32);
        if (wideBase && *wideBase != 0) {
            auto base = link.Wide(at + *wideBase, end);
            if (!base) {
                return std::nullopt;
            }
            // A missing or unterminated suffix counts as empty, while an unterminated base gives
            // up on the whole local path.
            if (wideSuffix && *wideSuffix != 0) {
                *base += link.Wide(at + *wideSuffix, end).value_or(u"");
            }
            return base;
        }
    }
    const auto base = link.Narrow(at + *baseOffset, end);
    if (!base) {
        return std::nullopt;
    }
    return Charsetkit::Utf8ToUtf16(*base + link.Narrow(at + *suffixOffset, end).value_or(""));
}

std::u16string ReadShortcut(std::u16string_view path)
{
    std::ifstream file(NativePath(path), std::ios::binary);
    if (!file) {
        return {};
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return ShortcutTargetOf(std::move(bytes), path);
}

} // namespace

std::u16string ShortcutTargetOf(std::vector<uint8_t> bytes, std::u16string_view path)
{
    // Shell links are small; anything large is no link.
    if (bytes.size() < kHeaderSize || bytes.size() > (1u << 24)) {
        return {};
    }
    const LinkBytes link(std::move(bytes));
    if (link.U32(0) != kHeaderSize) {
        return {};
    }
    std::array<uint8_t, 16> classId{};
    for (size_t i = 0; i < classId.size(); ++i) {
        // The size check above guarantees 76 bytes, so these reads (offsets 4 to 19) and the flags
        // at 20 to 23 can be dereferenced without a test.
        classId[i] = *link.U8(4 + i);
    }
    if (classId != kLinkClassId) {
        return {};
    }
    const uint32_t flags = *link.U32(20);
    size_t at = kHeaderSize;
    if ((flags & kHasTargetIdList) != 0) {
        const auto size = link.U16(at);
        if (!size) {
            return {};
        }
        // The stored size leaves out its own two bytes: a list of 100 bytes moves `at` from 76 to
        // 178.
        at += 2 + *size;
    }
    std::optional<std::u16string> local;
    if ((flags & kHasLinkInfo) != 0) {
        const auto size = link.U32(at);
        if (!size || *size < 4) {
            return {};
        }
        local = LocalPathOf(link, at);
        // This size does include its own four bytes, hence the minimum of 4 above. The step is
        // taken even when no local path was found, because the string data starts after the block.
        at += *size;
    }
    if (local && !local->empty()) {
        return Slashes(std::move(*local));
    }
    // The string data: the name comes before the relative path.
    const size_t unitSize = (flags & kIsUnicode) != 0 ? 2 : 1;
    std::optional<std::u16string> relative;
    // The name is walked just to step over it; its length is needed to find the relative path. The
    // order here must stay that of the file.
    for (const uint32_t flag : {kHasName, kHasRelativePath}) {
        if ((flags & flag) == 0) {
            continue;
        }
        const auto count = link.U16(at);
        // The count is in units, not bytes: 5 units take 2 + 10 bytes in UTF-16 and 2 + 5
        // otherwise. Passing this test is what allows the unchecked dereferences below.
        if (!count || at + 2 + size_t{*count} * unitSize > link.Size()) {
            return {};
        }
        if (flag == kHasRelativePath) {
            if (unitSize == 2) {
                // The count bounds the text; a missing terminator is normal.
                std::u16string text;
                for (size_t i = 0; i < *count; ++i) {
                    text.push_back(static_cast<char16_t>(*link.U16(at + 2 + i * 2)));
                }
                relative = std::move(text);
            } else {
                // One byte a unit: the text may end with the file.
                std::string text;
                for (size_t i = 0; i < *count; ++i) {
                    text.push_back(static_cast<char>(*link.U8(at + 2 + i)));
                }
                relative = Charsetkit::Utf8ToUtf16(text);
            }
        }
        at += 2 + size_t{*count} * unitSize;
    }
    // A counted text ends early at a NUL unit: what follows is not part of
    // the name (and a path holding a NUL would name another file).
    if (relative) {
        // With no NUL, find gives npos and the minimum keeps the full length.
        relative->resize(std::min(relative->size(), relative->find(u'\0')));
    }
    if (!relative || relative->empty()) {
        return {};
    }
    const std::filesystem::path folder = std::filesystem::path(NativePath(path)).parent_path();
    // Normalising works on the text alone, without touching the disk: "../a.pdf" from a link in
    // /home/u/links becomes /home/u/a.pdf.
    const std::filesystem::path target = (folder / NativePath(Slashes(*relative))).lexically_normal();
    return Charsetkit::Utf8ToUtf16(target.string());
}

std::u16string LowerCase(std::u16string_view text)
{
    // The facet reference below belongs to this locale object, so the object has to outlive the
    // loop.
    const std::locale locale;
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(locale);
    std::u16string lower(text);
    for (char16_t& unit : lower) {
        unit = static_cast<char16_t>(ctype.tolower(static_cast<wchar_t>(unit)));
    }
    return lower;
}

std::u16string ExtensionOf(std::u16string_view path)
{
    // Both separators count, so Windows paths split too. Looking at the last element alone keeps a
    // dotted folder out: "/a.b/readme" has no extension, and "x.tar.gz" gives ".gz".
    const size_t slash = path.find_last_of(u"/\\");
    const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    if (name == u"." || name == u"..") {
        return {};
    }
    const size_t dot = name.find_last_of(u'.');
    return dot == std::u16string_view::npos ? std::u16string() : std::u16string(name.substr(dot));
}

FileKind GetFileKind(std::u16string_view path, bool hasConverter)
{
    return KindOf(path, hasConverter, 0);
}

std::u16string ResolveShortcut(std::u16string_view path)
{
    // File access and text conversion may throw; turning that into an empty target lets KindOf
    // report the file as unsupported instead of failing.
    try {
        return ReadShortcut(path);
    } catch (const std::exception&) {
        platform::IgnoreError("an unreadable shortcut is one without a target");
        return {};
    }
}

std::u16string ResolveShortcutChain(std::u16string_view path)
{
    std::u16string current(path);
    // One pass more than the limit: passes 0 to 7 can follow eight links, and pass 8 lets the path
    // reached by the eighth be returned if it is no link. This matches the depth test in KindOf.
    for (int depth = 0; depth <= kShortcutDepthLimit; ++depth) {
        if (LowerCase(ExtensionOf(current)) != u".lnk") {
            return current;
        }
        current = ResolveShortcut(current);
        if (current.empty()) {
            return {};
        }
    }
    return {};
}

std::u16string GetSystemTempPath()
{
    std::error_code error;
    std::string folder = std::filesystem::temp_directory_path(error).string();
    // On an error the library returns an empty path, and back() below needs at least one
    // character.
    if (error || folder.empty()) {
        folder = "/tmp";
    }
    if (folder.back() != '/') {
        folder.push_back('/');
    }
    return Charsetkit::Utf8ToUtf16(folder);
}

std::u16string NewUuidText()
{
    std::array<uint8_t, 16> bytes{};
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked, so the rest is requested until all 16 are
    // there; an error gives an empty text.
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got <= 0) {
            return {};
        }
        filled += static_cast<size_t>(got);
    }
    // The top four bits become the version, 4, and in byte 8 the top two become binary 10. For
    // example 0xAB turns into 0x4B here, and 0xFF into 0xBF there.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    static const char16_t digits[] = u"0123456789abcdef";
    std::u16string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before these bytes give groups of 8, 4, 4, 4 and 12 digits: 32 digits and 4
        // dashes make the 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back(u'-');
        }
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

std::u16string MakeTempFileName(std::u16string_view extension)
{
    std::u16string name = NewUuidText();
    if (name.empty()) {
        // Fixed fallback when no random bytes could be had. The extension is appended as given, so
        // it must bring its own dot.
        name = u"TempFile";
    }
    return name + std::u16string(extension);
}

std::u16string MakeUniqueTempFilePath(std::u16string_view extension)
{
    std::u16string path;
    try {
        std::error_code error;
        // Without a random source every name is the same: give up after a
        // few tries rather than loop.
        for (int tries = 0; tries < 64; ++tries) {
            path = GetSystemTempPath() + MakeTempFileName(extension);
            // The error_code form reports a failed check as false instead of throwing, so the loop
            // ends with that path as well. Nothing is created here; the caller makes the file.
            if (!std::filesystem::exists(NativePath(path), error)) {
                break;
            }
        }
    } catch (const std::exception&) {
        platform::IgnoreError("the path as far as it was made is the answer");
        return path;
    }
    return path;
}

} // namespace domainset

// What kind of file the document manager is asked to open, the targets of
// Windows shortcut files and unique names for temporary files.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace domainset {

enum FileKind : int32_t {
    kFileKindPdf = 2,
    kFileKindWwf = 4,
    kFileKindTemplate = 8,
    kFileKindConvertible = 16,
    kFileKindUnsupported = 32,
};

// Shortcuts that lead to shortcuts are followed this many times; a longer
// chain (or a loop) counts as unsupported.
inline constexpr int kShortcutDepthLimit = 8;

// Each UTF-16 unit through the lower-case mapping of the global locale.
std::u16string LowerCase(std::u16string_view text);

// The extension of the path's last element, from its last "." to the end,
// the dot included; empty when the name has no "." or is "." or "..".
std::u16string ExtensionOf(std::u16string_view path);

// The kind of the file; a shortcut takes the kind of its target.
// hasConverter says whether a converter accepts the path's own extension.
FileKind GetFileKind(std::u16string_view path, bool hasConverter);

// The target of a ".lnk" file: the local path of its link information,
// else its relative path taken from the link's folder; empty when the file
// cannot be read as a shell link.
std::u16string ResolveShortcut(std::u16string_view path);
// The same for the bytes of a link file at `path` (its folder anchors a
// relative target). May raise on text that does not convert.
std::u16string ShortcutTargetOf(std::vector<uint8_t> bytes, std::u16string_view path);

// The path a shortcut finally leads to (the path itself when it is no
// shortcut); empty when the chain cannot be resolved within the limit.
std::u16string ResolveShortcutChain(std::u16string_view path);

// The system's temporary folder with its trailing separator.
std::u16string GetSystemTempPath();
// A random UUID (version 4) text followed by the extension.
std::u16string MakeTempFileName(std::u16string_view extension);
// A path in the system's temporary folder that names nothing yet.
std::u16string MakeUniqueTempFilePath(std::u16string_view extension);
// A random UUID of version 4 in its 36-character text form.
std::u16string NewUuidText();

} // namespace domainset

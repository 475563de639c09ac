/*
 * Reads a font program from disk and returns its bytes once the folder, file type, size and
 * segment layout have been accepted. The size is checked before the buffer is allocated, and the
 * layout only after the whole file is in memory. Refusals while reading end in one function that
 * throws with the path and the reason, whereas the layout check reports through its returned
 * string, where empty means valid.
 */
#include "standard-fonts/StandardFontPrograms.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "standard-fonts/StandardFontTable.h"

namespace Core {

namespace {

// The largest standard program is well under 1 MiB; anything far larger is
// not one of them and is refused before it is read.
constexpr std::uintmax_t kLargestProgram = 16u << 20;

constexpr unsigned char kSegmentMarker = 128;
constexpr unsigned char kAsciiSegment = 1;
constexpr unsigned char kBinarySegment = 2;
constexpr unsigned char kEndOfFile = 3;

[[noreturn]] void Fail(std::string_view fontName, const std::string& path, const std::string& why)
{
    std::string message = "Cannot load the Type 1 program of the standard font ";
    message.append(fontName).append(" from ").append(path).append(": ").append(why);
    message.append(". Install Debian's fonts-urw-base35 package, or set ");
    message.append(kStandardFontFolderVariable).append(" to a folder holding its .pfb files.");
    throw StandardFontError(message);
}

// Lets unique_ptr close the file on every exit, including the throw after a short read. unique_ptr
// skips its deleter for null, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

std::string FindPfbLayoutFault(std::string_view bytes)
{
    std::size_t pos = 0;
    bool first = true;
    while (true) {
        // pos never passes the end of bytes, so this unsigned subtraction cannot wrap.
        if (bytes.size() - pos < 2)
            return "the file ends without the end marker";
        if (static_cast<unsigned char>(bytes[pos]) != kSegmentMarker)
            return "a segment does not begin with byte 128";
        const auto type = static_cast<unsigned char>(bytes[pos + 1]);
        if (first && type != kAsciiSegment)
            return "the first segment is not an ASCII segment";
        // Tested before the six-byte header check because the end marker is only two bytes long
        // and carries no length.
        if (type == kEndOfFile)
            return pos + 2 == bytes.size() ? std::string() : "bytes follow the end marker";
        if (type != kAsciiSegment && type != kBinarySegment)
            return "a segment has an unknown type";
        first = false;
        if (bytes.size() - pos < 6)
            return "a segment header is cut short";
        std::uint32_t length = 0;
        // Starts at the last length byte, the most significant: bytes 16, 2, 0, 0 give 0, 0, 2,
        // then 2 * 256 + 16 = 528.
        for (int i = 3; i >= 0; --i)
            length = length << 8 | static_cast<unsigned char>(bytes[pos + 2 + i]);
        pos += 6;
        // Comparing with what remains, instead of adding length to pos first, keeps pos within the
        // file, which the subtractions at the top of the loop rely on.
        if (length > bytes.size() - pos)
            return "a segment is longer than the file";
        pos += length;
    }
}

std::string ReadStandardFontProgram(const std::string& folder, std::string_view fileName, std::string_view fontName)
{
    namespace fs = std::filesystem;
    const std::string path = (fs::path(folder) / fileName).string();
    std::error_code error;
    if (!fs::is_directory(folder, error))
        Fail(fontName, path, "the folder " + folder + " does not exist");
    const fs::file_status status = fs::status(path, error);
    if (error)
        Fail(fontName, path, error.message());
    if (!fs::is_regular_file(status))
        Fail(fontName, path, "not a regular file");
    const std::uintmax_t size = fs::file_size(path, error);
    if (error)
        Fail(fontName, path, error.message());
    if (size > kLargestProgram)
        Fail(fontName, path, "the file is too large to be a standard font program");

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        Fail(fontName, path, std::strerror(errno));
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        Fail(fontName, path, "the file could not be read whole");

    const std::string fault = FindPfbLayoutFault(bytes);
    if (!fault.empty())
        Fail(fontName, path, "not a PFB file (" + fault + ")");
    return bytes;
}

} // namespace Core

// Scratch folders and file helpers of the Word writer's tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>

namespace DocxTest {

// A fresh folder removed with the object.
class ScratchFolder {
public:
    // The process id and a random number go into the name, so test programs running at the same
    // time do not share a folder.
    ScratchFolder()
    {
        std::random_device entropy;
        path_ = std::filesystem::temp_directory_path()
            / ("docx-test-" + std::to_string(getpid()) + "-" + std::to_string(entropy()));
        std::filesystem::create_directories(path_);
    }
    // Owner rights come back first, since a test may have made the folder read-only and its
    // entries could then not be removed. Errors go into a code because a destructor must not
    // throw.
    ~ScratchFolder()
    {
        std::error_code error;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, error);
        std::filesystem::remove_all(path_, error);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// UTF-16LE bytes (after a byte-order mark) as UTF-16 code units.
inline std::u16string DecodeUtf16(const std::string& bytes)
{
    std::u16string text;
    // A single byte left at the end is ignored. The casts keep bytes from 0x80 up from being
    // sign-extended: E9 00 gives 0x00E9. Decoding starts at byte 0, so a mark still in the bytes
    // becomes the first unit.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i])
            | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

inline std::string Ascii(const std::u16string& text)
{
    std::string narrow;
    for (const char16_t c : text)
        narrow += c < 128 ? static_cast<char>(c) : '?';
    return narrow;
}

} // namespace DocxTest

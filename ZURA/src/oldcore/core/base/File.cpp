#include "base/File.h"

#include "base/Core_Strings.h"
#include "base/Resource_Paths.h"

#include <cerrno>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Common {

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

bool IsReadOnlyMode(mode_t mode)
{
    return (mode & kWriteBits) == 0;
}

// Reads until count bytes or the end of the file; false on an I/O error.
bool ReadFully(int fd, void* buffer, size_t count, int64_t offset, size_t& done)
{
    done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = pread(fd, bytes + done, count - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteFully(int fd, const void* buffer, size_t count, int64_t offset, size_t& done)
{
    done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < count) {
        const ssize_t n = pwrite(fd, bytes + done, count - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void CloseDescriptor(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// Platform file copy: the target, when another of our opens holds it, is
// not touched; its content and permission bits become the source's.
bool CopyFileContents(const std::string& sourcePath, const std::string& targetPath)
{
    const int source = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    struct stat sourceInfo {};
    if (fstat(source, &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode)) {
        CloseDescriptor(source);
        return false;
    }
    const int target = ::open(targetPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (target < 0) {
        CloseDescriptor(source);
        return false;
    }
    bool ok = flock(target, LOCK_EX | LOCK_NB) == 0 && ftruncate(target, 0) == 0;
    char chunk[65536];
    int64_t offset = 0;
    while (ok) {
        size_t got = 0;
        if (!ReadFully(source, chunk, sizeof chunk, offset, got)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        size_t written = 0;
        ok = WriteFully(target, chunk, got, offset, written);
        offset += static_cast<int64_t>(got);
    }
    if (ok)
        ok = fchmod(target, sourceInfo.st_mode & 07777) == 0;
    CloseDescriptor(source);
    CloseDescriptor(target);
    return ok;
}

void FillRandom(unsigned char* bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t n = getrandom(bytes + done, count - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done == count)
        return;
    std::random_device device;
    for (; done < count; ++done)
        bytes[done] = static_cast<unsigned char>(device());
}

// A version 4 UUID in its 36-character lowercase text form.
std::u16string NewUuidText()
{
    unsigned char bytes[16];
    FillRandom(bytes, sizeof bytes);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static const char16_t digits[] = u"0123456789abcdef";
    std::u16string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back(u'-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

} // namespace

File::File() = default;

File::~File()
{
    Close();
}

bool File::OpenHandle(const std::u16string& path, int flags, bool shared, bool truncate)
{
    m_path = path;
    Close();
    m_open = false;
    const std::string osPath = Core::WStringToUtf8(path);
    if (osPath.empty())
        return false;
    const int fd = ::open(osPath.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool writable = (flags & O_ACCMODE) != O_RDONLY;
    struct stat info {};
    const bool usable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
        && !(writable && IsReadOnlyMode(info.st_mode))
        && flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0
        && (!truncate || ftruncate(fd, 0) == 0);
    if (!usable) {
        CloseDescriptor(fd);
        return false;
    }
    m_handle = fd;
    m_writable = writable;
    m_position = 0;
    m_open = true;
    return true;
}

bool File::Open(const std::u16string& path, bool readOnly)
{
    if (readOnly)
        return OpenHandle(path, O_RDONLY, true, false);
    return OpenHandle(path, O_RDWR | O_CREAT, false, false);
}

bool File::Create(const std::u16string& path)
{
    return OpenHandle(path, O_RDWR | O_CREAT, false, true);
}

void File::Close()
{
    if (m_handle < 0)
        return;
    if (m_writable)
        fsync(m_handle);
    CloseDescriptor(m_handle);
    m_handle = -1;
    m_writable = false;
}

bool File::Read(void* buffer, int32_t count, int32_t& countRead)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    countRead = 0;
    if (buffer == nullptr || count <= 0 || !IsOpen())
        return false;
    size_t got = 0;
    const bool ok = ReadFully(m_handle, buffer, static_cast<size_t>(count), m_position, got);
    countRead = static_cast<int32_t>(got);
    m_position += static_cast<int64_t>(got);
    return ok;
}

uint32_t File::Seek(int64_t offset)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!IsOpen() || offset < 0)
        return UINT32_MAX;
    m_position = offset;
    return static_cast<uint32_t>(offset & 0xFFFFFFFF);
}

int64_t File::Tell()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_position;
}

bool File::ReadAt(void* buffer, int32_t count, int64_t offset, int32_t& countRead)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    countRead = 0;
    if (Seek(offset) == UINT32_MAX && Tell() != offset)
        return false;
    return Read(buffer, count, countRead);
}

bool File::Write(const void* buffer, int32_t count, int32_t& countWritten)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    countWritten = 0;
    if (buffer == nullptr || count < 0 || !IsOpen() || !m_writable)
        return false;
    size_t done = 0;
    const bool ok = WriteFully(m_handle, buffer, static_cast<size_t>(count), m_position, done);
    countWritten = static_cast<int32_t>(done);
    m_position += static_cast<int64_t>(done);
    return ok;
}

bool File::WriteAll(const void* buffer, int32_t count)
{
    int32_t written = 0;
    return Write(buffer, count, written) && written == count;
}

bool File::GetSize(int64_t& size)
{
    size = 0;
    struct stat info {};
    if (!IsOpen() || fstat(m_handle, &info) != 0)
        return false;
    size = static_cast<int64_t>(info.st_size);
    return true;
}

bool File::SetEndOfFile()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return IsOpen() && m_writable && ftruncate(m_handle, m_position) == 0;
}

bool File::CopyTo(const std::u16string& targetPath)
{
    const std::string source = Core::WStringToUtf8(m_path);
    const std::string target = Core::WStringToUtf8(targetPath);
    if (source.empty() || target.empty())
        return false;
    struct stat info {};
    if (stat(target.c_str(), &info) == 0 && IsReadOnlyMode(info.st_mode))
        chmod(target.c_str(), (info.st_mode & 07777) | S_IWUSR);
    std::error_code error;
    if (std::filesystem::equivalent(source, target, error))
        return true;
    return CopyFileContents(source, target);
}

bool File::CopyContentFrom(File& source)
{
    int64_t size = 0;
    if (!source.GetSize(size))
        return false;
    if (Seek(size) == UINT32_MAX || !SetEndOfFile())
        return false;
    if (Seek(0) == UINT32_MAX || source.Seek(0) == UINT32_MAX)
        return false;
    char chunk[1024];
    int64_t remaining = size;
    while (remaining > 0) {
        const auto wanted = static_cast<int32_t>(std::min<int64_t>(remaining, sizeof chunk));
        int32_t got = 0;
        // A source that ends early (it shrank under us) must not loop forever.
        if (!source.Read(chunk, wanted, got) || got == 0)
            return false;
        int32_t written = 0;
        if (!Write(chunk, got, written) || written == 0)
            return false;
        if (written < got && source.Seek(source.Tell() - (got - written)) == UINT32_MAX)
            return false;
        remaining -= written;
    }
    return true;
}

bool File::CopyRangeFrom(int64_t targetOffset, File& source, int64_t first, int64_t end)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (Seek(targetOffset) == UINT32_MAX && Tell() != targetOffset)
        return false;
    if (first == end)
        return true;
    if (first < 0 || first > end)
        return false;
    char chunk[4096];
    int64_t offset = first;
    while (true) {
        int32_t got = 0;
        // A 0-byte read before the end means the source is shorter than the
        // range: a failure, not a reason to try again.
        if (!source.ReadAt(chunk, sizeof chunk, offset, got) || got == 0)
            return false;
        if (offset + got > end)
            got = static_cast<int32_t>(end - offset);
        int32_t written = 0;
        if (!Write(chunk, got, written) || written != got)
            return false;
        offset += got;
        if (offset == end)
            return true;
    }
}

std::u16string MakeUniqueFileName(const std::u16string& extension, const std::u16string& directory)
{
    std::u16string folder = directory;
    if (folder.empty())
        folder = Core::GetResourcePath(Core::TemporaryFolderPath);
    if (folder.empty()) {
        std::error_code error;
        folder = Core::Utf8ToWString(std::filesystem::temp_directory_path(error).string());
    }
    if (folder.empty() || (folder.back() != u'/' && folder.back() != u'\\'))
        folder.push_back(u'/');
    return folder + NewUuidText() + u'.' + extension;
}

} // namespace Common

namespace Common {

namespace {

// True when the path names an existing file whose write permission bits are
// all cleared: such a file is not to be replaced.
bool IsReadOnlyFile(const std::filesystem::path& path)
{
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status))
        return false;
    using std::filesystem::perms;
    return (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
}

} // namespace

bool WriteFileReplacing(const std::u16string& target, const std::function<bool(File&)>& write)
{
    if (target.empty())
        return false;
    const std::filesystem::path targetPath(Core::WStringToUtf8(target));
    if (IsReadOnlyFile(targetPath))
        return false;
    std::u16string folder = Core::Utf8ToWString(targetPath.parent_path().string());
    if (folder.empty())
        folder = u".";
    const std::u16string temporaryPath = MakeUniqueFileName(u"tmp", folder);
    const std::filesystem::path temporary(Core::WStringToUtf8(temporaryPath));
    File output;
    if (!output.Create(temporaryPath))
        return false;
    bool written = false;
    try {
        written = write(output);
    } catch (...) {
        output.Close();
        std::filesystem::remove(temporary);
        throw;
    }
    output.Close();
    std::error_code ec;
    if (written)
        std::filesystem::rename(temporary, targetPath, ec);
    if (!written || ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace Common

/*
 * Wraps POSIX descriptors in an object that keeps its own position and hands it to pread and
 * pwrite, so reads and writes do not depend on the kernel's file offset. The ways to open a file
 * meet in OpenHandle, which checks the file, takes an advisory lock and keeps it until Close.
 * Positioned reads and range copies are built from seek, read and write, while a copy by path
 * opens descriptors of its own. Replacing a file combines these parts: a uniquely named neighbour
 * is created, filled, closed and renamed over the target.
 */
#include "base/File.h"

#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"

#include <charsetkit/Paths.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Common {

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// A write bit for owner, group or others is enough to count as writable: 0444 is read-only, 0464
// is not, whoever the calling process runs as.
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
        // The end of the file is not an error: the caller sees it as true with done below count.
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Unlike in ReadFully, a transfer of 0 bytes is a failure, since repeating it might never end.
// Even on false, done holds what was written before the error, and Write moves its position by
// that much.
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

// Opens an OS path without blocking: a FIFO opened for reading would wait
// for a writer for ever, and a device for its peer. Only a regular file is
// kept; its descriptor is switched back to blocking mode. -1 otherwise.
int OpenRegularFile(const std::string& osPath, int flags, struct stat& info)
{
    const int fd = ::open(osPath.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0)
        return -1;
    const int mode = fcntl(fd, F_GETFL);
    // The check uses the open descriptor, not the path, so it describes the very file that was
    // opened even if the name now points elsewhere.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || mode < 0 || fcntl(fd, F_SETFL, mode & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Platform file copy: the target, when another of our opens holds it, is
// not touched; its content and permission bits become the source's.
bool CopyFileContents(const std::string& sourcePath, const std::string& targetPath)
{
    struct stat sourceInfo {};
    const int source = OpenRegularFile(sourcePath, O_RDONLY, sourceInfo);
    if (source < 0)
        return false;
    struct stat targetInfo {};
    const int target = OpenRegularFile(targetPath, O_WRONLY | O_CREAT, targetInfo);
    if (target < 0) {
        CloseDescriptor(source);
        return false;
    }
    // The lock must come before ftruncate. Passing O_TRUNC to open would empty a target that
    // another open still holds, before the lock could refuse it.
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

// Where the source's next data starts at or after offset, and where that
// data ends; false when only a hole follows. A file system that cannot tell
// holes from data answers that everything is data.
bool NextDataRange(int fd, int64_t offset, int64_t size, int64_t& start, int64_t& end)
{
    const off_t data = lseek(fd, offset, SEEK_DATA);
    if (data < 0) {
        if (errno == ENXIO)
            return false;
        start = offset;
        end = size;
        return offset < size;
    }
    // SEEK_HOLE counts the end of the file as a hole, so a file without holes gives one range. The
    // minimum cuts the range at the size the caller measured, should the file have grown since.
    const off_t hole = lseek(fd, data, SEEK_HOLE);
    start = data;
    end = hole < 0 ? size : std::min<int64_t>(hole, size);
    return start < end;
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
    // Only the bytes the kernel did not deliver are filled from random_device; those before done
    // are kept.
    if (done == count)
        return;
    std::random_device device;
    for (; done < count; ++done)
        bytes[done] = static_cast<unsigned char>(device());
}

// A version 4 UUID in its 36-character lowercase text form.
std::string NewUuidText()
{
    unsigned char bytes[16];
    FillRandom(bytes, sizeof bytes);
    // Sets the version and variant bits and leaves the others random: 0xAB in byte 6 becomes 0x4B,
    // 0xFF in byte 8 becomes 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits: 32 digits and 4
        // dashes make 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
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

// The paths are stored before anything can fail, so a refused open still leaves the file's name
// behind. The previous handle is closed in any case, even when the new open then fails.
bool File::OpenHandle(const std::string& osPath, int flags, bool shared, bool truncate)
{
    osPath_ = osPath;
    // Cleared first because FromOsPath leaves its output alone on failure, and the old path would
    // otherwise survive.
    path_.clear();
    FromOsPath(osPath, path_);
    // Must precede the new open: flock conflicts between separate opens even within one process,
    // so reopening the same file for writing would be blocked by this object's own lock.
    Close();
    open_ = false;
    if (osPath.empty() || osPath.find('\0') != std::string::npos)
        return false;
    struct stat info {};
    const int fd = OpenRegularFile(osPath, flags, info);
    if (fd < 0)
        return false;
    const bool writable = (flags & O_ACCMODE) != O_RDONLY;
    // The order matters: truncation comes last, so a read-only file or one locked elsewhere is
    // refused with its content intact.
    const bool usable = !(writable && IsReadOnlyMode(info.st_mode))
        && flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0
        && (!truncate || ftruncate(fd, 0) == 0);
    if (!usable) {
        CloseDescriptor(fd);
        return false;
    }
    handle_ = fd;
    writable_ = writable;
    position_ = 0;
    open_ = true;
    return true;
}

// A wide path that cannot be converted becomes the empty OS path, which
// opens nothing; the wide path is kept as given.
bool File::Open(const std::u16string& path, bool readOnly)
{
    std::string osPath;
    const bool opened = OpenOsPath(ToOsPath(path, osPath) ? osPath : std::string(), readOnly);
    // OpenHandle derived path_ from the OS path, which is empty after a failed conversion; the
    // caller's own path replaces it.
    path_ = path;
    return opened;
}

bool File::Create(const std::u16string& path)
{
    std::string osPath;
    const bool created = CreateOsPath(ToOsPath(path, osPath) ? osPath : std::string());
    path_ = path;
    return created;
}

bool File::OpenOsPath(const std::string& osPath, bool readOnly)
{
    if (readOnly)
        return OpenHandle(osPath, O_RDONLY, true, false);
    // O_CREAT without truncation keeps the content of an existing file; writing starts over it at
    // position 0.
    return OpenHandle(osPath, O_RDWR | O_CREAT, false, false);
}

bool File::CreateOsPath(const std::string& osPath)
{
    return OpenHandle(osPath, O_RDWR | O_CREAT, false, true);
}

// Closing the descriptor also gives up its flock. A second call finds handle_ at -1 and does
// nothing, so the destructor may follow an explicit Close.
void File::Close()
{
    if (handle_ < 0)
        return;
    if (writable_)
        fsync(handle_);
    CloseDescriptor(handle_);
    handle_ = -1;
    writable_ = false;
}

bool File::Read(void* buffer, int32_t count, int32_t& countRead)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    countRead = 0;
    if (buffer == nullptr || count <= 0 || !IsOpen())
        return false;
    size_t got = 0;
    const bool ok = ReadFully(handle_, buffer, static_cast<size_t>(count), position_, got);
    countRead = static_cast<int32_t>(got);
    // Bytes read before an I/O error still count: the position moves past them although the answer
    // is false.
    position_ += static_cast<int64_t>(got);
    return ok;
}

uint32_t File::Seek(int64_t offset)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!IsOpen() || offset < 0)
        return UINT32_MAX;
    position_ = offset;
    // Above 4 GiB the answer is not the whole position: offset 4294967301 answers 5.
    return static_cast<uint32_t>(offset & 0xFFFFFFFF);
}

bool File::SeekTo(int64_t offset)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!IsOpen() || offset < 0)
        return false;
    // No check against the size: from a position past the end, Read succeeds with 0 bytes and
    // Write leaves a gap that reads as zeros.
    position_ = offset;
    return true;
}

int64_t File::Tell()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return position_;
}

// Holding the recursive mutex over both calls keeps another thread from moving the position
// between them. The position stays behind the bytes read; it is not restored.
bool File::ReadAt(void* buffer, int32_t count, int64_t offset, int32_t& countRead)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    countRead = 0;
    if (!SeekTo(offset))
        return false;
    return Read(buffer, count, countRead);
}

bool File::Write(const void* buffer, int32_t count, int32_t& countWritten)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    countWritten = 0;
    if (buffer == nullptr || count < 0 || !IsOpen() || !writable_)
        return false;
    size_t done = 0;
    const bool ok = WriteFully(handle_, buffer, static_cast<size_t>(count), position_, done);
    countWritten = static_cast<int32_t>(done);
    position_ += static_cast<int64_t>(done);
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
    if (!IsOpen() || fstat(handle_, &info) != 0)
        return false;
    size = static_cast<int64_t>(info.st_size);
    return true;
}

// Only the length changes, not the position: at position 100, a 300-byte file is cut to 100 bytes
// and a 40-byte file grows to 100 with zeros.
bool File::SetEndOfFile()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return IsOpen() && writable_ && ftruncate(handle_, position_) == 0;
}

// Works from the stored OS path, not the handle, so it can also run after Close.
bool File::CopyTo(const std::u16string& targetPath)
{
    std::string target;
    if (osPath_.empty() || !ToOsPath(targetPath, target))
        return false;
    struct stat info {};
    // Owner write permission is added so that the target can be opened for writing; the copy later
    // gives it the source's mode.
    if (stat(target.c_str(), &info) == 0 && IsReadOnlyMode(info.st_mode))
        chmod(target.c_str(), (info.st_mode & 07777) | S_IWUSR);
    std::error_code error;
    // Compares the files themselves, so a link to the same file is recognised too. Without this,
    // truncating the target would empty the source.
    if (std::filesystem::equivalent(osPath_, target, error))
        return true;
    return CopyFileContents(osPath_, target);
}

bool File::CopyContentFrom(File& source)
{
    int64_t size = 0;
    if (!source.GetSize(size) || !source.IsOpen())
        return false;
    // Emptied, then sized: what this file held before must not show through
    // the holes that the copy leaves unwritten.
    if (!SeekTo(0) || !SetEndOfFile() || !SeekTo(size) || !SetEndOfFile())
        return false;
    std::vector<char> chunk(65536);
    int64_t start = 0;
    int64_t end = 0;
    // Each round continues at the end of the last data range. With data at [0, 4096) and [65536,
    // 69632) in a 100000-byte file, two ranges are copied, and the third search finds only a hole
    // and ends the loop.
    for (int64_t offset = 0; offset < size && NextDataRange(source.handle_, offset, size, start, end); offset = end) {
        for (int64_t at = start; at < end;) {
            const auto wanted = static_cast<int32_t>(std::min<int64_t>(end - at, static_cast<int64_t>(chunk.size())));
            int32_t got = 0;
            // A source that ends early (it shrank under us) must not loop forever.
            if (!source.ReadAt(chunk.data(), wanted, at, got) || got == 0)
                return false;
            if (!SeekTo(at) || !WriteAll(chunk.data(), got))
                return false;
            at += got;
        }
    }
    // Leaves the position at the end of the copy.
    return SeekTo(size);
}

bool File::CopyRangeFrom(int64_t targetOffset, File& source, int64_t first, int64_t end)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!SeekTo(targetOffset))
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
        // Reads are always asked for in full chunks, so the last may pass the end. For [100, 5000)
        // the first read reaches 4196, and of the second only 804 bytes are kept.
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

bool ToOsPath(const std::u16string& path, std::string& osPath)
{
    // Converting into a local leaves the caller's string untouched on failure.
    std::string converted;
    if (path.empty() || path.find(u'\0') != std::u16string::npos
        || charsetkit::Utf16ToPath(path, &converted) != SL_CONV_OK)
        return false;
    osPath = std::move(converted);
    return true;
}

bool FromOsPath(const std::string& osPath, std::u16string& path)
{
    std::u16string converted;
    if (osPath.empty() || osPath.find('\0') != std::string::npos
        || charsetkit::PathToUtf16(osPath, &converted) != SL_CONV_OK)
        return false;
    path = std::move(converted);
    return true;
}

// Only builds a name; no file is created. An empty extension leaves a trailing dot.
std::string MakeUniqueOsFileName(const std::string& extension, const std::string& osDirectory)
{
    std::string folder = osDirectory;
    if (folder.empty()) {
        const std::u16string configured = Core::GetResourcePath(Core::TemporaryFolderPath);
        // A configured folder that cannot be converted gives an empty name instead of falling back
        // to the system's folder.
        if (!configured.empty() && !ToOsPath(configured, folder))
            return {};
    }
    if (folder.empty()) {
        std::error_code error;
        folder = std::filesystem::temp_directory_path(error).native();
    }
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\'))
        folder.push_back('/');
    return folder + NewUuidText() + '.' + extension;
}

std::u16string MakeUniqueFileName(const std::u16string& extension, const std::u16string& directory)
{
    std::string folder;
    std::string osExtension;
    std::u16string result;
    // Empty arguments bypass ToOsPath, which would refuse them, because both are allowed here.
    if ((!directory.empty() && !ToOsPath(directory, folder)) || (!extension.empty() && !ToOsPath(extension, osExtension)))
        return {};
    if (!FromOsPath(MakeUniqueOsFileName(osExtension, folder), result))
        return {};
    return result;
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
    // A missing target is not read-only, so new files can be written.
    if (ec || !std::filesystem::exists(status))
        return false;
    using std::filesystem::perms;
    return (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
}

} // namespace

bool WriteFileReplacing(const std::u16string& target, const std::function<bool(File&)>& write)
{
    std::string osTarget;
    if (!ToOsPath(target, osTarget))
        return false;
    const std::filesystem::path targetPath(osTarget);
    // Needed because rename asks for write permission on the folder, not on the file it replaces.
    if (IsReadOnlyFile(targetPath))
        return false;
    std::string folder = targetPath.parent_path().native();
    // A bare file name has no parent. An empty folder would send the temporary file to the
    // temporary folder, possibly on another file system, where rename cannot reach the target.
    if (folder.empty())
        folder = ".";
    const std::string temporary = MakeUniqueOsFileName("tmp", folder);
    File output;
    if (!output.CreateOsPath(temporary))
        return false;
    bool written = false;
    // An exception from the callback passes on to the caller, after the temporary file is closed
    // and removed.
    try {
        written = write(output);
    } catch (...) {
        output.Close();
        std::filesystem::remove(temporary);
        throw;
    }
    // Close calls fsync, so the new content is sent to the device before the target's name moves
    // to it.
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

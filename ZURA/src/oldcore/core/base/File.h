// Common::File: the core's only file abstraction. An OS file with its path,
// opened in one of three ways, whose reads, writes and seeks are serialised
// by a recursive mutex, plus whole-file and byte-range copies.
//
// Paths are UTF-16 and reach the OS as UTF-8, converted strictly: a path
// that is not valid UTF-16 (a lone surrogate) or that holds a NUL names no
// file and is refused, never turned into another name. Files the core
// names itself from folders the OS gives (temporary files) are opened by
// their OS path, the bytes as they are. Windows share modes are
// emulated with advisory flock() locks between the system's own opens: a
// read-only open shares reading with other read-only opens; a read-write
// open or a create holds the file alone. A file whose write permission
// bits are all cleared is "read-only" and cannot be opened for writing.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace Common {

class File {
public:
    File();
    virtual ~File();

    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Only regular files open: a pipe, a device or a folder is refused at
    // once, without waiting for a peer.
    // Read-only: an existing file, reading, shared with other readers.
    // Otherwise the file is opened or created for reading and writing.
    bool Open(const std::u16string& path, bool readOnly);
    bool Open(const std::u16string& path) { return Open(path, true); }
    // Creates or truncates the file for reading and writing, not shared.
    bool Create(const std::u16string& path);
    // The same with the path as the OS takes it (bytes, any encoding).
    bool OpenOsPath(const std::string& osPath, bool readOnly);
    bool CreateOsPath(const std::string& osPath);
    // Flushes written data to the device and closes the file.
    void Close();

    bool IsOpen() const { return handle_ >= 0; }
    // True once an open or create succeeded; Close does not clear it.
    bool WasOpened() const { return open_; }
    const std::u16string& GetPath() const { return path_; }

    // One read at the current position; false for a null buffer, a count of
    // 0 or a closed file. At the end of the file it succeeds with 0 bytes.
    bool Read(void* buffer, int32_t count, int32_t& countRead);
    // Moves to the offset from the start; answers the low 32 bits of the new
    // position, 0xFFFFFFFF on failure.
    uint32_t Seek(int64_t offset);
    // Seek that answers success: a position whose low 32 bits are all set
    // (4 GiB - 1) is a position like any other.
    bool SeekTo(int64_t offset);
    int64_t Tell();
    // Seek and read as one step.
    bool ReadAt(void* buffer, int32_t count, int64_t offset, int32_t& countRead);
    // False for a null buffer, a negative count or a closed file.
    bool Write(const void* buffer, int32_t count, int32_t& countWritten);
    bool WriteAll(const void* buffer, int32_t count);

    bool GetSize(int64_t& size);
    // Ends the file at the current position (truncating or extending it).
    bool SetEndOfFile();

    // Copies this file's path to the target, overwriting it even when it is
    // read-only; copying a file onto itself does nothing and succeeds.
    bool CopyTo(const std::u16string& targetPath);
    // Makes this file a byte copy of the source. The caller owns both files
    // for the duration; no mutex is taken. Holes of a sparse source are not
    // read: they stay holes, which read as the zeros they stand for.
    bool CopyContentFrom(File& source);
    // Copies the source bytes [first, end) to this file at targetOffset.
    bool CopyRangeFrom(int64_t targetOffset, File& source, int64_t first, int64_t end);

    std::recursive_mutex& GetMutex() { return mutex_; }

private:
    bool OpenHandle(const std::string& osPath, int flags, bool shared, bool truncate);

    bool open_ = false;
    int handle_ = -1;
    bool writable_ = false;
    int64_t position_ = 0;
    std::recursive_mutex mutex_;
    std::u16string path_;
    std::string osPath_;
};

// The OS form of a wide path: UTF-8, with the escapes U+DC80..U+DCFF turned
// back into the bytes of a name that is not UTF-8. False for a path that is
// empty, holds a NUL or another lone surrogate.
bool ToOsPath(const std::u16string& path, std::string& osPath);
// The wide form of an OS path, every byte kept (bytes that are not UTF-8
// become escapes): false when it is empty or holds a NUL.
bool FromOsPath(const std::string& osPath, std::u16string& path);

// directory + "/" + a random (version 4) UUID + "." + extension. An empty
// directory stands for the core's temporary folder (the second resource
// path), or the system's temporary folder when the core was given none.
// Empty when the folder has no wide form.
std::u16string MakeUniqueFileName(const std::u16string& extension, const std::u16string& directory);
// The same over OS paths, for folders whose names need not be UTF-8.
std::string MakeUniqueOsFileName(const std::string& extension, const std::string& osDirectory);

// Writes a file so that its target is never left half-written: `write`
// fills a new temporary file in the target's folder, which then replaces
// the target. When `write` answers false, or anything fails, the temporary
// file is removed and an existing target stays as it was. A target whose
// write permission bits are all cleared is refused.
bool WriteFileReplacing(const std::u16string& target, const std::function<bool(File&)>& write);

} // namespace Common

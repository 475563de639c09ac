/*
 * Keeps a parsed settings tree in step with its file and replaces that file as a whole. Exists and
 * Tree go through Refresh, which compares the file's stamp with the one kept and calls Load when
 * they differ. Modify takes the folder lock before it refreshes, changes a copy of the tree, and
 * keeps the copy once the file is written. Trouble in reading is stored as a state with its reason
 * and thrown by the public calls, while trouble in writing is thrown where it happens.
 */
#include "SettingsFile.h"

#include "StoreErrors.h"

#include <services/Xdg.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings_store {
namespace {

FileStamp StampOf(const struct stat& info)
{
    FileStamp stamp;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim;
    // The change time moves on even when a program sets the modified time back after an edit of
    // the same size.
    stamp.changed = info.st_ctim;
    return stamp;
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Call this straight after the failed call, before another one can overwrite errno.
std::string ErrnoText()
{
    return std::strerror(errno);
}

// Owns the descriptor. Copies are barred because a second owner would close the same number again,
// perhaps after it was given to another file.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; false when close reports a failed write.
    bool Close()
    {
        const int fd = fd_;
        // Cleared before closing so that the destructor does not close it a second time, even when
        // close fails.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// The folder, opened and locked against writers of other processes. Writers
// of this process are kept apart by the store's mutex before they get here.
class FolderLock {
public:
    // The lock is on the folder because saving renames a new file over the old one, and a lock on
    // the replaced file would not hold back a process that opens the new one. It ends when fd_
    // closes.
    explicit FolderLock(const std::string& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_.get() < 0) {
            ThrowStoreError(slsettings::kStatusWriteFailed, "Cannot open the settings folder: " + ErrnoText());
        }
        while (::flock(fd_.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                ThrowStoreError(slsettings::kStatusWriteFailed, "Cannot lock the settings folder: " + ErrnoText());
            }
        }
    }
    int fd() const { return fd_.get(); }

private:
    FileDescriptor fd_;
};

void WriteAll(int fd, const std::string& bytes)
{
    // A write may take only part of the bytes: if 6 of 10 go out, the next round asks for the 4
    // left.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ThrowStoreError(slsettings::kStatusWriteFailed, "Cannot write the settings file: " + ErrnoText());
        }
        done += static_cast<size_t>(n);
    }
}

void SyncFolder(int folderFd)
{
    // EINVAL means the file system cannot sync a folder, which is accepted.
    if (::fsync(folderFd) != 0 && errno != EINVAL) {
        ThrowStoreError(slsettings::kStatusWriteFailed, "Cannot sync the settings folder: " + ErrnoText());
    }
}

// Writes `bytes` to a new file beside `path` (mode 0600), makes it durable
// and renames it over `path`; the temporary file is removed on failure.
FileStamp WriteReplacing(int folderFd, const std::string& path, const std::string& bytes)
{
    // The temporary file sits in the same folder because rename replaces a file in one step only
    // within one file system. mkostemp puts the final name into this string, which rename and
    // unlink then use.
    std::string temporary = path + ".XXXXXX";
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) {
        ThrowStoreError(slsettings::kStatusWriteFailed, "Cannot create a settings file: " + ErrnoText());
    }
    try {
        WriteAll(file.get(), bytes);
        // The bytes must be on disk before the rename, or a crash could leave the settings name on
        // an incomplete file.
        if (::fsync(file.get()) != 0) {
            ThrowStoreError(slsettings::kStatusWriteFailed, "Cannot sync the settings file: " + ErrnoText());
        }
        if (::rename(temporary.c_str(), path.c_str()) != 0) {
            ThrowStoreError(slsettings::kStatusWriteFailed, "Cannot replace the settings file: " + ErrnoText());
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // Taken after the rename, which changes the file's change time.
    struct stat info {};
    ::fstat(file.get(), &info);
    file.Close();
    // The rename is an entry in the folder, so the folder needs its own sync to make it last.
    SyncFolder(folderFd);
    return StampOf(info);
}

} // namespace

bool FileStamp::operator==(const FileStamp& other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
        SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

SettingsFile::SettingsFile(std::string path, bool writable) : path_(std::move(path)), writable_(writable)
{
    const size_t slash = path_.find_last_of('/');
    folder_ = slash == std::string::npos ? std::string(".") : path_.substr(0, slash);
}

bool SettingsFile::Exists()
{
    Refresh();
    if (state_ == State::Unreadable) {
        ThrowUnreadable();
    }
    return state_ == State::Loaded;
}

const Json& SettingsFile::Tree()
{
    // Called for its effects: it refreshes the tree and throws when the file is unreadable. The
    // reference returned below shows later changes to tree_ as well.
    Exists();
    return tree_;
}

void SettingsFile::Modify(const Modification& modification)
{
    if (!writable_) {
        ThrowStoreError(slsettings::kStatusReadOnly, "The machine-wide settings are read-only.");
    }
    if (!xdg::EnsurePrivateDirectory(folder_)) {
        ThrowStoreError(slsettings::kStatusWriteFailed, "Cannot make the settings folder: " + ErrnoText());
    }
    // Locking comes before Refresh; otherwise another process could save in between and its change
    // would be overwritten.
    FolderLock lock(folder_);
    Refresh();
    // An unreadable file has an empty tree_ here, so going on would replace the user's content
    // with almost nothing.
    if (state_ == State::Unreadable) {
        ThrowUnreadable();
    }
    // The modification works on a copy, so tree_ is untouched if it or the write throws.
    Json changed = tree_;
    switch (modification(changed, state_ == State::Loaded)) {
    case Change::None:
        return;
    case Change::Remove:
        // A file already gone is as good as removed.
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
            ThrowStoreError(slsettings::kStatusWriteFailed, "Cannot remove the settings file: " + ErrnoText());
        }
        SyncFolder(lock.fd());
        state_ = State::Missing;
        stamped_ = false;
        tree_ = Json::object();
        return;
    case Change::Write:
        // Keeping the new file's stamp lets the next Refresh skip reading back what was just
        // written.
        stamp_ = WriteReplacing(lock.fd(), path_, SerializeSettings(changed));
        stamped_ = true;
        state_ = State::Loaded;
        tree_ = std::move(changed);
        return;
    }
}

void SettingsFile::Refresh()
{
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
        // ENOTDIR means a parent in the path is not a folder, so there can be no settings file
        // either.
        if (errno == ENOENT || errno == ENOTDIR) {
            state_ = State::Missing;
            stamped_ = false;
            tree_ = Json::object();
        } else {
            SetUnreadable(ErrnoText());
        }
        return;
    }
    // Content that failed to parse is also remembered by its stamp and is not parsed again until
    // the file changes.
    const bool known = state_ == State::Loaded || state_ == State::Unreadable;
    if (known && stamped_ && StampOf(info) == stamp_) {
        return;
    }
    Load();
}

void SettingsFile::Load()
{
    FileDescriptor file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0) {
        SetUnreadable(ErrnoText());
        return;
    }
    // The stamp comes from the open descriptor, so it belongs to the file being read even if the
    // path was replaced since Refresh looked.
    stamp_ = StampOf(info);
    stamped_ = true;
    if (!S_ISREG(info.st_mode)) {
        SetUnreadable("it is not a regular file");
        return;
    }
    // Checked before the buffer is allocated, so the file's size cannot demand more memory than
    // the limit.
    if (static_cast<uint64_t>(info.st_size) > kMaxFileBytes) {
        SetUnreadable("the file is larger than a settings file can be");
        return;
    }
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            SetUnreadable(ErrnoText());
            return;
        }
        // The file became shorter after fstat; the resize below cuts off the unfilled zeros.
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    Json tree;
    std::string reason;
    if (!ParseSettings(bytes, tree, reason)) {
        SetUnreadable(reason);
        return;
    }
    tree_ = std::move(tree);
    state_ = State::Loaded;
}

void SettingsFile::SetUnreadable(const std::string& reason)
{
    state_ = State::Unreadable;
    reason_ = reason;
    // Emptied so that values from an earlier good read do not linger.
    tree_ = Json::object();
}

void SettingsFile::ThrowUnreadable() const
{
    ThrowStoreError(slsettings::kStatusUnreadable,
        "The settings file " + path_ + " cannot be read (" + reason_ + "); it is left as it is.");
}

} // namespace settings_store

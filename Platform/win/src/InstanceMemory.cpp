#include "win/InstanceMemory.h"

#include "win/WinException.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace WinCommon {
namespace {

// Closes a descriptor when the scope ends.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// The size the object has, after the owner and mode checks.
off_t CheckedSize(int fd, const std::string& name)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        WINCOMMON_THROW_SYSTEM(errno, "Cannot inspect the instance record \"" + name + "\"");
    }
    if (status.st_uid != ::geteuid()) {
        WINCOMMON_THROW("The instance record \"" + name + "\" belongs to another user.");
    }
    if ((status.st_mode & 077) != 0) {
        WINCOMMON_THROW("The instance record \"" + name + "\" is open to other users.");
    }
    return status.st_size;
}

// True when `name` still names the object open on `fd`.
bool NamesObject(const std::string& name, int fd)
{
    Descriptor named;
    named.fd = ::shm_open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    struct stat open {};
    struct stat linked {};
    return named.fd >= 0 && ::fstat(fd, &open) == 0 && ::fstat(named.fd, &linked) == 0 && open.st_dev == linked.st_dev
        && open.st_ino == linked.st_ino;
}

// Rounds of opening an object that others remove or replace meanwhile.
constexpr int kOpenRounds = 16;

} // namespace

InstanceMemory::InstanceMemory(const std::string& name, bool mayReplace) : name_(name)
{
    // Every user holds a shared lock on the object while it maps it, so
    // that the last one to go (the one that can take the exclusive lock)
    // removes the name, and an owner that finds no user removes what an
    // ended run left.
    for (int round = 0; round < kOpenRounds; ++round) {
        Descriptor object;
        object.fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (object.fd < 0) {
            WINCOMMON_THROW_SYSTEM(errno, "Cannot open the instance record \"" + name + "\"");
        }
        off_t size = CheckedSize(object.fd, name);
        const bool alone = ::flock(object.fd, LOCK_EX | LOCK_NB) == 0;
        if (alone && mayReplace && size != 0) {
            // Nobody uses it: a run that ended without removing it left it,
            // with its record and started flag.
            if (NamesObject(name, object.fd)) {
                ::shm_unlink(name.c_str());
            }
            continue;
        }
        // A new object is zero-filled when it grows: the started word is
        // clear. Sized before other users may take their shared locks.
        if (alone && size == 0 && ::ftruncate(object.fd, static_cast<off_t>(kSize)) != 0) {
            WINCOMMON_THROW_SYSTEM(errno, "Cannot size the instance record \"" + name + "\"");
        }
        while (::flock(object.fd, LOCK_SH) != 0) {
            if (errno != EINTR) {
                WINCOMMON_THROW_SYSTEM(errno, "Cannot lock the instance record \"" + name + "\"");
            }
        }
        // The last user of the object may have removed it while we waited.
        if (!NamesObject(name, object.fd)) {
            continue;
        }
        size = CheckedSize(object.fd, name);
        if (size != 0 && size != static_cast<off_t>(kSize)) {
            if (!mayReplace) {
                WINCOMMON_THROW("The instance record \"" + name + "\" has the wrong size (" + std::to_string(size)
                    + " bytes).");
            }
            // Another process that still maps the old object keeps its own
            // copy; new readers find the new one.
            ::shm_unlink(name.c_str());
            continue;
        }
        if (size == 0 && ::ftruncate(object.fd, static_cast<off_t>(kSize)) != 0) {
            WINCOMMON_THROW_SYSTEM(errno, "Cannot size the instance record \"" + name + "\"");
        }
        base_ = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, object.fd, 0);
        if (base_ == MAP_FAILED) {
            base_ = nullptr;
            WINCOMMON_THROW_SYSTEM(errno, "Cannot map the instance record \"" + name + "\"");
        }
        fd_ = object.fd;
        object.fd = -1;
        return;
    }
    WINCOMMON_THROW("The instance record \"" + name + "\" was replaced while it was opened, again and again.");
}

InstanceMemory::~InstanceMemory()
{
    if (base_ != nullptr) {
        ::munmap(base_, kSize);
    }
    if (fd_ < 0) {
        return;
    }
    // The last user removes the name, unless it names a newer object.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 && NamesObject(name_, fd_)) {
        ::shm_unlink(name_.c_str());
    }
    ::close(fd_);
}

} // namespace WinCommon

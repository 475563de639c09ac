#include "win/InstanceMemory.h"

#include "win/WinException.h"

#include <fcntl.h>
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

} // namespace

InstanceMemory::InstanceMemory(const std::string& name, bool mayReplace) : name_(name)
{
    Descriptor object;
    object.fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (object.fd < 0) {
        WINCOMMON_THROW_SYSTEM(errno, "Cannot open the instance record \"" + name + "\"");
    }
    off_t size = CheckedSize(object.fd, name);
    if (size != 0 && size != static_cast<off_t>(kSize)) {
        if (!mayReplace) {
            WINCOMMON_THROW("The instance record \"" + name + "\" has the wrong size (" + std::to_string(size)
                + " bytes).");
        }
        // Another process that still maps the old object keeps its own copy;
        // new readers find the new one.
        ::shm_unlink(name.c_str());
        ::close(object.fd);
        object.fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (object.fd < 0) {
            WINCOMMON_THROW_SYSTEM(errno, "Cannot replace the instance record \"" + name + "\"");
        }
        size = CheckedSize(object.fd, name);
    }
    // A new object is zero-filled when it grows: the started word is clear.
    if (size == 0 && ::ftruncate(object.fd, static_cast<off_t>(kSize)) != 0) {
        WINCOMMON_THROW_SYSTEM(errno, "Cannot size the instance record \"" + name + "\"");
    }
    base_ = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, object.fd, 0);
    if (base_ == MAP_FAILED) {
        base_ = nullptr;
        WINCOMMON_THROW_SYSTEM(errno, "Cannot map the instance record \"" + name + "\"");
    }
}

InstanceMemory::~InstanceMemory()
{
    if (base_ != nullptr) {
        ::munmap(base_, kSize);
    }
}

} // namespace WinCommon

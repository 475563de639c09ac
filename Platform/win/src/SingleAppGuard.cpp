#include "win/SingleAppGuard.h"

#include "win/InstanceFolder.h"
#include "win/WinException.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace WinCommon {
namespace {

// Rounds of taking a lock file that others remove meanwhile.
constexpr int kLockRounds = 16;

// The word is in memory shared between processes: no private futex.
long Futex(uint32_t* word, int operation, uint32_t value, const timespec* timeout)
{
    return ::syscall(SYS_futex, word, operation, value, timeout, nullptr, 0);
}

} // namespace

SingleAppGuard::SingleAppGuard(const std::string& folder, const std::u16string& instanceName)
    : folder_(folder), lockPath_(InstanceLockPath(folder, instanceName))
{
    // The owner removes the lock file when it ends: a lock taken on a file
    // that was removed meanwhile (by the owner before us) is taken again on
    // the file the path names now.
    for (int round = 0;; ++round) {
        lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lockFd_ < 0 && errno == ENOENT && round < kLockRounds) {
            // The folder went with the last program that used it.
            ::mkdir(folder_.c_str(), 0700);
            continue;
        }
        if (lockFd_ < 0) {
            WINCOMMON_THROW_SYSTEM(errno, "Cannot open the instance lock \"" + lockPath_ + "\"");
        }
        struct stat status {};
        if (::fstat(lockFd_, &status) != 0 || status.st_uid != ::geteuid() || !S_ISREG(status.st_mode)) {
            ::close(lockFd_);
            lockFd_ = -1;
            WINCOMMON_THROW("The instance lock \"" + lockPath_ + "\" is not the user's own file.");
        }
        if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(lockFd_);
            lockFd_ = -1;
            if (error != EWOULDBLOCK) {
                WINCOMMON_THROW_SYSTEM(error, "Cannot lock \"" + lockPath_ + "\"");
            }
            existed_ = true;
            break;
        }
        struct stat named {};
        if (::lstat(lockPath_.c_str(), &named) == 0 && named.st_dev == status.st_dev && named.st_ino == status.st_ino) {
            break;
        }
        ::close(lockFd_);
        lockFd_ = -1;
        if (round >= kLockRounds) {
            WINCOMMON_THROW("The instance lock \"" + lockPath_
                + "\" was replaced while it was taken, again and again.");
        }
    }
    if (!existed_) {
        // Whoever listens on the instance's socket holds its name: a socket
        // file found by a new owner was left by one that ended abruptly.
        const std::string socket = InstanceSocketPath(folder, instanceName);
        struct stat status {};
        if (::lstat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == ::geteuid()) {
            ::unlink(socket.c_str());
        }
    }
    try {
        memory_ = std::make_unique<InstanceMemory>(InstanceMemoryName(folder, instanceName), !existed_);
    } catch (...) {
        if (lockFd_ >= 0) {
            ::unlink(lockPath_.c_str());
            ::close(lockFd_);
        }
        throw;
    }
}

SingleAppGuard::~SingleAppGuard()
{
    if (lockFd_ < 0) {
        return;
    }
    // The owner takes the instance's memory with it, while it still holds
    // the name: a process that opened the object before keeps its copy
    // (its flag set, its peer gone), and the next owner makes a new one.
    if (memory_) {
        ::shm_unlink(memory_->Name().c_str());
    }
    // The lock file goes too, while it is held: a later guard that opened
    // it meanwhile sees that and opens the path again.
    ::unlink(lockPath_.c_str());
    ::close(lockFd_);
}

SingleAppGuard::WaitResult SingleAppGuard::Wait(std::chrono::milliseconds timeout) const
{
    uint32_t* word = memory_->StartedWord();
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const auto start = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    const auto deadline = start + timeout;
    for (;;) {
        if (__atomic_load_n(word, __ATOMIC_ACQUIRE) != 0) {
            return WaitResult::Signalled;
        }
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const auto current = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
        if (current >= deadline) {
            return WaitResult::TimedOut;
        }
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - current);
        const timespec relative{
            static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
        if (Futex(word, FUTEX_WAIT, 0, &relative) != 0 && errno != EAGAIN && errno != EINTR && errno != ETIMEDOUT) {
            return WaitResult::Failed;
        }
    }
}

void SingleAppGuard::Started()
{
    uint32_t* word = memory_->StartedWord();
    __atomic_store_n(word, 1u, __ATOMIC_RELEASE);
    if (Futex(word, FUTEX_WAKE, INT_MAX, nullptr) < 0) {
        WINCOMMON_THROW_SYSTEM(errno, "Cannot wake the instance's waiters");
    }
}

void SingleAppGuard::Reset()
{
    __atomic_store_n(memory_->StartedWord(), 0u, __ATOMIC_RELEASE);
}

} // namespace WinCommon

// The single-instance guard of an application instance. The instance name
// is owned through a lock file in the user's instance folder, held with
// flock for the life of the guard (a crash releases it): whoever cannot take
// the lock knows that another instance exists. The "started" flag is the
// first word of the instance's shared memory: the owner keeps it clear while
// it starts and sets it when it is ready; a later process waits on it.
#pragma once
#include "win/InstanceMemory.h"

#include <chrono>
#include <memory>
#include <string>

namespace WinCommon {

class SingleAppGuard {
public:
    enum class WaitResult { Signalled, TimedOut, Failed };

    // `folder` is the product's instance folder (InstanceFolder). A new
    // owner removes what an instance of the name that ended abruptly left:
    // its socket file and its shared memory, when nobody uses it. Throws
    // Exception or WinException when the lock file or the shared memory
    // cannot be made or is not the user's own.
    SingleAppGuard(const std::string& folder, const std::u16string& instanceName);
    // The owner removes the instance's shared memory and its lock file and
    // gives up the name.
    ~SingleAppGuard();
    SingleAppGuard(const SingleAppGuard&) = delete;
    SingleAppGuard& operator=(const SingleAppGuard&) = delete;

    // True when another guard (of any process) held the name first.
    bool AlreadyExists() const { return existed_; }

    // Waits until the flag is set, at most `timeout`.
    WaitResult Wait(std::chrono::milliseconds timeout) const;
    // Sets the flag and wakes every waiter; later waits return at once.
    void Started();
    // Clears the flag.
    void Reset();

private:
    std::string folder_;
    std::string lockPath_;
    int lockFd_ = -1;
    bool existed_ = false;
    std::unique_ptr<InstanceMemory> memory_;
};

} // namespace WinCommon

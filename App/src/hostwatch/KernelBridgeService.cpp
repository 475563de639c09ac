/*
 * Answers framed requests from processes of its own user in a single-threaded epoll loop. Open
 * prepares the socket, the signals and the loop, and must return true before Run is called. Run
 * hands each ready descriptor to Accept, Serve or ProcessEnded; Serve cuts the input into frames,
 * and AnswerRequest turns each into a reply that Answer sends. Registered windows and shared
 * memory are tied to the client's process, not to its connection. ProcessTable keeps a counted
 * pidfd for each such process, and when that process ends its windows and sections are dropped.
 */
#include "KernelBridgeService.h"

#include "PreviewerSwitch.h"

#include <hostwatch/KernelBridge.h>
#include <win/InstanceFolder.h>
#include <win/WinException.h>
#include <support-proxy/LoggerClient.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <cstring>
#include <vector>

namespace Hostwatch {

// `input` keeps received bytes until they make up whole frames. `pid` comes from the kernel when
// the client is accepted and serves as the owner of what the client registers.
struct KernelBridgeServer::Connection {
    int fd = -1;
    pid_t pid = 0;
    std::vector<uint8_t> input;
};

namespace {

// A pidfd stands for the process itself, so a later process with the same number is not mistaken
// for it. Returns -1 with errno on failure.
int OpenPidfd(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// A process that has ended makes its pidfd readable.
bool ProcessLives(int pidfd)
{
    // poll skips a negative descriptor and returns 0, which would read as a living process below.
    if (pidfd < 0) {
        return false;
    }
    pollfd entry{pidfd, POLLIN, 0};
    // The zero timeout makes this a plain question: 0 means nothing to read, so the process still
    // runs. An error from poll counts as ended.
    return ::poll(&entry, 1, 0) == 0;
}

} // namespace

// Several errors share a code (ENOMEM, ENOSPC and EFBIG all give 8), so the mapping cannot be
// reversed. Unlisted errors become 31.
uint32_t Win32FromErrno(int error)
{
    switch (error) {
    case 0: return 0;
    case ENOENT: return 2;
    case EACCES:
    case EPERM: return 5;
    case ENOMEM:
    case ENOSPC:
    case EFBIG: return 8;
    case EINVAL: return 87;
    case EEXIST: return 183;
    case ENAMETOOLONG: return 206;
    case EMFILE:
    case ENFILE: return 4; // too many open files
    default: return 31;
    }
}

ProcessTable::~ProcessTable()
{
    for (auto& [pid, process] : processes_) {
        ::close(process.pidfd);
    }
}

// Opens one pidfd per process and counts further holds on it; each success needs one Release. On
// failure errno still holds the reason from pidfd_open, which Register and MakeSection turn into a
// result.
bool ProcessTable::Hold(pid_t pid)
{
    const auto found = processes_.find(pid);
    if (found != processes_.end()) {
        ++found->second.holds;
        return true;
    }
    const int pidfd = OpenPidfd(pid);
    if (pidfd < 0) {
        return false;
    }
    processes_.emplace(pid, Process{pidfd, 1});
    if (watch) {
        watch(pidfd, true);
    }
    return true;
}

void ProcessTable::Release(pid_t pid)
{
    const auto found = processes_.find(pid);
    // The count drops only when the process is known: from 2 to 1 nothing more happens, from 1 to
    // 0 the pidfd is given up. An unknown process is ignored.
    if (found == processes_.end() || --found->second.holds != 0) {
        return;
    }
    // The watch must end before the close, because epoll_ctl needs the descriptor to be open
    // still.
    if (watch) {
        watch(found->second.pidfd, false);
    }
    ::close(found->second.pidfd);
    processes_.erase(found);
}

// A process that nobody holds counts as ended.
bool ProcessTable::Lives(pid_t pid) const
{
    const auto found = processes_.find(pid);
    return found != processes_.end() && ProcessLives(found->second.pidfd);
}

// Drops the process whatever its count. A Release that comes afterwards finds nothing and does no
// harm to the count.
void ProcessTable::Forget(pid_t pid)
{
    const auto found = processes_.find(pid);
    if (found == processes_.end()) {
        return;
    }
    if (watch) {
        watch(found->second.pidfd, false);
    }
    ::close(found->second.pidfd);
    processes_.erase(found);
}

// Searches the whole table; 0 means that the descriptor belongs to no held process, and
// ProcessEnded relies on that.
pid_t ProcessTable::ProcessOf(int fd) const
{
    for (const auto& [pid, process] : processes_) {
        if (process.pidfd == fd) {
            return pid;
        }
    }
    return 0;
}

// Gives back the one hold that each registered window has on its owner, so the process table must
// outlive the registry.
SdiDocumentRegistry::~SdiDocumentRegistry()
{
    for (auto& [window, entry] : windows_) {
        processes_.Release(entry.owner);
    }
}

// Three maps describe the same windows and must change together: paths_ from path to window,
// windows_ from window to entry, and windowsOf_ from process to its windows. The entry in windows_
// goes last, because the other steps still read it.
void SdiDocumentRegistry::Remove(std::map<uint32_t, Entry>::iterator entry)
{
    paths_.erase(entry->second.path);
    const auto owned = windowsOf_.find(entry->second.owner);
    if (owned != windowsOf_.end()) {
        owned->second.erase(entry->first);
        if (owned->second.empty()) {
            windowsOf_.erase(owned);
        }
    }
    processes_.Release(entry->second.owner);
    windows_.erase(entry);
}

// Moves a window to another process. The caller must already have a hold on the new owner; this
// only gives back the hold on the old one. Owner 0 marks a new entry, which has none to give back.
void SdiDocumentRegistry::SetOwner(uint32_t window, Entry& entry, pid_t owner)
{
    if (entry.owner != 0) {
        const auto owned = windowsOf_.find(entry.owner);
        if (owned != windowsOf_.end()) {
            owned->second.erase(window);
            if (owned->second.empty()) {
                windowsOf_.erase(owned);
            }
        }
        processes_.Release(entry.owner);
    }
    entry.owner = owner;
    windowsOf_[owner].insert(window);
}

// Keeps one path per window and one window per path, and the first holder of a path wins. If
// window 5 holds "a" and window 7 holds "b", registering 7 for "a" leaves 5 in place, removes 7
// from the registry and still returns kOk.
int32_t SdiDocumentRegistry::Register(uint64_t hwnd, const std::optional<std::u16string>& path, pid_t owner)
{
    if (hwnd == 0 || owner <= 0) {
        return kInvalidArg;
    }
    // Only the low 32 bits identify a window, so 0x100000005 and 5 are the same key.
    const auto window = static_cast<uint32_t>(hwnd);
    std::u16string document = path.value_or(std::u16string());
    // The path ends at its first null unit; without one, find returns npos and the whole text
    // stays. A missing path becomes the empty one, which Find does not accept.
    document = document.substr(0, document.find(u'\0'));
    const auto holder = paths_.find(document);
    const bool heldByOther = holder != paths_.end() && holder->second != window;
    auto entry = windows_.find(window);
    const auto owned = windowsOf_.find(owner);
    const size_t ownedCount = owned == windowsOf_.end() ? 0 : owned->second.size();
    // Nothing more for a process at its bound, or when the registry is full.
    constexpr uint32_t kQuotaExceeded = 1816; // ERROR_NOT_ENOUGH_QUOTA
    if (entry == windows_.end()) {
        if (heldByOther) {
            return kOk;
        }
        // The bounds apply to new windows only; a window already registered can still change its
        // path when they are reached.
        if (ownedCount >= kMaxWindowsPerProcess || windows_.size() >= kMaxWindows) {
            return HresultFromWin32(kQuotaExceeded);
        }
        // Taken before the maps change, so a failure leaves the registry as it was and errno still
        // tells why.
        if (!processes_.Hold(owner)) {
            return HresultFromWin32(Win32FromErrno(errno));
        }
        // Starts with owner 0, so that SetOwner does not release a hold that was never taken.
        entry = windows_.emplace(window, Entry{document, 0}).first;
        SetOwner(window, entry->second, owner);
        paths_[document] = window;
        return kOk;
    }
    if (heldByOther) {
        Remove(entry);
        return kOk;
    }
    // The old path goes first. If the window registers the same path again, the line after next
    // puts it straight back.
    paths_.erase(entry->second.path);
    entry->second.path = document;
    paths_[document] = window;
    // The window now belongs to the process that registered it last, when
    // that one has room for it.
    if (entry->second.owner != owner && ownedCount < kMaxWindowsPerProcess && processes_.Hold(owner)) {
        // The hold was taken in the condition above. When the new process has no room or cannot be
        // held, the window keeps its former owner, though its path has changed and the result is
        // kOk.
        SetOwner(window, entry->second, owner);
    }
    return kOk;
}

int32_t SdiDocumentRegistry::Unregister(uint64_t hwnd)
{
    const auto entry = windows_.find(static_cast<uint32_t>(hwnd));
    if (entry == windows_.end()) {
        return kNotFound;
    }
    Remove(entry);
    return kOk;
}

int32_t SdiDocumentRegistry::Find(const std::optional<std::u16string>& path, uint64_t& window)
{
    window = 0;
    if (!path || path->empty()) {
        return kInvalidArg;
    }
    const auto holder = paths_.find(*path);
    if (holder == paths_.end()) {
        return kNotFound;
    }
    const auto entry = windows_.find(holder->second);
    // The owner's end may still be waiting in the event loop, so it is checked here as well. Key
    // 0, which a handle with only high bits leaves behind, is never reported. The stale entry is
    // removed on the spot.
    if (entry == windows_.end() || entry->first == 0 || !processes_.Lives(entry->second.owner)) {
        if (entry != windows_.end()) {
            Remove(entry);
        } else {
            paths_.erase(holder);
        }
        return kNotFound;
    }
    // Sign-extended from 32 bits, as a window handle travels.
    window = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(entry->first)));
    // Handle 0x80000001 goes out as 0xFFFFFFFF80000001, while 0x00010002 stays as it is.
    return kOk;
}

void SdiDocumentRegistry::ProcessEnded(pid_t owner)
{
    const auto owned = windowsOf_.find(owner);
    if (owned == windowsOf_.end()) {
        return;
    }
    // A copy, because Remove takes windows out of the original set and destroys it with the last
    // one.
    const std::set<uint32_t> windows = owned->second;
    for (const uint32_t window : windows) {
        const auto entry = windows_.find(window);
        if (entry != windows_.end()) {
            Remove(entry);
        }
    }
}

// One hold was taken per object, so one is given back per object. The shared memory itself is not
// unlinked here and stays after the service stops.
SectionHolders::~SectionHolders()
{
    for (auto& [pid, objects] : objectsOf_) {
        for (size_t count = objects.size(); count > 0; --count) {
            processes_.Release(pid);
        }
    }
}

// An object the process already holds adds nothing, so a process at its bound can still ask for it
// again.
bool SectionHolders::CanAdd(const std::string& object, pid_t holder) const
{
    const auto held = objectsOf_.find(holder);
    return held == objectsOf_.end() || held->second.count(object) != 0 || held->second.size() < kMaxSectionsPerProcess;
}

// Records the pair in both directions and takes one hold per object. A repeated request succeeds
// without another hold, which keeps the count equal to what ProcessEnded gives back.
bool SectionHolders::Add(const std::string& object, pid_t holder)
{
    if (!CanAdd(object, holder)) {
        return false;
    }
    std::set<std::string>& held = objectsOf_[holder];
    if (held.count(object) != 0) {
        return true;
    }
    if (!processes_.Hold(holder)) {
        // operator[] above may have made an empty set for a process that could not be held; it is
        // taken out again.
        if (held.empty()) {
            objectsOf_.erase(holder);
        }
        return false;
    }
    held.insert(object);
    holders_[object].insert(holder);
    return true;
}

void SectionHolders::ProcessEnded(pid_t holder)
{
    const auto held = objectsOf_.find(holder);
    if (held == objectsOf_.end()) {
        return;
    }
    // Only holders_ changes inside the loop; the set being walked is erased after it.
    for (const std::string& object : held->second) {
        const auto entry = holders_.find(object);
        if (entry != holders_.end()) {
            entry->second.erase(holder);
            if (entry->second.empty()) {
                // The last process the service handed it to has ended.
                ::shm_unlink(object.c_str());
                // Unlinking removes just the name. A process that still has the memory open keeps
                // it, and the next request for the name makes a new object.
                holders_.erase(entry);
            }
        }
        processes_.Release(holder);
    }
    objectsOf_.erase(held);
}

// Creates or opens the shared memory for `name` and returns its descriptor, which then belongs to
// the caller. A bad argument or a wrong process id sets hr alone; the later failures also set
// errCode. The order matters: checks that need no object come first, so a refusal there leaves
// nothing behind.
SectionResult MakeSection(pid_t peer, uint32_t callerProcessId, const std::optional<std::u16string>& name,
    uint32_t size, SectionHolders* holders)
{
    SectionResult result;
    if (callerProcessId == 0 || !name || name->empty() || size == 0 || name->find(u'\0') != std::u16string::npos) {
        result.hr = kInvalidArg;
        return result;
    }
    // `peer` is the process id the kernel reported, so a client can ask only on its own behalf.
    if (callerProcessId != static_cast<uint32_t>(peer)) {
        result.hr = kAccessDenied;
        return result;
    }
    // Closes a descriptor that is already open, so a failed result never carries one.
    auto fail = [&result](uint32_t error) {
        result.errCode = error;
        result.hr = HresultFromWin32(error);
        if (result.fd >= 0) {
            ::close(result.fd);
            result.fd = -1;
        }
        return result;
    };
    if (size > kMaxSectionSize) {
        return fail(8);
    }
    std::string object;
    try {
        object = WinCommon::InstanceMemoryName(ServiceFolder(), *name);
    } catch (const WinCommon::Exception& error) {
        // The user's instance folder is not private: nothing is made in it.
        LoggerClient::Instance().LogNarrow(error.Message(), LoggerClient::kFailure, __FILE__, __LINE__, __func__);
        return fail(5);
    }
    if (object.size() > NAME_MAX) {
        return fail(206);
    }
    constexpr uint32_t kQuotaExceeded = 1816; // ERROR_NOT_ENOUGH_QUOTA
    if (holders != nullptr && !holders->CanAdd(object, peer)) {
        return fail(kQuotaExceeded);
    }
    // O_EXCL shows whether this call made the object. That decides below whether its size is set
    // and whether a failure may unlink it.
    result.fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool created = result.fd >= 0;
    if (!created) {
        if (errno != EEXIST) {
            return fail(Win32FromErrno(errno));
        }
        // The object may vanish between the two calls; the request then fails with the code for
        // ENOENT, 2.
        result.fd = ::shm_open(object.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
        if (result.fd < 0) {
            return fail(Win32FromErrno(errno));
        }
    }
    struct stat status {};
    if (::fstat(result.fd, &status) != 0) {
        return fail(Win32FromErrno(errno));
    }
    // An existing object must belong to this user and be closed to everyone else: mode 0640 leaves
    // 040 under the mask and is refused, 0600 leaves 0.
    if (status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
        return fail(5);
    }
    // A new object takes the size asked for; an existing one keeps the size
    // it was made with (one of size 0 is a maker's half-done object).
    if ((created || status.st_size == 0) && ::ftruncate(result.fd, static_cast<off_t>(size)) != 0) {
        // Saved before the cleanup, which can change errno. An object that was there before is not
        // unlinked, since others may be using it.
        const int error = errno;
        if (created) {
            ::shm_unlink(object.c_str());
        }
        return fail(Win32FromErrno(error));
    }
    // The object is unlinked when the last process handed it ends; one that
    // cannot be followed is not handed out.
    if (holders != nullptr && !holders->Add(object, peer)) {
        const int error = errno;
        if (created) {
            ::shm_unlink(object.c_str());
        }
        return fail(Win32FromErrno(error));
    }
    return result;
}

KernelBridgeServer::KernelBridgeServer(Options options) : options_(std::move(options)) {}

KernelBridgeServer::~KernelBridgeServer()
{
    for (auto& [fd, connection] : connections_) {
        ::close(fd);
        delete connection;
    }
    // The registry and the section holders release their processes after this body has run. epoll_
    // is closed by then, so the callback must no longer be called.
    processes_.watch = nullptr;
    if (listen_ >= 0) {
        ::close(listen_);
    }
    if (spare_ >= 0) {
        ::close(spare_);
    }
    // Only a socket file that Open bound itself is removed; one behind a descriptor handed in
    // through the options stays.
    if (bound_) {
        ::unlink(options_.socketPath.c_str());
    }
    // The lock goes last, after the socket file. Released earlier, it would let a new service bind
    // its socket, and this one would then delete it.
    for (int fd : {epoll_, signals_, lock_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// Returns false when the lock file cannot be opened or another service holds the lock; the other
// checked failures throw.
bool KernelBridgeServer::Open()
{
    // Room for many idle clients at once.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    // A listening socket handed in is used as it is, without the lock or a new socket file, and
    // the destructor closes it.
    if (options_.listenFd >= 0) {
        listen_ = options_.listenFd;
    } else {
        // One service per socket: the holder of the lock may replace a
        // socket file that a killed service left behind.
        const std::string folder = options_.socketPath.substr(0, options_.socketPath.rfind('/'));
        lock_ = ::open((folder + "/hostwatch.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Does not wait: a lock already taken means that a service is running. It is kept for the
        // life of this object.
        if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
            return false;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (options_.socketPath.size() >= sizeof address.sun_path) {
            WINCOMMON_THROW("The socket path \"" + options_.socketPath + "\" is too long.");
        }
        std::memcpy(address.sun_path, options_.socketPath.c_str(), options_.socketPath.size() + 1);
        ::unlink(options_.socketPath.c_str());
        listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listen_ < 0) {
            WINCOMMON_THROW_SYSTEM(errno, "Cannot make the service socket");
        }
        // The mask makes bind create the file closed to other users from the first moment, with no
        // gap before chmod. It applies to the whole process, so it is put back at once.
        const mode_t previous = ::umask(077);
        const int bound = ::bind(listen_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::umask(previous);
        if (bound != 0) {
            WINCOMMON_THROW_SYSTEM(errno, "Cannot bind the service socket \"" + options_.socketPath + "\"");
        }
        // Set as soon as the file exists, so that the destructor removes it even if listen fails.
        bound_ = true;
        ::chmod(options_.socketPath.c_str(), 0600);
        if (::listen(listen_, SOMAXCONN) != 0) {
            WINCOMMON_THROW_SYSTEM(errno, "Cannot listen on the service socket");
        }
    }
    ::fcntl(listen_, F_SETFL, ::fcntl(listen_, F_GETFL) | O_NONBLOCK);
    // The signals must be blocked, or their default action would end the process before signalfd
    // could report them to the loop.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    ::sigprocmask(SIG_BLOCK, &stops, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    signals_ = ::signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (signals_ < 0 || epoll_ < 0) {
        WINCOMMON_THROW_SYSTEM(errno, "Cannot set up the service's event loop");
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = listen_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listen_, &event);
    event.data.fd = signals_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, signals_, &event);
    // A process the service keeps something for is watched: when it ends,
    // what it held goes.
    processes_.watch = [this](int pidfd, bool opened) {
        // Hold calls this with true after opening a pidfd; Release and Forget call it with false
        // before closing one.
        epoll_event watched{};
        watched.events = EPOLLIN;
        watched.data.fd = pidfd;
        ::epoll_ctl(epoll_, opened ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, pidfd, &watched);
    };
    // Kept open only to be given up when descriptors run out; RefuseWithoutDescriptors then
    // accepts a client in its place.
    spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return true;
}

// Returns 0 after a stop signal or when idle long enough, and 1 when epoll_wait fails. Idleness
// looks at connections alone: registered windows and sections do not keep the service running.
int KernelBridgeServer::Run()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point idleSince = Clock::now();
    size_t previousCount = 0;
    std::vector<epoll_event> events(256);
    for (;;) {
        int timeout = -1;
        if (options_.exitWhenIdle && connections_.empty()) {
            const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - idleSince).count();
            if (idle >= options_.idleMilliseconds) {
                return 0;
            }
            // With a limit of 30000 ms and 12000 ms gone, the wait is at most 18000 ms. When it
            // runs out, count is 0 and the next round tests the limit again.
            timeout = static_cast<int>(options_.idleMilliseconds - idle);
        }
        const int count = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), timeout);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 1;
        }
        for (int index = 0; index < count; ++index) {
            const int fd = events[static_cast<size_t>(index)].data.fd;
            if (fd == signals_) {
                return 0;
            }
            if (fd == listen_) {
                Accept();
                continue;
            }
            // What is neither the signals, the listener nor a known client is taken for a pidfd.
            // ProcessEnded copes with a descriptor it does not know.
            const auto found = connections_.find(fd);
            if (found != connections_.end()) {
                Serve(*found->second);
                continue;
            }
            ProcessEnded(fd);
        }
        // The clock of idleness starts when the last client goes.
        if (connections_.empty() && previousCount != 0) {
            idleSince = Clock::now();
        }
        previousCount = connections_.size();
    }
}

// Takes clients until accept4 reports that none is left or another error stops it.
void KernelBridgeServer::Accept()
{
    for (;;) {
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // A client that gave up while waiting says nothing about those behind it, so the loop
            // goes on.
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            // The kernel refuses a descriptor before it looks at the queue:
            // EMFILE comes whether or not anyone waits.
            if ((errno == EMFILE || errno == ENFILE) && RefuseWithoutDescriptors()) {
                continue;
            }
            return;
        }
        ucred peer{};
        socklen_t size = sizeof peer;
        // Only the service's own user is served.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        // Owned through connections_ once it is entered there; Close or the destructor deletes it.
        // If epoll refuses the descriptor, it is deleted right here.
        auto* connection = new Connection{fd, peer.pid, {}};
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.fd = fd;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
            ::close(fd);
            delete connection;
            continue;
        }
        connections_[fd] = connection;
    }
}

// True tells Accept to try again, because a client was turned away and another may wait. False
// ends its loop, either because nobody waited or because listening is now paused.
bool KernelBridgeServer::RefuseWithoutDescriptors()
{
    // Out of descriptors: the waiting client is taken with the spare one and
    // closed at once, so that it hears "no" instead of waiting, and the
    // level-triggered socket does not wake the loop again for it.
    if (spare_ >= 0) {
        ::close(spare_);
        spare_ = -1;
        const int refused = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (refused >= 0) {
            ::close(refused);
        }
        spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (spare_ >= 0) {
            // Another may wait behind the one turned away; none waits when
            // the queue was already empty.
            return refused >= 0;
        }
    }
    // Not even a spare: stop listening until a descriptor is given back.
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listen_, nullptr);
    // Close and ProcessEnded both give back descriptors and then call ResumeListening, which looks
    // at this flag.
    listenPaused_ = true;
    return false;
}

void KernelBridgeServer::ResumeListening()
{
    if (!listenPaused_) {
        return;
    }
    // The spare is renewed before clients are let in again, so that the next shortage can be
    // answered. Listening resumes even if that fails.
    if (spare_ < 0) {
        spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = listen_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listen_, &event);
    listenPaused_ = false;
}

void KernelBridgeServer::ProcessEnded(int pidfd)
{
    const pid_t pid = processes_.ProcessOf(pidfd);
    // No held process has this descriptor, so it is only taken out of the loop.
    if (pid == 0) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, pidfd, nullptr);
        return;
    }
    // The registry and the sections go first, since they release their own holds; Forget then
    // clears whatever count is left.
    registry_.ProcessEnded(pid);
    sections_.ProcessEnded(pid);
    // Nothing is kept for an ended process, whatever the counts say: its
    // readable pidfd must not stay in the loop.
    processes_.Forget(pid);
    ResumeListening();
}

// Deletes the Connection, so the caller must not use it afterwards. The client's windows and
// sections stay, as they last until its process ends.
void KernelBridgeServer::Close(int fd)
{
    const auto found = connections_.find(fd);
    if (found == connections_.end()) {
        return;
    }
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    delete found->second;
    connections_.erase(found);
    ResumeListening();
}

// Reads until the socket is empty and answers each complete frame in order. What is left over is
// less than one frame of the allowed size, so `input` stays bounded by about that plus one chunk.
void KernelBridgeServer::Serve(Connection& connection)
{
    // Copied, because Close deletes the connection that holds it.
    const int fd = connection.fd;
    uint8_t chunk[16384];
    for (;;) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        // 0 means that the client closed its side; a request received only in part is dropped with
        // it.
        if (got <= 0) {
            Close(fd);
            return;
        }
        connection.input.insert(connection.input.end(), chunk, chunk + got);
        size_t offset = 0;
        uint32_t length = 0;
        for (FrameStatus status; (status = NextFrame(connection.input, offset, length)) != FrameStatus::kIncomplete;) {
            // Nothing too long is a request; the rest cannot be trusted.
            if (status == FrameStatus::kTooLong || !Answer(connection, connection.input.data() + offset + 4, length)) {
                Close(fd);
                return;
            }
            // Moves past the length and the body. With one 8-byte frame and 3 more bytes in
            // `input`, offset becomes 8 and the 3 bytes wait for the next read.
            offset += 4 + length;
        }
        // Erased after the loop and not per frame, because the body pointers given to Answer point
        // into this buffer.
        connection.input.erase(connection.input.begin(), connection.input.begin() + static_cast<ptrdiff_t>(offset));
    }
}

// `offset` must not lie beyond the end of `input`. `length` is set once the four length bytes are
// there, and a length above the limit is reported from them alone, without waiting for the body.
FrameStatus NextFrame(const std::vector<uint8_t>& input, size_t offset, uint32_t& length)
{
    if (input.size() - offset < 4) {
        return FrameStatus::kIncomplete;
    }
    const uint8_t* head = input.data() + offset;
    length = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 | static_cast<uint32_t>(head[2]) << 16
        | static_cast<uint32_t>(head[3]) << 24;
    if (length > kMaxFrame) {
        return FrameStatus::kTooLong;
    }
    // With a length of 10 and 6 body bytes received, 6 is less than 10 and the frame is
    // incomplete.
    return input.size() - offset - 4 < length ? FrameStatus::kIncomplete : FrameStatus::kReady;
}

RequestAnswer AnswerRequest(const uint8_t* body, size_t size, pid_t peer, SdiDocumentRegistry& registry,
    SectionHolders& sections, Effects effects)
{
    FrameReader reader(body, size);
    uint32_t method = 0;
    RequestAnswer answer;
    std::vector<uint8_t>& reply = answer.reply;
    auto plain = [&reply](int32_t hr) { reply = FrameWriter(static_cast<uint32_t>(hr)).Finish(); };
    const bool real = effects == Effects::kReal;
    // The outcome is not tested: a body shorter than four bytes leaves method at 0 and goes
    // through the switch with that.
    reader.U32(method);
    switch (method) {
    case kMakeFileMaping: {
        uint32_t process = 0;
        uint32_t sectionSize = 0;
        std::optional<std::u16string> name;
        SectionResult section;
        // The fields are read in the order the client wrote them, and AtEnd refuses a request with
        // anything left over.
        if (!reader.U32(process) || !reader.String(name) || !reader.U32(sectionSize) || !reader.AtEnd()) {
            section.hr = kInvalidArg;
        } else if (real) {
            section = MakeSection(peer, process, name, sectionSize, &sections);
        } else {
            section.hr = kAccessDenied;
        }
        answer.fd = section.fd;
        FrameWriter frame(static_cast<uint32_t>(section.hr));
        // The 64-bit field only tells the client whether a descriptor comes with the reply.
        frame.U32(section.errCode).U64(answer.fd >= 0 ? 1 : 0);
        reply = frame.Finish();
        break;
    }
    case kRegSdiAppDoc: {
        uint64_t hwnd = 0;
        std::optional<std::u16string> path;
        if (!reader.U64(hwnd) || !reader.String(path) || !reader.AtEnd()) {
            plain(kInvalidArg);
        } else {
            // The owner is the connected process as the kernel reported it; the request has no
            // field for it.
            plain(registry.Register(hwnd, path, peer));
        }
        break;
    }
    case kUnregSdiAppDoc: {
        uint64_t hwnd = 0;
        plain(reader.U64(hwnd) && reader.AtEnd() ? registry.Unregister(hwnd) : kInvalidArg);
        break;
    }
    case kFindSdiWindow: {
        std::optional<std::u16string> path;
        uint64_t window = 0;
        // On a malformed request `window` stays 0, and the reply keeps the same two fields the
        // client expects.
        const int32_t hr = reader.String(path) && reader.AtEnd() ? registry.Find(path, window) : kInvalidArg;
        FrameWriter frame(static_cast<uint32_t>(hr));
        frame.U64(window);
        reply = frame.Finish();
        break;
    }
    case kSwitchPreviewers: {
        std::optional<std::u16string> record;
        // A missing record is refused here, but an empty one is passed on.
        if (!reader.String(record) || !reader.AtEnd() || !record) {
            plain(kInvalidArg);
        } else {
            plain(real ? SwitchPreviewers(peer, *record) : kAccessDenied);
        }
        break;
    }
    default:
        plain(static_cast<int32_t>(0x80004001)); // E_NOTIMPL
        break;
    }
    return answer;
}

// Sends the reply in one call; false makes Serve close the connection.
bool KernelBridgeServer::Answer(Connection& connection, const uint8_t* body, size_t size)
{
    RequestAnswer answer = AnswerRequest(body, size, connection.pid, registry_, sections_, Effects::kReal);
    std::vector<uint8_t>& reply = answer.reply;
    const int passFd = answer.fd;
    iovec part{reply.data(), reply.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    // Descriptors travel as control data beside the bytes, and the kernel gives the receiver a
    // duplicate of its own. That is why the local one can be closed after sending.
    if (passFd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &passFd, sizeof passFd);
    }
    // With MSG_DONTWAIT a full socket buffer gives an error or a partial send. Both count as
    // failure, because the rest of a half-sent frame is not kept for later.
    const ssize_t sent = ::sendmsg(connection.fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    // The service keeps no descriptor of a section it handed out.
    if (passFd >= 0) {
        ::close(passFd);
    }
    // A client that does not take its replies is dropped rather than waited for.
    return sent == static_cast<ssize_t>(reply.size());
}

} // namespace Hostwatch

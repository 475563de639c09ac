// The background service's side of the kernel bridge: the registry of the
// windows of single-document instances, the shared-memory sections it hands
// out, and the server that answers the bridge's requests on the service's
// Unix socket, one at a time on one thread.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Hostwatch {

// Bounds of what the service keeps for its clients: enough for any real
// desktop session (one window a document), small enough that one client
// cannot fill the service's memory or descriptor table.
constexpr size_t kMaxWindowsPerProcess = 1024;
constexpr size_t kMaxWindows = 16384;
constexpr size_t kMaxSectionsPerProcess = 256;

// The client processes the service keeps something for (a window entry, a
// section it was handed), each watched through one pidfd however much it
// holds. `watch` is told of each pidfd opened (true) and closed (false), so
// that the service's event loop hears when a process ends.
class ProcessTable {
public:
    ProcessTable() = default;
    ~ProcessTable();
    ProcessTable(const ProcessTable&) = delete;
    ProcessTable& operator=(const ProcessTable&) = delete;

    // One more thing kept for `pid`; its pidfd is opened with the first.
    // False (errno set) when the process cannot be opened.
    bool Hold(pid_t pid);
    // One thing fewer; the pidfd is closed with the last.
    void Release(pid_t pid);
    // The process lives (its pidfd is not readable); false for one not held.
    bool Lives(pid_t pid) const;
    // Closes the pidfd of `pid` whatever is still counted for it.
    void Forget(pid_t pid);
    // The process whose pidfd is `fd`; 0 when none.
    pid_t ProcessOf(int fd) const;
    size_t size() const { return processes_.size(); }

    std::function<void(int pidfd, bool opened)> watch;

private:
    struct Process {
        int pidfd = -1;
        size_t holds = 0;
    };
    std::map<pid_t, Process> processes_;
};

// Which window shows which document. A window counts as existing while the
// process that registered it lives. Paths are compared unit by unit: case
// and separators matter. A process keeps at most kMaxWindowsPerProcess
// windows and the registry kMaxWindows; its entries go when it ends.
class SdiDocumentRegistry {
public:
    explicit SdiDocumentRegistry(ProcessTable& processes) : processes_(processes) {}
    ~SdiDocumentRegistry();
    SdiDocumentRegistry(const SdiDocumentRegistry&) = delete;
    SdiDocumentRegistry& operator=(const SdiDocumentRegistry&) = delete;

    int32_t Register(uint64_t hwnd, const std::optional<std::u16string>& path, pid_t owner);
    int32_t Unregister(uint64_t hwnd);
    int32_t Find(const std::optional<std::u16string>& path, uint64_t& window);
    // Removes every entry of a process that has ended.
    void ProcessEnded(pid_t owner);
    size_t size() const { return windows_.size(); }

private:
    struct Entry {
        std::u16string path;
        pid_t owner = 0;
    };
    void Remove(std::map<uint32_t, Entry>::iterator entry);
    void SetOwner(uint32_t window, Entry& entry, pid_t owner);

    ProcessTable& processes_;
    std::map<uint32_t, Entry> windows_;
    std::map<std::u16string, uint32_t> paths_;
    std::map<pid_t, std::set<uint32_t>> windowsOf_;
};

// The shared-memory objects the service handed out and the processes it
// handed them to; an object is unlinked when the last of them ends (the
// memory stays with whoever still maps it, as a section lives while any
// handle to it does).
class SectionHolders {
public:
    explicit SectionHolders(ProcessTable& processes) : processes_(processes) {}
    ~SectionHolders();
    SectionHolders(const SectionHolders&) = delete;
    SectionHolders& operator=(const SectionHolders&) = delete;

    // Records that `holder` was handed `object`; false when the process
    // holds kMaxSectionsPerProcess objects already or cannot be watched.
    bool Add(const std::string& object, pid_t holder);
    bool CanAdd(const std::string& object, pid_t holder) const;
    void ProcessEnded(pid_t holder);

private:
    ProcessTable& processes_;
    std::map<std::string, std::set<pid_t>> holders_;
    std::map<pid_t, std::set<std::string>> objectsOf_;
};

struct SectionResult {
    int32_t hr = 0;
    uint32_t errCode = 0;
    int fd = -1; // the caller's to hand over and close
};

// Makes or opens the section `name` for the calling process `peer`: the
// user's own POSIX shared-memory object of the name the instance layer
// gives it (0600, owner checked); an existing one keeps its size.
SectionResult MakeSection(pid_t peer, uint32_t callerProcessId, const std::optional<std::u16string>& name,
    uint32_t size, SectionHolders* holders = nullptr);

// The state of the frame at `offset` of a connection's input: its body
// (`length` bytes after the 4-byte length) complete, not yet complete, or
// longer than any request may be.
enum class FrameStatus { kReady, kIncomplete, kTooLong };
FrameStatus NextFrame(const std::vector<uint8_t>& input, size_t offset, uint32_t& length);

// What a request does: everything (the service), or only what stays in
// the registry, answering the calls that make sections or switch the
// previewers access denied after their arguments are read (the fuzz target).
enum class Effects { kReal, kRegistryOnly };

// The reply to one request's body from the client process `peer`, and the
// descriptor to pass beside it (-1 for none; the caller's to close).
struct RequestAnswer {
    std::vector<uint8_t> reply;
    int fd = -1;
};
RequestAnswer AnswerRequest(const uint8_t* body, size_t size, pid_t peer, SdiDocumentRegistry& registry,
    SectionHolders& sections, Effects effects);

// The Windows error code closest to an errno.
uint32_t Win32FromErrno(int error);

class KernelBridgeServer {
public:
    struct Options {
        int listenFd = -1;      // a socket handed over (LISTEN_FDS); else bound to socketPath
        std::string socketPath; // removed at the end when we bound it
        bool exitWhenIdle = true;
        int idleMilliseconds = 1000;
    };
    explicit KernelBridgeServer(Options options);
    ~KernelBridgeServer();
    KernelBridgeServer(const KernelBridgeServer&) = delete;
    KernelBridgeServer& operator=(const KernelBridgeServer&) = delete;

    // Binds (when no socket was handed over); false when another service
    // already serves the socket.
    bool Open();
    // Serves until SIGTERM or SIGINT, or idle; the exit code.
    int Run();

private:
    struct Connection;
    void Accept();
    void ProcessEnded(int pidfd);
    bool RefuseWithoutDescriptors();
    void ResumeListening();
    void Serve(Connection& connection);
    bool Answer(Connection& connection, const uint8_t* body, size_t size);
    void Close(int fd);

    Options options_;
    int listen_ = -1;
    int epoll_ = -1;
    int signals_ = -1;
    int lock_ = -1;
    bool bound_ = false;
    int spare_ = -1; // given up to accept and close a client when no descriptor is left
    bool listenPaused_ = false;
    std::map<int, Connection*> connections_;
    ProcessTable processes_;
    SdiDocumentRegistry registry_{processes_};
    SectionHolders sections_{processes_};
};

} // namespace Hostwatch

// The background service's side of the kernel bridge: the registry of the
// windows of single-document instances, the shared-memory sections it hands
// out, and the server that answers the bridge's requests on the service's
// Unix socket, one at a time on one thread.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Hostwatch {

// Which window shows which document. A window counts as existing while the
// process that registered it lives (its pidfd is kept with the entry).
// Paths are compared unit by unit: case and separators matter.
class SdiDocumentRegistry {
public:
    SdiDocumentRegistry() = default;
    ~SdiDocumentRegistry();
    SdiDocumentRegistry(const SdiDocumentRegistry&) = delete;
    SdiDocumentRegistry& operator=(const SdiDocumentRegistry&) = delete;

    int32_t Register(uint64_t hwnd, const std::optional<std::u16string>& path, pid_t owner);
    int32_t Unregister(uint64_t hwnd);
    int32_t Find(const std::optional<std::u16string>& path, uint64_t& window);
    size_t size() const { return windows_.size(); }

private:
    struct Entry {
        std::u16string path;
        int pidfd = -1;
    };
    void Remove(std::map<uint32_t, Entry>::iterator entry);

    std::map<uint32_t, Entry> windows_;
    std::map<std::u16string, uint32_t> paths_;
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
    uint32_t size);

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
    void Serve(Connection& connection);
    bool Answer(Connection& connection, const uint8_t* body, size_t size);
    void Close(int fd);

    Options options_;
    int listen_ = -1;
    int epoll_ = -1;
    int signals_ = -1;
    int lock_ = -1;
    bool bound_ = false;
    std::map<int, Connection*> connections_;
    SdiDocumentRegistry registry_;
};

} // namespace Hostwatch
